#include "top/board_output.h"

#include <algorithm>

#include "common/glyphs/glyphs.h"
#include "top/json_text.h"

namespace glean {
namespace {

// The cells of a row as text (UTF-8), in the list's column order: the rank,
// the count and the mean by their names, the row's names in the other
// columns in turn.
std::vector<std::string> cells(const ListInfo& list, const BoardRow& row) {
  std::vector<std::string> out;
  size_t name = 0;
  for (const std::string_view column : list.columns) {
    if (column == "rank")
      out.push_back(std::to_string(row.rank));
    else if (column == "transfers")
      out.push_back(std::to_string(row.transfers));
    else if (column == "mean_cps")
      out.push_back(row.mean_cps ? std::to_string(*row.mean_cps) : "");
    else
      out.push_back(name < row.names.size() ? cp437_to_utf8(row.names[name++]) : "");
  }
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
  for (const BoardRow& row : rows) table.push_back(cells(list, row));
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

std::string csv_field(const std::string& text) {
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
    const std::vector<std::string> line = cells(list, row);
    for (size_t i = 0; i < line.size(); ++i) {
      if (i) out += ',';
      out += csv_field(line[i]);
    }
    out += "\r\n";
  }
  return out;
}

std::string json(const ListInfo& list, const std::vector<BoardRow>& rows) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> line = cells(list, rows[r]);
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
