/*
 * Turns a help source into the bytes of a help file, or into a list of errors with their line
 * numbers. Parsing sorts each line into a directive or text and collects categories, their pages
 * and the pages' lines. The checks run only after that, because a cross-reference may name a
 * category defined further down. The steps share one error list and carry on after an error, so a
 * single run can report several. The file is built last and only when the list is empty, and the
 * building relies on limits tested before it.
 */
#include "tools/help_source.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/help/help_format.h"

namespace glean {
namespace {

constexpr std::string_view kComment = ".#";
constexpr std::string_view kCategory = ".category";
constexpr std::string_view kPage = ".page";
constexpr std::string_view kCrLf = "\r\n";
// A text line and its CR LF must be read back as one piece.
constexpr size_t kMaxLineBytes = kHelpPieceSize - kCrLf.size();

// The number is kept because many checks run after parsing and still have to name the line.
struct SourceLine {
  int number;
  std::string text;  // as it goes into the file, carets included
};

struct Page {
  std::vector<SourceLine> lines;
};

struct Category {
  int line;
  int16_t number;
  std::string name;
  // One empty page from the start, so text right after .category has a place to go and
  // pages.back() is valid.
  std::vector<Page> pages{1};
};

// A text line's cross-references and how wide it shows, or why it is wrong.
struct LineLayout {
  int width = 0;
  std::vector<std::string> refs;
  std::string problem;
};

// A single caret opens or closes a cross-reference, and a doubled one stands for a caret. "See
// ^Keys^ ^^" shows as "See Keys ^": width 10, with the one reference Keys.
LineLayout lay_out(std::string_view text) {
  LineLayout out;
  bool open = false;
  std::string ref;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (c < 0x20 || c > 0x7E) {
      out.problem = "only printable ASCII characters may be used";
      return out;
    }
    // The doubled caret must be tested first, or it would open and close a reference. The second
    // caret is skipped, and the first goes on below as an ordinary character.
    if (c == '^' && i + 1 < text.size() && text[i + 1] == '^') {
      ++i;
    } else if (c == '^') {
      if (open) out.refs.push_back(ref);
      ref.clear();
      open = !open;
      // The marks are not shown, so they add nothing to the width.
      continue;
    }
    ++out.width;
    if (open) ref.push_back(static_cast<char>(c));
  }
  if (open) out.problem = "a cross-reference is not closed on its line";
  for (const std::string& r : out.refs)
    if (r.empty()) out.problem = "an empty cross-reference";
  return out;
}

// The line is tested with its CR LF, the form it will have in the file, where a reader could not
// tell it from a real marker.
bool reads_as_marker(std::string_view text) {
  const std::string line = std::string(text) + std::string(kCrLf);
  return is_help_marker(line, 'P') || is_help_marker(line, 'E') || is_help_marker(line, 'I');
}

// Dropping the CR makes sources with CR LF and with LF compile alike, and directives still match
// when blanks follow them.
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Good for one run, as the categories and errors pile up in its members. The order of categories_
// becomes the order of the index.
class Compiler {
 public:
  HelpCompileResult run(std::string_view source);

 private:
  void parse(std::string_view source);
  void parse_line(int number, std::string_view line);
  void begin_category(int number, std::string_view args);
  void add_text(int number, std::string_view text);
  void end_page(int number);
  void check();
  void check_page(const Category& c, const Page& p);
  const Category* find(std::string_view name) const;
  std::string build() const;
  void error(int line, std::string message) { errors_.push_back({line, std::move(message)}); }

