#pragma once
// The parameters of a many-row INSERT as they are bound. SQLite keeps a
// statement's bound values across its runs, so a row binds only the values
// that differ from those of the row in its place in the run before (the log,
// a security, a protocol, a NULL rate are mostly the same again): a bind is
// a call into SQLite, a look here is a load and a compare. The binds are
// made without a check each; their codes are kept and told once a run.
#include <sqlite3.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace glean {

class BoundValues {
 public:
  // For `statement`, of `count` parameters.
  BoundValues(sqlite3_stmt* statement, size_t count) : statement_(statement), slots_(count + 1) {}

  // Parameter `index` (from 1) set to `value`, or to NULL.
  void integer(int index, int64_t value) {
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (slot.kind == Kind::integer && slot.value == value) return;
    slot = {Kind::integer, value};
    codes_ |= sqlite3_bind_int64(statement_, index, value);
  }
  void null(int index) {
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (slot.kind == Kind::null) return;
    slot = {Kind::null, 0};
    codes_ |= sqlite3_bind_null(statement_, index);
  }
  // Text that lives as long as the statement (a literal): known by where it is.
  void constant(int index, std::string_view text) {
    Slot& slot = slots_[static_cast<size_t>(index)];
    const auto at = static_cast<int64_t>(reinterpret_cast<intptr_t>(text.data()));
    if (slot.kind == Kind::constant && slot.value == at) return;
    slot = {Kind::constant, at};
    codes_ |= sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_STATIC);
  }
  // Any other text, copied by SQLite (and bound again each time).
  void text(int index, std::string_view text) {
    slots_[static_cast<size_t>(index)] = {Kind::other, 0};
    codes_ |= sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT);
  }
  // True when every bind since the last look worked.
  bool all_bound() {
    const bool ok = codes_ == SQLITE_OK;
    codes_ = SQLITE_OK;
    return ok;
  }

 private:
  enum class Kind : uint8_t { unset, null, integer, constant, other };
  struct Slot {
    Kind kind = Kind::unset;
    int64_t value = 0;
  };
  sqlite3_stmt* statement_;
  std::vector<Slot> slots_;
  int codes_ = SQLITE_OK;
};

}  // namespace glean
