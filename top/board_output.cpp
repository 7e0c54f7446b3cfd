#include "top/board_output.h"

#include <algorithm>

#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

// The cells of a row as text (UTF-8), in the list's column order.
std::vector<std::string> cells(const BoardRow& row, size_t columns) {
  std::vector<std::string> out{std::to_string(row.rank)};
  for (const std::string& name : row.names) out.push_back(cp437_to_utf8(name));
  out.push_back(std::to_string(row.transfers));
  if (out.size() < columns) out.push_back(row.mean_cps ? std::to_string(*row.mean_cps) : "");
  return out;
}

// Which columns hold numbers: the rank, the count and the mean.
bool numeric(const ListInfo& list, size_t column) {
  const std::string_view name = list.columns[column];
  return name == "rank" || name == "transfers" || name == "mean_cps";
}

size_t display_width(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string text_table(const ListInfo& list, const std::vector<BoardRow>& rows) {
  std::vector<std::vector<std::string>> table{{list.columns.begin(), list.columns.end()}};
  for (const BoardRow& row : rows) table.push_back(cells(row, list.columns.size()));
  std::vector<size_t> widths(list.columns.size(), 0);
  for (const auto& line : table)
    for (size_t i = 0; i < line.size(); ++i)
      widths[i] = std::max(widths[i], display_width(line[i]));
  std::string out;
  for (const auto& line : table) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      const std::string pad(widths[i] - display_width(line[i]), ' ');
      if (i) text += "  ";
      text += numeric(list, i) ? pad + line[i] : line[i] + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

// A cell that a spreadsheet would take for a formula (it begins with one of
// these) gets a leading "'", the form OWASP gives against CSV injection:
// the cell is then text, whatever a caller typed.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

std::string csv_field(const std::string& value) {
  const std::string text =
      !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos ? "'" + value
                                                                                     : value;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string csv(const ListInfo& list, const std::vector<BoardRow>& rows) {
  std::string out;
  for (size_t i = 0; i < list.columns.size(); ++i) {
    if (i) out += ',';
    out += list.columns[i];
  }
  out += "\r\n";
  for (const BoardRow& row : rows) {
    const std::vector<std::string> line = cells(row, list.columns.size());
    for (size_t i = 0; i < line.size(); ++i) {
      if (i) out += ',';
      out += csv_field(line[i]);
    }
    out += "\r\n";
  }
  return out;
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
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

std::string json(const ListInfo& list, const std::vector<BoardRow>& rows) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> line = cells(rows[r], list.columns.size());
    out += r ? ",\n  {" : "\n  {";
    for (size_t i = 0; i < line.size(); ++i) {
      if (i) out += ", ";
      out += json_string(std::string(list.columns[i])) + ": ";
      if (!numeric(list, i))
        out += json_string(line[i]);
      else
        out += line[i].empty() ? "null" : line[i];
    }
    out += "}";
  }
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace

std::optional<OutputFormat> find_format(std::string_view name) {
  if (name == "text") return OutputFormat::text;
  if (name == "csv") return OutputFormat::csv;
  if (name == "json") return OutputFormat::json;
  return std::nullopt;
}

std::string format_board(const ListInfo& list, const std::vector<BoardRow>& rows,
                         OutputFormat format) {
  switch (format) {
    case OutputFormat::csv: return csv(list, rows);
    case OutputFormat::json: return json(list, rows);
    case OutputFormat::text: break;
  }
  return text_table(list, rows);
}

}  // namespace glean
