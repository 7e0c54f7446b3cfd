#include "top/bulletin.h"

#include <algorithm>

#include "common/dos/fixed_text.h"
#include "common/page_look/line_builder.h"
#include "common/page_look/page_look.h"

namespace glean {
namespace {

// The heading and the detail lines follow the page's indent; the box's
// title is kTitleWidth between its sides.
constexpr size_t kLineRoom = kBulletinColumns - kPageIndent.size();
// The title: "<title> for" to the right of 32 columns and the board's name
// to the right of the next 25, as the List of Leechings places them, then
// " as of MM/DD/YY  ".
constexpr size_t kTitleFor = 32, kTitleName = 25, kTitleDate = 17;
// The credit line's room for the SysOp's names: the credit (39 columns),
// "  SysOp " and the blank that ends it leave 31 of the 79.
constexpr size_t kSysopNameRoom = kBulletinColumns - 39 - 8 - 1;

std::string title_of(const ListInfo& list, std::string_view bbs_name, std::string_view date) {
  const std::string title = std::string(list.board_title) + " for";
  LineBuilder line;
  if (title.size() <= kTitleFor && bbs_name.size() < kTitleName) {
    line.right(title, kTitleFor).right(bbs_name, kTitleName);
  } else {
    const size_t room = kTitleWidth - kTitleDate;
    const size_t name_room = room > title.size() + 1 ? room - title.size() - 1 : 0;
    line.right(title + " " + std::string(bbs_name.substr(0, name_room)), room);
  }
  line.add(" as of ").right(date, 8).add("  ");
  return std::string(line.view());
}

// The text of a bulletin column's cells: texts joined by a blank, cut to
// the column's width (or to `room`, what is left of the line, for a column
// that runs to the line's end).
std::string column_text(const BoardColumn& column, const ListRow& row, size_t room) {
  std::string text;
  for (size_t i = column.first; i < column.first + column.count && i < row.size(); ++i) {
    std::string cell;
    if (const auto* n = std::get_if<int64_t>(&row[i])) cell = std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&row[i])) cell = *s;
    if (!text.empty() && !cell.empty()) text += ' ';
    text += cell;
  }
  return text.substr(0, column.to_line_end ? std::max(column.width, room) : column.width);
}

bool is_number(const ListInfo& list, const BoardColumn& column) {
  return column.first < list.columns.size() && list.columns[column.first].kind == CellKind::number;
}

void add_column(LineBuilder& line, const ListInfo& list, const BoardColumn& column,
                std::string_view text, bool shown) {
  line.blanks(column.gap);
  if (is_number(list, column))
    line.right(text, column.width, shown);
  else
    line.left(text, column.width, shown);
}

// The columns' headings, then the period to the right of the line's room
// (after a blank at least; cut to what is left when the columns leave less).
std::string heading_of(const ListInfo& list, std::string_view period) {
  LineBuilder line;
  for (const BoardColumn& column : list.board)
    add_column(line, list, column, column.heading, false);
  const size_t used = line.size();
  const size_t room = used + 1 < kLineRoom ? kLineRoom - used - 1 : 0;
  line.add(' ').right(period.substr(0, room), room);
  return std::string(line.view());
}

class BulletinWriter {
 public:
  BulletinWriter(const NodeConfig& config, std::string_view period, std::string_view date)
      : config_(config),
        period_(period),
        date_(date),
        credit_(build_credit_line(build_sysop_line(config, kSysopNameRoom))) {}

  void write_list(const BulletinList& list) {
    header_ = build_page_header(field_text(config_.header_code),
                                title_of(*list.list, field_text(config_.bbs_name), date_),
                                field_text(config_.heading_code), heading_of(*list.list, period_));
    if (!out_.empty()) out_ += kClearScreen;  // after the credit line of the list before
    start_page();
    for (const ListRow& row : list.rows) {
      if (page_lines_ == kPageDetailLines) {
        out_ += credit_;
        out_ += kClearScreen;
        start_page();
      }
      detail_line(*list.list, row);
    }
    for (; page_lines_ < kPageDetailLines; ++page_lines_) out_ += '\n';
    out_ += credit_;
  }

  std::string take() { return std::move(out_); }

 private:
  void start_page() {
    out_ += header_;
    page_lines_ = 0;
  }

  void detail_line(const ListInfo& list, const ListRow& row) {
    LineBuilder line;
    line.left(detail_colour(config_, colour_turn_++), 4).add(kPageIndent);
    const size_t start = line.size();
    for (const BoardColumn& column : list.board) {
      const size_t used = line.size() - start + column.gap;
      const std::string text = column_text(column, row, used < kLineRoom ? kLineRoom - used : 0);
      add_column(line, list, column, text, /*shown=*/true);
    }
    line.add(kColourEnd).add('\n');
    out_ += line.view();
    ++page_lines_;
  }

  // Held by reference, as the period and date are held as views: the caller's values must outlive
  // the writer.
  const NodeConfig& config_;
  std::string_view period_, date_;
  std::string credit_, header_, out_;
  int page_lines_ = 0;
  size_t colour_turn_ = 0;
};

}  // namespace

std::string build_bulletin(const NodeConfig& config, const std::vector<BulletinList>& lists,
                           std::string_view period, std::string_view date) {
  BulletinWriter writer(config, period, date);
  for (const BulletinList& list : lists) writer.write_list(list);
  return writer.take();
}

size_t bulletin_pages(const std::vector<BulletinList>& lists) {
  size_t pages = 0;
  for (const BulletinList& list : lists)
    pages += std::max<size_t>(1, (list.rows.size() + kPageDetailLines - 1) / kPageDetailLines);
  return pages;
}

}  // namespace glean
