#include "top/bulletin.h"

#include "common/dos/fixed_text.h"
#include "common/page_look/line_builder.h"
#include "common/page_look/page_look.h"

namespace glean {
namespace {

constexpr size_t kRankWidth = 4;
constexpr size_t kNameWidth = 40;
constexpr size_t kCountWidth = 9;
constexpr size_t kHeadingWidth = 56;  // rank, name and count columns
constexpr size_t kPeriodWidth = 20;

struct BulletinLook {
  ListKind kind;
  std::string_view title, name_heading, count_heading, mean_heading;
};
constexpr BulletinLook kLooks[] = {
    {ListKind::leechers, "The Top Leechers", "Leech Name", "Downloads", ""},
    {ListKind::uploaders, "The Top Uploaders", "Uploader Name", "Uploads", ""},
    {ListKind::files, "The Most Downloaded Files", "File Name", "Downloads", ""},
    {ListKind::protocols, "The Top Protocols", "Protocol", "Transfers", "Mean CPS"},
    {ListKind::nodes, "The Busiest Nodes", "Node", "Transfers", ""},
    {ListKind::new_uploads, "The Newest Uploads", "", "", ""},
};

// The new uploads' columns (cut to fit, so a row stays within 79 columns):
// file, uploader, node and date instead of a name and a count.
constexpr size_t kFileWidth = 13, kUploaderWidth = 24, kNodeWidth = 4;

const BulletinLook& look_of(ListKind kind) {
  for (const BulletinLook& look : kLooks)
    if (look.kind == kind) return look;
  return kLooks[0];
}

// "%32s%25s as of %8s  " with the list's title and " for" in the 32, so the
// board's name and the date stand where the List of Leechings has them.
std::string title_of(const BulletinLook& look, std::string_view bbs_name, std::string_view date) {
  LineBuilder line;
  line.right(std::string(look.title) + " for", 32).right(bbs_name, 25).add(" as of ");
  line.right(date, 8).add("  ");
  return std::string(line.view());
}

std::string heading_of(const BulletinLook& look, std::string_view period) {
  LineBuilder line;
  if (look.kind == ListKind::new_uploads) {
    line.add("Rank  ").left("File Name", kFileWidth).add(' ').left("Uploader", kUploaderWidth);
    line.add(' ').left("Node", kNodeWidth).add(" Date    ").right(period, kPeriodWidth);
    return std::string(line.view());
  }
  line.add("Rank  ").left(look.name_heading, kNameWidth).add(' ');
  line.right(look.count_heading, kCountWidth);
  if (!look.mean_heading.empty()) line.add(' ').right(look.mean_heading, kCountWidth);
  line.blanks(line.size() < kHeadingWidth ? kHeadingWidth - line.size() : 0);
  line.right(period, kPeriodWidth);
  return std::string(line.view());
}

std::string name_of(const BoardRow& row) {
  std::string name;
  for (const std::string& part : row.names) {
    if (!name.empty()) name += ' ';
    name += part;
  }
  return name;
}

class BulletinWriter {
 public:
  BulletinWriter(const NodeConfig& config, std::string_view period, std::string_view date)
      : config_(config),
        period_(period),
        date_(date),
        credit_(build_credit_line(build_sysop_line(config))) {}

  void write_list(const BulletinList& list) {
    const BulletinLook& look = look_of(list.kind);
    header_ = build_page_header(field_text(config_.header_code),
                                title_of(look, field_text(config_.bbs_name), date_),
                                field_text(config_.heading_code), heading_of(look, period_));
    if (!out_.empty()) out_ += kClearScreen;  // after the credit line of the list before
    start_page();
    for (const BoardRow& row : list.rows) {
      if (page_lines_ == kPageDetailLines) {
        out_ += credit_;
        out_ += kClearScreen;
        start_page();
      }
      detail_line(look, row);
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

  void detail_line(const BulletinLook& look, const BoardRow& row) {
    LineBuilder line;
    line.left(detail_colour(config_, colour_turn_++), 4).add(kPageIndent);
    line.right(std::to_string(row.rank), kRankWidth).add("  ");
    if (look.kind == ListKind::new_uploads) return upload_line(line, row);
    line.left(name_of(row), kNameWidth, /*shown=*/true).add(' ');
    line.right(std::to_string(row.transfers), kCountWidth);
    if (!look.mean_heading.empty())
      line.add(' ').right(row.mean_cps ? std::to_string(*row.mean_cps) : "", kCountWidth);
    line.add(kColourEnd).add('\n');
    out_ += line.view();
    ++page_lines_;
  }

  // names: date (YYYY-MM-DD), time, node, first name, last name, file.
  void upload_line(LineBuilder& line, const BoardRow& row) {
    const auto cut = [](std::string_view text, size_t width) { return text.substr(0, width); };
    const std::string uploader = row.names[3] + " " + row.names[4];
    const std::optional<Day> day = parse_date_argument(row.names[0]);
    line.left(cut(row.names[5], kFileWidth), kFileWidth, /*shown=*/true).add(' ');
    line.left(cut(uploader, kUploaderWidth), kUploaderWidth, /*shown=*/true).add(' ');
    line.left(cut(row.names[2], kNodeWidth), kNodeWidth, /*shown=*/true).add(' ');
    line.add(day ? board_date(*day) : "").add(kColourEnd).add('\n');
    out_ += line.view();
    ++page_lines_;
  }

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

}  // namespace glean
