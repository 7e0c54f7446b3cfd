/*
 * Turns the rows of a list into text, CSV or JSON. The three writers share one conversion of
 * cells, where CP437 becomes UTF-8, and differ in what they add: the text form has a title and
 * aligned columns, JSON carries the cover as fields, and CSV has the column names and rows alone.
 * Cells beyond the list's columns appear in the text form only.
 */
#include "top/board_output.h"

#include <algorithm>

#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

// A cell with neither a number nor text gives an empty string.
std::string cell_text(const Cell& cell) {
  if (const auto* n = std::get_if<int64_t>(&cell)) return std::to_string(*n);
  if (const auto* text = std::get_if<std::string>(&cell)) return cp437_to_utf8(*text);
  return "";
}

// Counts the bytes that don't continue a UTF-8 sequence, which is one for each character: a
// two-byte letter counts once. It takes each character as one column wide.
size_t display_width(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string days_text(const Period& period) {
  // A period with a first day must have a last day too, as that is read without a test.
  if (!period.from) return "";
  const std::string from = iso_date(*period.from), to = iso_date(*period.to);
  return from == to ? from : from + " to " + to;
}

// "leechers, the last 7 days (1996-03-09 to 1996-03-15), all nodes"
std::string title_line(const ListInfo& list, const BoardCover& cover) {
  std::string title = std::string(list.name) + ", ";
  const std::string days = days_text(cover.period);
  // A period without a name is shown by its days alone, without brackets. A named one without days
  // gets no empty brackets.
  if (cover.period.name.empty())
    title += days;
  else
    title += cover.period.name + (days.empty() ? "" : " (" + days + ")");
  if (cover.every_node) return title + ", all nodes";
  title += cover.nodes.size() == 1 ? ", node " : ", nodes ";
  for (size_t i = 0; i < cover.nodes.size(); ++i) title += (i ? ", " : "") + cover.nodes[i];
  return title;
}

std::string text_table(const ListInfo& list, const std::vector<ListRow>& rows,
                       const BoardCover& cover) {
  std::string out = title_line(list, cover) + "\n";
  if (cover.calls_known_from)
    out += "calls are known from " + iso_date(*cover.calls_known_from) +
           " on (the store kept no calls before; the logs read until then are gone or changed)\n";
  std::vector<std::vector<std::string>> table(1);
  for (const Column& column : list.columns) table[0].emplace_back(column.heading);
  for (const ListRow& row : rows) {
    table.emplace_back();
    for (const Cell& cell : row) table.back().push_back(cell_text(cell));
  }
  // Cells past the columns (a bar) have no heading and go to the left.
  std::vector<size_t> widths(list.columns.size(), 0);
  for (const auto& line : table) {
    // A row may be longer than the headings. After this pass there is a width for every cell, at
    // least as large as the cell, so the padding below can't go negative.
    if (line.size() > widths.size()) widths.resize(line.size(), 0);
    for (size_t i = 0; i < line.size(); ++i)
      widths[i] = std::max(widths[i], display_width(line[i]));
  }
  for (const auto& line : table) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      const std::string pad(widths[i] - display_width(line[i]), ' ');
      if (i) text += "  ";
      // Numbers are padded on the left so that their digits line up. The index is tested first
      // because extra cells have no column to ask.
      const bool number = i < list.columns.size() && list.columns[i].kind == CellKind::number;
      text += number ? pad + line[i] : line[i] + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  if (rows.empty()) out += std::string(list.none) + " in this period\n";
  return out;
}

// A cell that a spreadsheet would take for a formula (it begins with one of
// these) gets a leading "'", the form OWASP gives against CSV injection:
// the cell is then text, whatever a caller typed.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

std::string csv_field(const std::string& value) {
  // The apostrophe goes in before the test for quoting, so it ends up inside the quotes. The value
  // =A1,"x" becomes "'=A1,""x""".
  const std::string text =
      !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos ? "'" + value
                                                                                     : value;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// CSV and JSON leave out the cells drawn for people (list_query.h).
bool for_programs(const ListInfo& list, size_t column) { return column < list.columns.size(); }

std::string csv(const ListInfo& list, const std::vector<ListRow>& rows) {
  std::string out;
  for (size_t i = 0; i < list.columns.size(); ++i) {
    if (!for_programs(list, i)) continue;
    if (i) out += ',';
    // Names are written without quoting, so a column's name must not need any.
    out += list.columns[i].name;
  }
  out += "\r\n";
  for (const ListRow& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (!for_programs(list, i)) continue;
      // The comma can depend on the index because the cells left out all come at the end of a row.
      if (i) out += ',';
      out += csv_field(cell_text(row[i]));
    }
    out += "\r\n";
  }
  return out;
}

std::string json_cell(const Cell& cell) {
  // Tested first, because the shared conversion would give an empty string and a missing value
  // would look like an empty text.
  if (std::holds_alternative<std::monostate>(cell)) return "null";
  if (std::holds_alternative<int64_t>(cell)) return cell_text(cell);
  return json_string(cell_text(cell));
}

std::string json_day(const std::optional<Day>& day) {
  return day ? json_string(iso_date(*day)) : "null";
}

std::string json(const ListInfo& list, const std::vector<ListRow>& rows, const BoardCover& cover) {
  const Period& p = cover.period;
  std::string out = "{\n  \"list\": " + json_string(list.name);
  out += ",\n  \"period\": " + json_string(p.name.empty() ? days_text(p) : p.name);
  out += ",\n  \"first_day\": " + json_day(p.from) + ",\n  \"last_day\": " + json_day(p.to);
  out += ",\n  \"as_of\": " + json_string(iso_date(cover.as_of)) + ",\n  \"nodes\": [";
  for (size_t i = 0; i < cover.nodes.size(); ++i)
    out += (i ? ", " : "") + json_string(cover.nodes[i]);
  out += "],\n  \"board\": " +
         (cover.board_name ? json_string(cp437_to_utf8(*cover.board_name)) : "null");
  // The key is present only when the day is known, unlike the board, which is written as null.
  if (cover.calls_known_from)
    out += ",\n  \"calls_known_from\": " + json_string(iso_date(*cover.calls_known_from));
  out += ",\n  \"rows\": [";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r ? ",\n    {" : "\n    {";
    // Both bounds are needed: extra cells have no name for a key, and a short row just has fewer
    // keys.
    for (size_t i = 0; i < rows[r].size() && i < list.columns.size(); ++i) {
      if (!for_programs(list, i)) continue;
      if (i) out += ", ";
      out += json_string(list.columns[i].name) + ": " + json_cell(rows[r][i]);
    }
    out += "}";
  }
  out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned so that UTF-8 bytes from 0x80 up don't compare below 0x20. They pass through
  // unchanged, so the input must already be UTF-8.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Names match exactly, in lower case. Any other name gives no format, and the caller must handle
// that.
std::optional<OutputFormat> find_format(std::string_view name) {
  if (name == "text") return OutputFormat::text;
  if (name == "csv") return OutputFormat::csv;
  if (name == "json") return OutputFormat::json;
  return std::nullopt;
}

std::string format_board(const ListInfo& list, const std::vector<ListRow>& rows,
                         const BoardCover& cover, OutputFormat format) {
  // Text leaves the switch and is made by the final return, so a value outside the enumeration
  // also gives text.
  switch (format) {
    case OutputFormat::csv: return csv(list, rows);
    case OutputFormat::json: return json(list, rows, cover);
    case OutputFormat::text: break;
  }
  return text_table(list, rows, cover);
}

}  // namespace glean
