# tests: editor
