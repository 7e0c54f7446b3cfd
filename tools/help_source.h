#pragma once
// The help source: a plain text that compiles into a help file.
//
//   .# a comment line
//   .category 5 Activity Log Path     starts category 5, named for cross-references
//   text lines, with ^Other Name^ cross-references and ^^ for a caret
//   .page                             ends a page
//   ..text                            a text line that starts with a full stop
//
// Every text line must fit the help window (62 columns), every page its 17
// rows and 20 cross-references, and every cross-reference must name a category.
#include <string>
#include <string_view>
#include <vector>

namespace glean {

struct HelpSourceError {
  int line;  // 1-based line of the source
  std::string message;
};

struct HelpCompileResult {
  std::string file;  // the help file's bytes; empty when there are errors
  std::vector<HelpSourceError> errors;
  bool ok() const { return errors.empty(); }
};

HelpCompileResult compile_help_source(std::string_view source);

}  // namespace glean
