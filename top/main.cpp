// gleantop import|show|bulletin: the transfer store and its leader boards.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/process/exit_status.h"
#include "common/process/program_entry.h"
#include "top/gleantop.h"

namespace {

// Standard output through write(2), keeping the errno of the first write
// that failed, so that the message can say why (a file-size limit, a full
// disk, a closed pipe). A failed output takes nothing more.
class StandardOutput : public std::streambuf {
 public:
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize count) override {
    const auto n = static_cast<size_t>(count);
    if (used_ + n > sizeof buffer_ && !flush_buffer()) return 0;
    if (n > sizeof buffer_) return write_all(s, n) ? count : 0;
    std::memcpy(buffer_ + used_, s, n);
    used_ += n;
    return error_ == 0 ? count : 0;
  }
  int sync() override { return flush_buffer() ? 0 : -1; }

 private:
  bool flush_buffer() {
    const size_t n = used_;
    used_ = 0;
    return write_all(buffer_, n);
  }
  bool write_all(const char* s, size_t n) {
    while (n > 0 && error_ == 0) {
      const ssize_t w = ::write(STDOUT_FILENO, s, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = w < 0 ? errno : EIO;
        break;
      }
      s += w;
      n -= static_cast<size_t>(w);
    }
    return error_ == 0;
  }

  char buffer_[64 * 1024];
  size_t used_ = 0;
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // A pipe without reader or a file at the size limit fails the write, which
  // is told with its reason; SIGINT, SIGTERM and SIGHUP end an import at its
  // next look, rolled back.
  return glean::run_program(
      [&] {
        const std::vector<std::string> args(argv + 1, argv + argc);
        static StandardOutput output;
        std::ostream out(&output);
        const int code = glean::run_gleantop(args, out, std::cerr);
        out.flush();
        if (output.error()) {
          std::cerr << "gleantop: standard output: cannot write: " << std::strerror(output.error())
                    << "\n";
          return code ? code : glean::status_code(glean::ExitStatus::failed);
        }
        return code;
      },
      glean::StreamSay{"gleantop", stderr});
}
