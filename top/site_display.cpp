/*
 * Turns one stored display file into one HTML page: the path is resolved and the source opened
 * first, then the screens go from the reader through the HTML writer into the descriptor that
 * begin() hands out, and finish() closes it.
 */
#include "top/site_display.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/display/html_writer.h"
#include "common/display/output.h"
#include "common/display/page_reader.h"
#include "common/display/text_source.h"
#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"

namespace glean {
namespace {

// The screens keep the board's own colours; around them the page follows
// the visitor's light or dark colours as the site's other pages do.
constexpr std::string_view kSurround =
    ":root{color-scheme:light dark}\n"
    "@media (prefers-color-scheme:light){html,body{background:#e4e4e0}}\n";

}  // namespace

bool add_display_page(SiteFiles& files, const std::string& page, std::string_view stored,
                      const std::string& title, std::vector<std::string>& notes) {
  const HostPath path = resolve_dos_path(strip_trailing_blanks(stored));
  if (!path.ok()) {
    notes.push_back(std::string(strip_trailing_blanks(stored)) +
                    ": not on the site: " + open_error_text(path, ENOENT));
    return false;
  }
  TextSource source = TextSource::open_file(path.path);
  if (source.error()) {
    notes.push_back(path.path + ": not on the site: " + std::strerror(source.error()));
    return false;
  }
  // Begun only once the source is open, so an unreadable file leaves no entry among the files to
  // be renamed.
  const int fd = files.begin(page);
  if (fd < 0) return false;
  int error = 0;
  {
    // The block ends the Output's life before finish() closes the descriptor it writes to.
    Output out(fd);
    const HtmlWriter writer(/*ice=*/false);
    PageReader reader(source);
    auto screen = std::make_unique<Page>();
    writer.begin(out, title, kSurround);
    for (int number = 1; reader.next(*screen) && out.error() == 0; ++number)
      writer.page(out, *screen, number);
    writer.end(out);
    out.flush();
    error = out.error();
  }
  // A read error part way costs only a note: the page keeps the screens read so far.
  if (source.error())
    notes.push_back(path.path + ": read only in part: " + std::strerror(source.error()));
  files.finish(error);
  return files.ok();
}

}  // namespace glean
