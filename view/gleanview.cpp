/*
 * Runs the program from its parsed arguments to its exit status. The mode picks help, version, the
 * full-screen viewer or an export; the streams, the terminal tests and the display come from the
 * ViewEnvironment, so a caller can replace them. Messages go to env.err, and text that may quote
 * an argument, a file name or TERM passes through terminal_safe() first.
 */
#include "view/gleanview.h"

#include <cstdlib>
#include <cstring>

#include "common/display/utf8.h"
#include "common/process/exit_status.h"
#include "common/process/program_exit.h"
#include "common/window/kit.h"
#include "view/file_names.h"
#include "view/viewer.h"

#ifndef GLEAN_VERSION
#define GLEAN_VERSION "unknown"
#endif

namespace glean {
namespace {

constexpr int kDone = status_code(ExitStatus::done);
constexpr int kFailed = status_code(ExitStatus::failed);
constexpr int kUsage = status_code(ExitStatus::usage);

constexpr std::string_view kWriteInstead = "--ansi, --utf8, --html or --png write the file instead";

// Why the viewer cannot draw on the terminal the program was started at:
// TERM and what it is set to, and what to do.
std::string terminal_problem(bool known_terminal) {
  // The tests go from the most specific cause to the least: TERM unset or empty, then "dumb", then
  // a type without a description. An empty result means TERM is not to blame.
  const char* term = std::getenv("TERM");
  const std::string fix = ": set TERM to the terminal's type (TERM=xterm-256color, say) to view; " +
                          std::string(kWriteInstead);
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the screen cannot be drawn" + fix;
  const std::string named = "TERM=" + terminal_safe(term);
  if (std::strcmp(term, "dumb") == 0)
    return named + ": a terminal without a screen to draw on" + fix;
  if (!known_terminal) return named + ": no description of this terminal (terminfo)" + fix;
  return {};
}

int refuse_viewing(ViewEnvironment& env, bool known_terminal) {
  // TERM is examined only when the program is at a terminal; with redirected input or output, or
  // when TERM gives no reason, the general message is used.
  const std::string why = env.at_terminal() ? terminal_problem(known_terminal) : std::string();
  std::fprintf(env.err, "gleanview: %s\n",
               why.empty() ? ("viewing needs a terminal; " + std::string(kWriteInstead)).c_str()
                           : why.c_str());
  return kFailed;
}

int run_viewer_mode(const ViewArguments& args, ViewEnvironment& env) {
  // No display has been made yet, so nothing is known against the terminal's description; passing
  // true keeps the message from blaming it.
  if (!env.has_terminal()) return refuse_viewing(env, true);
  const std::unique_ptr<Display> display = env.make_display();
  // A TERM with no terminal description leaves only the headless display.
  if (!display->is_terminal()) return refuse_viewing(env, false);
  display->set_bright_backgrounds(args.ice);
  // The kit refers to the display, which is declared first and so outlives it.
  Kit kit(*display, env.out, env.err);
  int code = kDone;
  // A ProgramExit thrown inside the viewer ends here and becomes the exit code, so kit.finish()
  // runs on this way out too.
  try {
    code = run_viewer(kit, args.files);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  kit.finish(code);
  return code;
}

}  // namespace

// Needs a format and at least one file in `args`; parse_view_arguments() ensures both for
// ViewMode::export_file. The file is opened before the directory is resolved, so when both are bad
// the file is the one reported.
ExportResult run_export(const ViewArguments& args, int out_fd) {
  const std::string& file = args.files.front();
  NamedFile named = open_named_file(file);
  if (!named.problem.empty()) return {0, Failure{file, named.problem, 0, {}}};
  ExportTarget target{file, out_fd, {}, args.ice};
  if (args.format->to_directory) {
    const HostPath dir = resolve_dos_path(args.directory);
    if (!dir.ok()) return {0, Failure{args.directory, open_error_text(dir, 0), 0, {}}};
    target.directory = dir.path;
  }
  return args.format->write(named.source, target);
}

int run_gleanview(const std::vector<std::string>& args, ViewEnvironment& env) {
  const ParsedArguments parsed = parse_view_arguments(args);
  if (!parsed.arguments) {
    std::fprintf(env.err, "gleanview: %s\nTry 'gleanview --help'.\n",
                 terminal_safe(parsed.error).c_str());
    return kUsage;
  }
  const ViewArguments& a = *parsed.arguments;
  switch (a.mode) {
    case ViewMode::help: std::fputs(view_usage().c_str(), env.out); return kDone;
    case ViewMode::version:
      std::fputs("gleanview (Glean Roll) " GLEAN_VERSION "\n", env.out);
      return kDone;
    case ViewMode::view: return run_viewer_mode(a, env);
    case ViewMode::export_file: break;
  }
  // The pending signal is asked for again below because one may arrive after the writer has
  // returned its result.
  const ExportResult result = run_export(a, env.out_fd);
  // A signal ends the run as a shell reports a kill by it, whatever else failed.
  if (const int sig = result.signal ? result.signal : pending_signal()) return signal_status(sig);
  if (!result.failure) return kDone;
  std::fprintf(env.err, "gleanview: %s\n", terminal_safe(result.failure->message()).c_str());
  return kFailed;
}

}  // namespace glean
