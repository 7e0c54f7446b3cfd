/*
 * Holds the table of export formats and the writers that go to standard output. Each of these
 * writers wraps the target's descriptor in an Output, sends the source through a format writer,
 * and leaves it to standard_output_end() to flush and to say how the export ended. The PNG row
 * uses a writer that is given a directory instead.
 */
#include <cstring>
#include <memory>

#include "common/display/html_writer.h"
#include "common/display/page_reader.h"
#include "view/ansi_writer.h"
#include "view/export_format.h"
#include "view/file_names.h"
#include "view/png_writer.h"

namespace glean {
namespace {

// The end of an export to standard output: what was written goes out first;
// then a signal, a failed read and a failed write, in that order, say how it ended.
ExportResult standard_output_end(const TextSource& source, Output& out, std::string_view file) {
  const bool flushed = out.flush();
  if (const int sig = pending_signal()) return {sig, {}};
  if (source.error()) return failed(file, source.error());
  if (!flushed) return failed(kStandardOutput, out.error());
  return {};
}

template <AnsiForm form>
ExportResult write_ansi(TextSource& source, const ExportTarget& target) {
  Output out(target.out_fd);
  AnsiWriter(AnsiOptions{form, target.ice}).write(source, out);
  return standard_output_end(source, out, target.file);
}

ExportResult write_html(TextSource& source, const ExportTarget& target) {
  Output out(target.out_fd);
  const HtmlWriter writer(target.ice);
  PageReader reader(source);
  auto page = std::make_unique<Page>();
  writer.begin(out, base_name(target.file));
  // A stop is tested before next(), so no further page is read once a write has failed or a signal
  // is pending.
  for (int number = 1; !export_stopped(out) && reader.next(*page); ++number)
    writer.page(out, *page, number);
  // A stopped export is left without its ending. A read error is not seen by export_stopped(), so
  // the ending is still written and the error is reported afterwards.
  if (!export_stopped(out)) writer.end(out);
  return standard_output_end(source, out, target.file);
}

// The order of the rows is the order in the help text and in the "choose one of" message.
constexpr ExportFormat kFormats[] = {
    {"--ansi", false, "write FILE as an ANSI display file (CP437)", write_ansi<AnsiForm::cp437>},
    {"--utf8", false, "write FILE as ANSI text in UTF-8", write_ansi<AnsiForm::utf8>},
    {"--html", false, "write FILE as one HTML page", write_html},
    {"--png", true, "write each screen page of FILE as DIR/page-NN.png", write_png_pages},
};

}  // namespace

std::span<const ExportFormat> export_formats() { return kFormats; }

const ExportFormat* find_export_format(std::string_view option) {
  for (const ExportFormat& f : kFormats)
    if (f.option == option) return &f;
  return nullptr;
}

}  // namespace glean
