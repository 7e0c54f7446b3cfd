# tests: terminal
