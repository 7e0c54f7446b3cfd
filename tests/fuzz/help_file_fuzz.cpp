// libFuzzer target: any bytes as a help file. Looks categories up by number
// and by name and reads every page and cross-reference of what it finds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/help/help_file.h"
#include "common/help/help_page.h"

namespace {

// Relative, so it lands in the directory LLVMFuzzerInitialize changes into; each input overwrites
// it.
constexpr const char* kName = "FUZZ.HLP";

void read_category(glean::HelpFile& file, uint64_t start) {
  // The loop is bounded by the page number that comes back, not by the 1000 asked for.
  const glean::HelpFile::PageStart last = file.find_page(start, 1000);
  for (int page = 0; page <= last.page; ++page) {
    file.seek(file.find_page(start, page).offset);
    glean::HelpPage layout;
    // A page ends at its first non-text line; the cap bounds the loop if none comes.
    for (int n = 0; n < 100000; ++n) {
      const glean::HelpLine line = file.next_line();
      if (line.kind != glean::HelpLineKind::text) break;
      layout.add_line(line.text);
    }
    // The result is dropped, so references that form a cycle cannot trap the walk.
    for (const glean::CrossReference& ref : layout.cross_references()) file.find(ref.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/glean-help-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(kName, "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  glean::HelpFile file;
  if (!file.open(kName)) return 0;
  // Little-endian and signed: bytes FF FF give -1. These bytes are also the start of the file
  // itself.
  const int16_t number = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 1;
  if (const auto at = file.find(number)) read_category(file, *at);
  if (size > 6) {
    // The size check keeps size - 6 from wrapping; c_str() may end the name sooner, at a NUL.
    const std::string name(reinterpret_cast<const char*>(data) + 6, std::min<size_t>(size - 6, 29));
    if (const auto at = file.find(name.c_str())) read_category(file, *at);
  }
  return 0;
}
