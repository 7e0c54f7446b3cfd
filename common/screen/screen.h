#pragma once
// The PC text screen: 80x25 cells of a CP437 byte and an attribute byte, plus the
// cursor. Everything a program draws lands here, as in video memory; a Display
// shows it.
#include <array>
#include <cstdint>
#include <string>

namespace glean {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Cursor {
  int row = 0;
  int col = 0;
  bool visible = true;
  bool operator==(const Cursor&) const = default;
};

class Screen {
 public:
  using Cells = std::array<Cell, kScreenRows * kScreenCols>;

  static bool contains(int row, int col) {
    return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
  }
  Cell& at(int row, int col) { return cells_[row * kScreenCols + col]; }
  const Cell& at(int row, int col) const { return cells_[row * kScreenCols + col]; }
  const Cells& cells() const { return cells_; }
  Cells& cells() { return cells_; }

  // The characters of one row from col0 to col1 inclusive (for tests and logs).
  std::string text(int row, int col0 = 0, int col1 = kScreenCols - 1) const {
    std::string s;
    for (int c = col0; c <= col1; ++c) s.push_back(static_cast<char>(at(row, c).ch));
    return s;
  }

  Cursor cursor;

 private:
  Cells cells_{};
};

}  // namespace glean
