#include "view/png_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/dos/unique_fd.h"
#include "view/ansilove_library.h"

namespace glean {
namespace {

constexpr uint8_t kBlink = 0x80;

// libansilove's context, cleaned on every way out. The cells are ours: the
// context must not unmap them.
class AnsiloveContext {
 public:
  explicit AnsiloveContext(const AnsiloveLibrary& lib) : lib_(lib) { lib_.init(&ctx_, &options_); }
  ~AnsiloveContext() {
    ctx_.buffer = static_cast<uint8_t*>(MAP_FAILED);
    lib_.clean(&ctx_);
  }
  AnsiloveContext(const AnsiloveContext&) = delete;
  AnsiloveContext& operator=(const AnsiloveContext&) = delete;
  const AnsiloveLibrary& lib_;
  ansilove_ctx ctx_{};
  ansilove_options options_{};
};

// write may take only part of the bytes, so this goes on from `done` until all are out. On false,
// errno holds the reason.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, and the caller would then take the failure for
      // success.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A page file holding `bytes`, made as any new file would be; 0 or the errno.
int write_page_file(const std::string& path, const std::string& bytes, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd.is_open()) return errno;
  // errno is saved before the close, which may overwrite it. A failed write is reported ahead of a
  // failed close.
  const int failure = write_all(fd.get(), bytes) ? 0 : errno;
  const int closed = fd.close();
  return failure != 0 ? failure : closed;
}

constexpr std::string_view kStagingPrefix = ".gleanview-";

// An exclusive lock on directory `path`, held while the descriptor is open;
// a closed descriptor when the path is no directory or another holds it.
UniqueFd lock_directory(const std::string& path, bool wait) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.is_open() && flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) fd.close();
  return fd;
}

// The pages being written: a private directory inside the output directory,
// locked while this run writes into it, removed with whatever it holds
// unless every page was moved out of it.
class Staging {
 public:
  explicit Staging(const std::string& dir)
      : path_(dir + "/" + std::string(kStagingPrefix) + "XXXXXX") {
    if (mkdtemp(path_.data()) == nullptr) {
      error_ = errno;
      path_.clear();
      return;
    }
    lock_ = lock_directory(path_, true);
  }
  ~Staging() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  int error() const { return error_; }
  std::string page(int number) const { return path_ + "/" + std::to_string(number) + ".png"; }

 private:
  std::string path_;
  UniqueFd lock_;
  int error_ = 0;
};

// The private directories of runs that were killed outright (SIGKILL, a
// crash) hold their pages for ever: one that no run holds locked is removed.
void remove_abandoned_staging(const std::string& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kStagingPrefix) || name.size() != kStagingPrefix.size() + 6) continue;
    if (const UniqueFd held = lock_directory(it->path().string(), false); held.is_open()) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

// Page files of an earlier run that are not pages of this one (a longer run,
// or one numbered to another width) would read as pages of this file.
void remove_other_pages(const std::string& dir, int pages) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("page-") || !name.ends_with(".png")) continue;
    const std::string_view digits = std::string_view(name).substr(5, name.size() - 9);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const int number = digits.size() > 9 ? 0 : std::stoi(std::string(digits));
    if (number < 1 || number > pages || name != png_page_name(number, pages)) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

std::string png_page_name(int number, int pages) {
  int width = 2;
  for (int n = pages; n >= 100; n /= 10) ++width;
  char name[32];
  std::snprintf(name, sizeof name, "page-%0*d.png", width, number);
  return name;
}

Result<std::string> render_png(const Page& page, bool ice) {
  // Character and attribute bytes of every cell, as libansilove's binary form
  // takes them. Without ice colours a background of 8-F is the dark one.
  std::vector<uint8_t> cells(page.cells.size() * 2);
  const uint8_t mask = ice ? 0xFF : static_cast<uint8_t>(~kBlink);
  for (size_t i = 0; i < page.cells.size(); ++i) {
    cells[2 * i] = page.cells[i].ch;
    cells[2 * i + 1] = page.cells[i].attr & mask;
  }
  const Result<const AnsiloveLibrary*> loaded = load_ansilove();
  if (!loaded) return Failure{"libansilove", loaded.failure().message(), 0, {}};
  const AnsiloveLibrary* lib = loaded.value();
  AnsiloveContext a(*lib);
  a.ctx_.buffer = cells.data();
  a.ctx_.length = cells.size();
  a.options_.columns = kScreenCols;
  a.options_.font = ANSILOVE_FONT_CP437;
  a.options_.bits = 8;
  a.options_.icecolors = ice;
  if (lib->binary(&a.ctx_, &a.options_) != 0 || a.ctx_.png.buffer == nullptr) {
    const char* why = lib->error(&a.ctx_);
    return Failure{"libansilove", why ? why : "the page could not be drawn", 0, {}};
  }
  return std::string(reinterpret_cast<const char*>(a.ctx_.png.buffer),
                     static_cast<size_t>(a.ctx_.png.length));
}

ExportResult write_png_pages(TextSource& source, const ExportTarget& target) {
  const std::string& dir = target.directory;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return {0, Failure{dir, ec.message(), 0, {}}};
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t mode = 0666 & ~mask;
  remove_abandoned_staging(dir);
  Staging staging(dir);
  if (staging.error()) return failed(dir, staging.error());
  PageReader reader(source);
  auto page = std::make_unique<Page>();
  int pages = 0;
  while (!signal_pending() && reader.next(*page)) {
    const int number = ++pages;
    const Result<std::string> png = render_png(*page, target.ice);
    if (!png) return {0, Failure{std::string(target.file), png.failure().message(), 0, {}}};
    if (const int error = write_page_file(staging.page(number), png.value(), mode))
      return failed(dir + "/" + png_page_name(number, number), error);
  }
  if (const int sig = pending_signal()) return {sig, {}};
  if (source.error()) return failed(target.file, source.error());
  for (int n = 1; n <= pages; ++n) {
    const std::string final_name = dir + "/" + png_page_name(n, pages);
    if (std::rename(staging.page(n).c_str(), final_name.c_str()) != 0)
      return failed(final_name, errno);
  }
  remove_other_pages(dir, pages);
  return {};
}

}  // namespace glean
