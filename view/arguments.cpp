/*
 * Turns the argument list into a mode, its options and the files, or into a reason for refusing
 * it. parse_view_arguments walks the list once and looks mode words up in a table. Files are
 * counted only after the walk, because options may also follow them.
 */
#include "view/arguments.h"

#include <string_view>

namespace glean {
namespace {

struct ModeOption {
  std::string_view name;
  ViewMode mode;
};
// ViewMode::view has no word here: it is what remains when no mode is given. -h and --help share a
// mode, so giving both is no conflict.
constexpr ModeOption kModes[] = {
    {"--ansi", ViewMode::ansi},       {"--utf8", ViewMode::utf8}, {"--html", ViewMode::html},
    {"--png", ViewMode::png},         {"--help", ViewMode::help}, {"-h", ViewMode::help},
    {"--version", ViewMode::version},
};

const ModeOption* find_mode(std::string_view arg) {
  for (const ModeOption& m : kModes)
    if (m.name == arg) return &m;
  return nullptr;
}

ParsedArguments refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

const char* const kViewUsage =
    "Usage: gleanview [--ice] FILE...          view display files full-screen\n"
    "       gleanview [--ice] --ansi FILE      write FILE as an ANSI display file (CP437)\n"
    "       gleanview [--ice] --utf8 FILE      write FILE as ANSI text in UTF-8\n"
    "       gleanview [--ice] --html FILE      write FILE as one HTML page\n"
    "       gleanview [--ice] --png DIR FILE   write each screen page of FILE as DIR/page-NN.png\n"
    "       gleanview --help | --version\n"
    "\n"
    "FILE is a Wildcat display file (a bulletin or hello screen) with @XY@ colour\n"
    "codes and @CLS@ page breaks. --ansi, --utf8 and --html write to standard output.\n"
    "--ice shows a background of 8-F bright instead of blinking.\n"
    "Viewer keys: PgDn, Space or Enter next page; PgUp previous page; Home, End;\n"
    "n, p next and previous file; Esc or q leave.\n";

ParsedArguments parse_view_arguments(const std::vector<std::string>& args) {
  ViewArguments out;
  bool mode_given = false, options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty test must come before arg[0] is looked at. An empty argument and a lone "-" count
    // as file names.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      out.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--ice") {
      out.ice = true;
    } else if (const ModeOption* m = find_mode(arg)) {
      // The same mode may be repeated; a second, different one is refused, --help and --version
      // included.
      if (mode_given && out.mode != m->mode)
        return refuse("choose one of --ansi, --utf8, --html and --png");
      mode_given = true;
      out.mode = m->mode;
      if (m->mode == ViewMode::png) {
        if (i + 1 >= args.size()) return refuse("--png needs a directory");
        // The next argument is taken whatever it looks like, and i moves past it so that it is not
        // read again as a file: in "--png out a.bbs", out is the directory and a.bbs the file.
        out.directory = args[++i];
      }
    } else {
      return refuse("unknown option " + arg);
    }
  }
  // These two need no file, so they leave before the file checks.
  if (out.mode == ViewMode::help || out.mode == ViewMode::version) return {out, {}};
  if (out.files.empty()) return refuse("no display file named");
  if (out.mode != ViewMode::view && out.files.size() > 1)
    return refuse("an export takes one display file");
  return {out, {}};
}

}  // namespace glean
