#pragma once
// Reads a PNG back as RGB pixels (through libpng), to look at the colour of
// known cells of a page picture.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glean::view_test {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
  // The pixel in the middle of cell (row, col) of an 8x16 font.
  uint32_t cell(int row, int col) const { return at(col * 8 + 4, row * 16 + 8); }
};

inline Picture read_png(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    p.rgb.clear();
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

}  // namespace glean::view_test
