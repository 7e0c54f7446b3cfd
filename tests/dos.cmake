# tests: dos
