# tests: window
