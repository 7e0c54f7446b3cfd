#pragma once
// What the processor knows of the current caller and transfer: eleven
// fixed-width text fields, each holding at most its width - 1 characters.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/log_rules/small_copy.h"

namespace glean {

// A text field of width N (the terminator included) that knows its length,
// so the hot path never measures a string.
template <size_t N>
class FieldText {
 public:
  static constexpr size_t kMax = N - 1;
  static_assert(kMax < 256);

  std::string_view view() const { return {text_, size_}; }
  size_t size() const { return size_; }
  // All kMax bytes of the slot may be read (a fixed-size copy).
  const char* data() const { return text_; }
  // The value, cut to the field's width.
  void set(std::string_view value) {
    size_ = static_cast<uint8_t>(value.size() < kMax ? value.size() : kMax);
    copy_small(text_, value.data(), size_);
    text_[size_] = '\0';
  }
  // Every character becomes a blank; the length stays. (The whole slot is
  // blanked, a fixed-size store; what lies behind the terminator is unused.)
  void blank() {
    std::memset(text_, ' ', kMax);
    text_[size_] = '\0';
  }
  void strip_trailing_blanks() {
    while (size_ > 0 && text_[size_ - 1] == ' ') text_[--size_] = '\0';
  }

 private:
  char text_[N] = {};
  uint8_t size_ = 0;
};

struct TransferRecord {
  FieldText<16> first_name;
  FieldText<26> last_name;
  FieldText<13> file_name;
  FieldText<9> signon_tail;
  FieldText<2> mnp;
  FieldText<2> emulation;
  FieldText<2> direction;
  FieldText<6> cps;
  FieldText<16> protocol;
  FieldText<10> connect_speed;
  FieldText<25> security;
};

// Every character of every field becomes a blank; each field keeps its length.
void blank_transfer_record(TransferRecord& record);

}  // namespace glean
