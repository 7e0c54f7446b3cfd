#pragma once
// How library code says that something failed: it returns a Failure, or a
// Result<T> that holds either its value or a Failure, to its caller. It never
// prints and never ends the program; the program's top level says the
// failure in the program's words (gleanrol and gleanset with their own fixed
// texts; gleantop and gleanview as "program: file: what happened (fix)") and
// picks the exit status.
#include <cerrno>
#include <string>
#include <utility>
#include <variant>

namespace glean {

struct Failure {
  Failure() = default;
  Failure(std::string file_name, std::string what_happened, int error_number = 0,
          std::string what_to_do = {})
      : file(std::move(file_name)),
        what(std::move(what_happened)),
        error(error_number),
        fix(std::move(what_to_do)) {}

  std::string file;  // the file it concerns, as the user named it; empty when none
  std::string what;  // what happened, in words: "cannot open", "is locked by another process"
  int error = 0;     // the errno of the call that failed, 0 when none
  std::string fix;   // what to do about it, when there is something to say

  // "file: what: <the system's text for error> (fix)", each part only when
  // there is one.
  std::string message() const;
};

// A failure of the call just made, with its errno.
inline Failure failure_from_errno(std::string file, std::string what, int error = errno) {
  return Failure{std::move(file), std::move(what), error, {}};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// A step that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace glean
