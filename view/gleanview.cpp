#include "view/gleanview.h"

#include <cstring>

#include "common/display/html_writer.h"
#include "common/display/page_reader.h"
#include "common/display/utf8.h"
#include "common/process/exit_status.h"
#include "common/process/program_exit.h"
#include "common/window/kit.h"
#include "view/ansi_writer.h"
#include "view/png_writer.h"
#include "view/viewer.h"

#ifndef GLEAN_VERSION
#define GLEAN_VERSION "unknown"
#endif

namespace glean {
namespace {

constexpr int kDone = status_code(ExitStatus::done);
constexpr int kFailed = status_code(ExitStatus::failed);
constexpr int kUsage = status_code(ExitStatus::usage);

constexpr std::string_view kStandardOutput = "standard output";

std::string failure(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// The name a page shows as its title: the file's last path component.
std::string_view base_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

int write_text_export(const ViewArguments& args, TextSource& source, int out_fd,
                      std::string& error) {
  const std::string& file = args.files.front();
  Output out(out_fd);
  if (args.mode == ViewMode::html) {
    const HtmlWriter writer(args.ice);
    PageReader reader(source);
    auto page = std::make_unique<Page>();
    writer.begin(out, base_name(file));
    for (int number = 1; reader.next(*page) && out.error() == 0; ++number)
      writer.page(out, *page, number);
    writer.end(out);
  } else {
    const AnsiForm form = args.mode == ViewMode::utf8 ? AnsiForm::utf8 : AnsiForm::cp437;
    AnsiWriter(AnsiOptions{form, args.ice}).write(source, out);
  }
  if (source.error()) {
    error = failure(file, source.error());
    return kFailed;
  }
  if (!out.flush()) {
    error = failure(kStandardOutput, out.error());
    return kFailed;
  }
  return kDone;
}

int run_viewer_mode(const ViewArguments& args, ViewEnvironment& env) {
  if (!env.has_terminal()) {
    std::fputs(
        "gleanview: viewing needs a terminal; --ansi, --utf8, --html or --png write the file "
        "instead\n",
        env.err);
    return kFailed;
  }
  const std::unique_ptr<Display> display = env.make_display();
  display->set_bright_backgrounds(args.ice);
  Kit kit(*display, env.out, env.err);
  int code = 0;
  try {
    code = run_viewer(kit, args.files);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  kit.finish(code);
  return code;
}

}  // namespace

int run_export(const ViewArguments& args, int out_fd, std::string& error) {
  const std::string& file = args.files.front();
  TextSource source = TextSource::open_file(file);
  if (source.error()) {
    error = failure(file, source.error());
    return kFailed;
  }
  if (args.mode != ViewMode::png) return write_text_export(args, source, out_fd, error);
  PageReader reader(source);
  const PngResult result = write_png_pages(reader, source, file, args.directory, args.ice);
  error = result.error;
  return error.empty() ? kDone : kFailed;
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
    case ViewMode::help: std::fputs(kViewUsage, env.out); return kDone;
    case ViewMode::version:
      std::fputs("gleanview (Glean Roll) " GLEAN_VERSION "\n", env.out);
      return kDone;
    case ViewMode::view: return run_viewer_mode(a, env);
    case ViewMode::ansi:
    case ViewMode::utf8:
    case ViewMode::html:
    case ViewMode::png: break;
  }
  std::string error;
  const int code = run_export(a, env.out_fd, error);
  if (code != 0) std::fprintf(env.err, "gleanview: %s\n", terminal_safe(error).c_str());
  return code;
}

}  // namespace glean
