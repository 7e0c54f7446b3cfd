/*
 * Turns the arguments into a ViewArguments or a reason for refusal, and builds the help text. One
 * pass over the arguments collects options and file names; the checks that need the whole command
 * line, such as the number of files and the form of the paths, come after it. The export options,
 * their operands and their help lines are read from the export_formats() table.
 */
#include "view/arguments.h"

#include <string_view>

#include "view/file_names.h"

namespace glean {
namespace {

ParsedArguments refuse(std::string why) { return {std::nullopt, std::move(why)}; }

// "--ansi, --utf8, --html and --png".
std::string format_options() {
  std::string list;
  const auto formats = export_formats();
  for (size_t i = 0; i < formats.size(); ++i) {
    // With four formats, items 1 and 2 are preceded by ", " and item 3, the last, by " and ".
    if (i > 0) list += i + 1 == formats.size() ? " and " : ", ";
    list += formats[i].option;
  }
  return list;
}

std::string operands(const ExportFormat& f) { return f.to_directory ? "DIR FILE" : "FILE"; }

// A usage line: the synopsis in a column of its own, then what it does.
std::string usage_line(std::string_view lead, const std::string& synopsis,
                       std::string_view summary) {
  constexpr size_t kSynopsisWidth = 17;
  std::string line = std::string(lead) + synopsis;
  // "FILE..." has 7 characters and gets 10 spaces; a synopsis of 17 or more still gets one, so it
  // never runs into the summary.
  line.append(synopsis.size() < kSynopsisWidth ? kSynopsisWidth - synopsis.size() : 1, ' ');
  return line + std::string(summary) + "\n";
}

// The first name of the command line that cannot be a path, and why.
std::string path_problem(const ViewArguments& a) {
  if (std::string why = command_line_path_problem(a.directory); !why.empty()) return why;
  for (const std::string& f : a.files)
    if (std::string why = command_line_path_problem(f); !why.empty()) return why;
  return {};
}

}  // namespace

std::string view_usage() {
  std::string usage =
      usage_line("Usage: gleanview [--ice] ", "FILE...", "view display files full-screen");
  for (const ExportFormat& f : export_formats())
    usage += usage_line("       gleanview [--ice] ", std::string(f.option) + " " + operands(f),
                        f.summary);
  return usage +
         "       gleanview --help | --version\n"
         "\n"
         "FILE is a Wildcat display file (a bulletin or hello screen) with @XY@ colour\n"
         "codes and @CLS@ page breaks, a host path or a DOS path as the node records\n"
         "hold them (quoted: 'C:\\WC30\\DISP\\BULL99.BBS'). --ansi, --utf8 and --html\n"
         "write to standard output. --ice shows a background of 8-F bright instead of\n"
         "blinking.\n"
         "Viewer keys: PgDn, Space or Enter next page; PgUp previous page; Home, End;\n"
         "Up, Down scroll a row; s hides or shows the status row; n, p next and\n"
         "previous file; Esc or q leave.\n";
}

ParsedArguments parse_view_arguments(const std::vector<std::string>& args) {
  ViewArguments out;
  bool options_done = false, help = false, version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as file names, and after "--" so does everything
    // else, which is how a file whose name starts with '-' can be given.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      out.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--ice") {
      out.ice = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (const ExportFormat* f = find_export_format(arg)) {
      // Formats are compared by address, as find_export_format() points into one table. Repeating
      // the same option is accepted; with a directory format the last DIR wins.
      if (out.format != nullptr && out.format != f)
        return refuse("choose one of " + format_options());
      out.format = f;
      if (f->to_directory) {
        if (i + 1 >= args.size()) return refuse(arg + " needs a directory");
        // The next argument is DIR whatever it looks like, even "--ice"; stepping past it keeps it
        // out of the files.
        out.directory = args[++i];
      }
    } else {
      return refuse("unknown option " + arg);
    }
  }
  // Decided before the file checks, so "--help" needs no file, but after the loop, so an unknown
  // option is still refused. Help wins over version.
  if (help || version) {
    out.mode = help ? ViewMode::help : ViewMode::version;
    return {out, {}};
  }
  if (out.format != nullptr) out.mode = ViewMode::export_file;
  if (out.files.empty()) {
    // After "--png X" alone, X has been taken as DIR and no file is left, so the message spells
    // out both operands.
    if (out.format != nullptr && out.format->to_directory)
      return refuse(std::string(out.format->option) +
                    " needs a directory, then the display file: " +
                    std::string(out.format->option) + " DIR FILE");
    return refuse("no display file named");
  }
  if (out.format != nullptr && out.files.size() > 1)
    return refuse("an export takes one display file");
  if (std::string why = path_problem(out); !why.empty()) return refuse(why);
  return {out, {}};
}

}  // namespace glean
