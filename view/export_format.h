#pragma once
// gleanview's exports: one table of formats over one writer interface. A
// format is one row (its option, its operands and line in the usage, the
// writer); the command line, the usage and the dispatch all read the table, so
// the next output kind is one more row.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/display/output.h"
#include "common/display/text_source.h"
#include "common/failure/failure.h"
#include "common/process/signals.h"

namespace glean {

// Where an export goes and what it is of.
struct ExportTarget {
  std::string_view file;  // the display file as named (a page's title, messages)
  int out_fd = 1;         // standard output
  std::string directory;  // the host directory of a format that writes files
  bool ice = false;       // a background of 8-F is bright instead of blinking
};

// How an export ended: whole, stopped by a signal, or failed. A writer stops
// at the first read or write that fails and at a pending signal (signals.h);
// what it wrote is flushed and its temporary files are gone.
struct ExportResult {
  int signal = 0;                  // the signal that stopped it, 0 for none
  std::optional<Failure> failure;  // what failed; none when nothing did
};

// Writes the display file read from `source` as one format.
using ExportWriter = ExportResult (*)(TextSource& source, const ExportTarget& target);

struct ExportFormat {
  std::string_view option;   // "--ansi"
  bool to_directory;         // takes DIR before FILE and writes files there
  std::string_view summary;  // its line in the usage, after the operands
  ExportWriter write;
};

std::span<const ExportFormat> export_formats();
// The format of `option`, or nullptr.
const ExportFormat* find_export_format(std::string_view option);

// The name shown for standard output in messages.
inline constexpr std::string_view kStandardOutput = "standard output";

// Whether a writer stops here: a write failed or a signal is pending.
inline bool export_stopped(const Output& out) { return out.error() != 0 || signal_pending(); }

// `file` and the system's text for `error`.
inline ExportResult failed(std::string_view file, int error) {
  return {0, Failure{std::string(file), {}, error, {}}};
}

}  // namespace glean
