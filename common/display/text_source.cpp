/*
 * Keeps a read position over a string or over one block of a file. For a file, view() turns to
 * view_slow() when the block holds too few bytes, and fill() then reads on from the block's end.
 * The position's file offset is base_ + pos_, which fill() leaves unchanged as it shifts the
 * block.
 */
#include "common/display/text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glean {
namespace {

constexpr size_t kBlockSize = 256 * 1024;

}  // namespace

TextSource TextSource::open_file(const std::string& path) {
  TextSource s;
  s.fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!s.fd_.is_open()) {
    s.error_ = errno;
    s.eof_ = true;
    return s;
  }
  // A directory opens, but is no file to show.
  struct stat st {};
  if (fstat(s.fd_.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    s.error_ = EISDIR;
    s.eof_ = true;
    return s;
  }
  // A pipe refuses lseek(), so it is read with read() instead of pread().
  s.stream_ = lseek(s.fd_.get(), 0, SEEK_CUR) < 0;
  s.buffer_.resize(kBlockSize);
  return s;
}

TextSource::TextSource(std::string_view text) : memory_(true), text_(text), eof_(true) {}

void TextSource::seek(uint64_t offset) {
  if (memory_) {
    pos_ = offset;
    return;
  }
  if (offset >= base_ && offset <= base_ + len_) {
    pos_ = offset - base_;
    return;
  }
  if (stream_) {
    error_ = ESPIPE;  // a stream's bytes before the block held are gone
    eof_ = true;
    return;
  }
  base_ = offset;
  pos_ = len_ = 0;
  // An end met at the old place says nothing about the new one, but a failed source stays ended.
  eof_ = error_ != 0;
}

// Moves and overwrites the block's bytes, so views handed out earlier no longer hold.
void TextSource::fill(size_t want) {
  // Keep the bytes not yet taken, at the front of the block.
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
    base_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  // A short read is not the end: only a read of 0 bytes or an error is.
  while (len_ < want && !eof_) {
    char* const to = buffer_.data() + len_;
    const size_t room = buffer_.size() - len_;
    const ssize_t n = stream_ ? ::read(fd_.get(), to, room)
                              : ::pread(fd_.get(), to, room, static_cast<off_t>(base_ + len_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) {
      eof_ = true;
      break;
    }
    len_ += static_cast<size_t>(n);
  }
}

std::string_view TextSource::view_slow(size_t want) {
  if (memory_) return pos_ < text_.size() ? text_.substr(pos_) : std::string_view();
  if (error_) return {};
  if (len_ - pos_ < want && !eof_) fill(want);
  if (error_) return {};
  return {buffer_.data() + pos_, len_ - pos_};
}

}  // namespace glean
