# tests: help
