/*
 * Decodes bytes one sequence at a time: the lead byte sets the length, each continuation byte adds
 * six bits, and whatever fails a check on the way comes out as kReplacement.
 */
#include "common/display/utf8.h"

#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

// The length of the sequence a lead byte starts, 0 when it starts none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x06) return 2;
  if ((lead >> 4) == 0x0E) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

bool acceptable(char32_t c, size_t length) {
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // no overlong forms
  return c >= kLeast[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && c >= 0x20 &&
         !(c >= 0x7F && c < 0xA0);
}

}  // namespace

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t length = sequence_length(lead);
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For E2 82 AC the lead gives 2, and the next two bytes make it 0x82, then 0x20AC.
    char32_t c = lead & kLeadBits[length];
    bool valid = length > 0 && i + length <= bytes.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      valid = (b & 0xC0) == 0x80;
      c = c << 6 | (b & 0x3F);
    }
    valid = valid && acceptable(c, length);
    out.push_back(valid ? c : kReplacement);
    // A bad sequence costs only its lead byte, so the byte after it is tried as a lead: C0 80
    // gives two U+FFFD.
    i += valid ? length : 1;
  }
  return out;
}

// Line feeds and tabs are replaced too, being below 0x20.
std::string terminal_safe(std::string_view text) {
  std::string out;
  for (char32_t c : decode_utf8_lossy(text)) out += utf8_encode(c);
  return out;
}

}  // namespace glean