  std::vector<Category> categories_;
  std::vector<HelpSourceError> errors_;
};

void Compiler::parse_line(int number, std::string_view line) {
  if (line.starts_with(kComment)) return;
  // A text line that should begin with a dot is written with two: "..page" gives the text ".page".
  // This must come before the directives and the check for unknown ones.
  if (line.starts_with("..")) return add_text(number, line.substr(1));
  // The word has to end here, so ".categories" is reported as unknown and not read as a category.
  if (line.starts_with(kCategory) &&
      (line.size() == kCategory.size() || line[kCategory.size()] == ' '))
    return begin_category(number, line.substr(kCategory.size()));
  if (line == kPage) return end_page(number);
  if (line.starts_with('.')) return error(number, "unknown directive: " + std::string(line));
  add_text(number, line);
}

void Compiler::begin_category(int number, std::string_view args) {
  while (args.starts_with(' ')) args.remove_prefix(1);
  int value = 0;
  // For " 12 Keys" this yields 12 and stops at the blank, leaving " Keys". With "12Keys" no blank
  // follows the number and the line is refused.
  const auto [end, ec] = std::from_chars(args.data(), args.data() + args.size(), value);
  std::string_view name(end, args.data() + args.size() - end);
  const bool separated = name.starts_with(' ');
  while (name.starts_with(' ')) name.remove_prefix(1);
  if (ec != std::errc() || !separated || name.empty())
    return error(number, "expected .category NUMBER NAME");
  // The range is tested while the value is still an int, since the cast to int16_t further down
  // would change a larger number.
  if (value == 0 || value < std::numeric_limits<int16_t>::min() ||
      value > std::numeric_limits<int16_t>::max())
    return error(number, "category numbers run from -32768 to 32767, without 0");
  // Building copies the name into its field without a length test and counts on this one.
  if (name.size() >= kHelpNameSize)
    return error(
        number, "a category name has at most " + std::to_string(kHelpNameSize - 1) + " characters");
  if (name.find('^') != std::string_view::npos)
    return error(number, "a category name holds no caret");
  for (const Category& c : categories_) {
    if (c.number == value)
      return error(number, "category " + std::to_string(value) + " is defined twice");
    // Names are compared in the same way as in find(), which returns the first match, so a second
    // equal name could never be reached.
    if (same_help_name(c.name, name))
      return error(number, "the name " + std::string(name) + " is used twice");
  }
  categories_.push_back({number, static_cast<int16_t>(value), std::string(name)});
}

void Compiler::add_text(int number, std::string_view text) {
  if (categories_.empty()) {
    // Blank lines before the first category are let through silently.
    if (!text.empty()) error(number, "text before the first .category");
    return;
  }
  if (reads_as_marker(text)) return error(number, "this line would read as a marker line");
  categories_.back().pages.back().lines.push_back({number, std::string(text)});
}

void Compiler::end_page(int number) {
  if (categories_.empty()) return error(number, ".page before the first .category");
  // A .page with no text after it leaves an empty page, which check_page reports.
  categories_.back().pages.emplace_back();
}

void Compiler::parse(std::string_view source) {
  int number = 0;
  while (!source.empty()) {
    const size_t nl = source.find('\n');
    const std::string_view line = source.substr(0, nl);
    // The last line may lack its line feed. Then nl is npos, and npos + 1 would wrap to 0, remove
    // nothing and keep the loop running forever.
    source.remove_prefix(nl == std::string_view::npos ? source.size() : nl + 1);
    parse_line(++number, trim_end(line));
  }
  // Blank lines at the end of a page would only push its label away.
  for (Category& c : categories_)
    for (Page& p : c.pages)
      while (!p.lines.empty() && p.lines.back().text.empty()) p.lines.pop_back();
}

// Null means that no category has this name. The pointer holds only while categories_ is not
// changed, as during the checks.
const Category* Compiler::find(std::string_view name) const {
  for (const Category& c : categories_)
    if (same_help_name(c.name, name)) return &c;
  return nullptr;
}

void Compiler::check_page(const Category& c, const Page& p) {
  // An empty page has no line to point to, so the error names the line of its category.
  if (p.lines.empty())
    return error(c.line, "category " + std::to_string(c.number) + " has an empty page");
  // Index kHelpRows is the first line too many, and the error points there.
  if (p.lines.size() > static_cast<size_t>(kHelpRows))
    error(p.lines[kHelpRows].number, "a page has at most " + std::to_string(kHelpRows) + " lines");
  size_t refs = 0;
  for (const SourceLine& line : p.lines) {
    const LineLayout layout = lay_out(line.text);
    if (!layout.problem.empty()) error(line.number, layout.problem);
    if (layout.width > kHelpColumns)
      error(line.number, "a line shows at most " + std::to_string(kHelpColumns) + " characters");
    else if (line.text.size() > kMaxLineBytes)
      error(line.number, "a line holds at most " + std::to_string(kMaxLineBytes) + " characters");
    for (const std::string& ref : layout.refs)
      if (!find(ref)) error(line.number, "no category is named " + ref);
    refs += layout.refs.size();
    // Reported once, on the line that takes the page over the limit. Were the limit 10, a line
    // raising the count from 9 to 12 would be named, and the lines after it would not.
    if (refs > kHelpMaxCrossReferences && refs - layout.refs.size() <= kHelpMaxCrossReferences)
      error(line.number,
            "a page has at most " + std::to_string(kHelpMaxCrossReferences) + " cross-references");
  }
}

void Compiler::check() {
  if (categories_.empty()) error(1, "no category defined");
  for (const Category& c : categories_)
    for (const Page& p : c.pages) check_page(c, p);
}

std::string Compiler::build() const {
  std::string index = "*I\r\n";
  std::string texts;
  // The texts begin after the four bytes of the index marker, one entry for each category and the
  // closing entry. With two categories that is 4 + 3 * kHelpEntrySize.
  const size_t text_start = index.size() + (categories_.size() + 1) * kHelpEntrySize;
  HelpIndexEntry entry;
  for (const Category& c : categories_) {
    // Reset each time, or a short name would keep the tail of a longer one before it.
    entry = HelpIndexEntry{};
    entry.category = c.number;
    c.name.copy(entry.category_name.data(), c.name.size());
    // The offset counts from the start of the file and is taken before this category's text is
    // appended.
    entry.text_offset = static_cast<uint32_t>(text_start + texts.size());
    const HelpEntryBytes bytes = encode_help_entry(entry);
    index.append(bytes.begin(), bytes.end());
    for (size_t p = 0; p < c.pages.size(); ++p) {
      // The marker separates pages, so a category with three pages gets two of them.
      if (p > 0) texts += "*P\r\n";
      for (const SourceLine& line : c.pages[p].lines) texts += line.text + std::string(kCrLf);
    }
    texts += "*E\r\n";
  }
  // A default entry closes the index. It is the extra one counted in text_start, and without it
  // the offsets would be wrong.
  const HelpEntryBytes end = encode_help_entry(HelpIndexEntry{});
  index.append(end.begin(), end.end());
  return index + texts;
}

HelpCompileResult Compiler::run(std::string_view source) {
  parse(source);
  check();
  HelpCompileResult result;
  // With errors the file stays empty. The list is tested here, before it is moved into the result.
  if (errors_.empty()) result.file = build();
  result.errors = std::move(errors_);
  return result;
}

}  // namespace

HelpCompileResult compile_help_source(std::string_view source) { return Compiler().run(source); }

}  // namespace glean
