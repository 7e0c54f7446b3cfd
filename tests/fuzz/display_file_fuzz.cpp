// libFuzzer target: gleanview's reader and writers over a display file of the
// fuzzer's bytes.
//
// Properties beyond "no crash, no sanitizer report, no hang": there is at
// least one page, and each page read again from its recorded start is the same
// page (the viewer finds pages that way); in the CP437 ANSI form no escape
// byte is left but those of the writer's own SGR and clear-screen sequences,
// no byte a terminal acts on is left, and every CR ends a line; in the UTF-8
// form no control byte (C0 or DEL) is left but the writer's own sequences and
// LF; in the HTML page every '<' in the body starts one of the writer's own
// tags. The page reader reads pages of the fuzzer's bytes as a file too (in
// blocks, each page's pieces told from no more than its room) and finds the
// same pages as from memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/display/html_writer.h"
#include "common/display/page_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "view/ansi_writer.h"

namespace {

using glean::fuzz::require;

constexpr size_t kMaxPages = 64;

int g_fd = -1;
int g_file_fd = -1;  // the display file as a file, named g_file_path
std::string g_file_path;

// What `write` sends through an Output, read back.
template <typename Write>
std::string captured(Write write) {
  if (ftruncate(g_fd, 0) != 0 || lseek(g_fd, 0, SEEK_SET) != 0)
    glean::fuzz::fail("cannot reset the memory file");
  {
    glean::Output out(g_fd);
    write(out);
    require(out.flush(), "writing to the memory file failed");
  }
  std::string bytes(static_cast<size_t>(lseek(g_fd, 0, SEEK_CUR)), '\0');
  if (pread(g_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    glean::fuzz::fail("cannot read the memory file back");
  return bytes;
}

// The ANSI form without the writer's own sequences.
std::string without_own_sequences(std::string_view ansi) {
  std::string rest;
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi.substr(i).starts_with(glean::kAnsiClear)) {
      i += glean::kAnsiClear.size() - 1;
      continue;
    }
    if (ansi.substr(i).starts_with("\x1b[0")) {
      size_t j = i + 3;
      while (j < ansi.size() && (ansi[j] == ';' || (ansi[j] >= '0' && ansi[j] <= '9'))) ++j;
      require(j < ansi.size() && ansi[j] == 'm', "an SGR sequence is not closed");
      i = j;
      continue;
    }
    rest.push_back(ansi[i]);
  }
  return rest;
}

void check_pages(std::string_view text) {
  glean::TextSource source(text);
  glean::PageReader reader(source, {.mark_macros = true});
  auto page = std::make_unique<glean::Page>();
  auto again = std::make_unique<glean::Page>();
  std::vector<glean::PageStart> starts;
  glean::TextSource second(text);
  glean::PageReader rereader(second, {.mark_macros = true});
  while (starts.size() < kMaxPages && reader.next(*page)) {
    starts.push_back(page->start);
    rereader.restart(page->start);
    require(rereader.next(*again), "a page could not be read again from its start");
    require(again->cells == page->cells, "a page read again from its start differs");
  }
  require(!starts.empty(), "a file without a page");
}

// The pages of `text` read from a file, as the viewer and the exports read them.
void check_file_pages(std::string_view text) {
  if (ftruncate(g_file_fd, 0) != 0 ||
      pwrite(g_file_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    glean::fuzz::fail("cannot write the memory file");
  glean::TextSource from_file = glean::TextSource::open_file(g_file_path);
  glean::TextSource from_memory(text);
  glean::PageReader file_reader(from_file), memory_reader(from_memory);
  auto page = std::make_unique<glean::Page>();
  auto expected = std::make_unique<glean::Page>();
  for (size_t n = 0; n < kMaxPages; ++n) {
    const bool more = memory_reader.next(*expected);
    require(file_reader.next(*page) == more, "a file holds another number of pages");
    if (!more) break;
    require(page->start == expected->start && page->cells == expected->cells,
            "a page read from a file differs from the page read from memory");
  }
}

void check_utf8(std::string_view text) {
  const std::string utf8 = captured([&](glean::Output& out) {
    glean::TextSource source(text);
    glean::AnsiWriter({glean::AnsiForm::utf8, false}).write(source, out);
  });
  for (const char c : without_own_sequences(utf8)) {
    const auto b = static_cast<unsigned char>(c);
    require((b >= 0x20 && b != 0x7F) || b == '\n', "a control byte reached the UTF-8 form");
  }
}

void check_ansi(std::string_view text) {
  const std::string ansi = captured([&](glean::Output& out) {
    glean::TextSource source(text);
    glean::AnsiWriter({glean::AnsiForm::cp437, false}).write(source, out);
  });
  const std::string rest = without_own_sequences(ansi);
  for (size_t i = 0; i < rest.size(); ++i) {
    const auto b = static_cast<unsigned char>(rest[i]);
    require(b != 0x1B, "an escape byte of the file reached the ANSI form");
    require(b != 0x07 && b != 0x08 && b != 0x09 && b != 0x0B && b != 0x0C && b != 0x0E && b != 0x0F,
            "a control byte of the file reached the ANSI form");
    if (b == '\r')
      require(i + 1 < rest.size() && rest[i + 1] == '\n', "a CR in the ANSI form ends no line");
  }
}

void check_html(std::string_view text) {
  const std::string html = captured([&](glean::Output& out) {
    const glean::HtmlWriter writer(false);
    glean::TextSource source(text);
    glean::PageReader reader(source);
    auto page = std::make_unique<glean::Page>();
    writer.begin(out, text.substr(0, 16));
    for (int n = 1; n <= static_cast<int>(kMaxPages) && reader.next(*page); ++n)
      writer.page(out, *page, n);
    writer.end(out);
  });
  const size_t body = html.find("<body>\n"), body_end = html.rfind("</body>");
  require(body != std::string::npos && body_end != std::string::npos && body < body_end,
          "the page has no body");
  const std::string_view tags[] = {"<pre class=\"page\"", "</pre>", "<span class=\"", "</span>"};
  for (size_t i = html.find('<', body + 1); i < body_end; i = html.find('<', i + 1)) {
    bool own = false;
    for (std::string_view tag : tags)
      own = own || std::string_view(html).substr(i).starts_with(tag);
    require(own, "a '<' in the page's body starts no tag of the writer");
  }
  const size_t title = html.find("<title>"), title_end = html.find("</title>");
  require(title != std::string::npos && title_end != std::string::npos &&
              html.substr(title + 7, title_end - title - 7).find('<') == std::string::npos,
          "the title holds a '<'");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_fd = memfd_create("display-file-fuzz", MFD_CLOEXEC);
  g_file_fd = memfd_create("display-file", MFD_CLOEXEC);
  if (g_fd < 0 || g_file_fd < 0) glean::fuzz::fail("cannot make a memory file");
  g_file_path = "/proc/self/fd/" + std::to_string(g_file_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_pages(text);
  check_file_pages(text);
  check_ansi(text);
  check_utf8(text);
  check_html(text);
  return 0;
}
