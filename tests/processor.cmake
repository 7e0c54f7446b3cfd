# tests: processor
