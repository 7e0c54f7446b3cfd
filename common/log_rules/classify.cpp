#include "common/log_rules/classify.h"

#include <array>
#include <cstring>

#include "common/dos/dos_text.h"
#include "common/log_rules/text_search.h"

namespace glean {
namespace {

// Its rarest pair by letter frequencies, "ly", ends every "Logged off
// normally" (a line per call); "oc" stands in few lines but the transfers
// "downloaded locally", which the pair of "File" brings to a look anyway.
constexpr Needle kOnLocally{" on locally", 5};
constexpr Needle kAt = " at ";
constexpr Needle kBpsOn = " bps on ";
constexpr Needle kDatabits = "Databits";
constexpr Needle kDetected = "Detected:";
constexpr Needle kAnsi = "ANSI:";
constexpr Needle kMnp = "MNP";
constexpr Needle kConf = "CONF";
constexpr Needle kFile = "File";
constexpr Needle kDownloaded = "downloaded";
constexpr Needle kUploaded = "UPLOADED";

// The vector search reads past a line's end.
constexpr size_t kPadding = kScanPadding;

bool column_is(std::string_view line, size_t column, char c) {
  return column < line.size() && line[column] == c;
}

// With kPadded, `line` may be read kPadding bytes beyond its end.
template <bool kPadded>
bool contains(std::string_view line, const Needle& needle) {
  if constexpr (kPadded)
    return needle.in(PaddedLine(line));
  else
    return needle.in(line);
}

// The texts that decide most lines, looked for in one pass.
enum : unsigned { kHasOnLocally = 1, kHasBpsOn = 2, kHasDatabits = 4, kHasFile = 8 };

// The first-look texts, in the order of their bits.
constexpr const Needle* kFirstLook[] = {&kOnLocally, &kBpsOn, &kDatabits, &kFile};

unsigned first_look(std::string_view line) {
  unsigned first = 0, bit = 1;
  for (const Needle* needle : kFirstLook) {
    if (needle->in(line)) first |= bit;
    bit <<= 1;
  }
  return first;
}

// The first-look texts whose pair starts at one of `starts`.
unsigned first_look_at(std::string_view line, const uint16_t* starts, size_t count) {
  unsigned first = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = starts[i];
    if (at + 1 >= line.size()) continue;
    unsigned bit = 1;
    for (const Needle* needle : kFirstLook) {
      const size_t r = needle->pair();
      if (line[at] == needle->text()[r] && line[at + 1] == needle->text()[r + 1] && at >= r &&
          at - r + needle->size() <= line.size() &&
          std::memcmp(line.data() + at - r, needle->text().data(), needle->size()) == 0)
        first |= bit;
      bit <<= 1;
    }
  }
  return first;
}

// The rules, given which first-look texts the line holds.
template <bool kPadded>
LineKind classify_with(std::string_view line, unsigned first) {
  auto has = [line](const Needle& needle) { return contains<kPadded>(line, needle); };
  // Both sign-on rules give the same kind, so their order does not matter.
  if (column_is(line, 2, ':') && ((first & kHasOnLocally) || ((first & kHasBpsOn) && has(kAt))))
    return LineKind::sign_on;
  if (!column_is(line, 6, '*')) return LineKind::other;
  if ((first & kHasDatabits) && (has(kDetected) || has(kAnsi)) && has(kMnp) && has(kConf))
    return LineKind::connection;
  // "File" is shared by the two transfer rules.
  if (!(first & kHasFile)) return LineKind::other;
  if (has(kDownloaded)) return LineKind::download;
  if (has(kUploaded)) return LineKind::upload;
  return LineKind::other;
}

template <bool kPadded>
LineKind classify(std::string_view line) {
  if constexpr (kPadded)
    return classify_with<true>(line,
                               occurrences<kOnLocally, kBpsOn, kDatabits, kFile>(PaddedLine(line)));
  else
    return classify_with<false>(line, first_look(line));
}

template <const Needle&... Ns>
constexpr std::array<char, 2 * sizeof...(Ns)> pairs_of() {
  std::array<char, 2 * sizeof...(Ns)> pairs{};
  size_t i = 0;
  ((pairs[i++] = Ns.text()[Ns.pair()], pairs[i++] = Ns.text()[Ns.pair() + 1]), ...);
  return pairs;
}

// Every rule needs one of the first-look texts, and each holds its pair.
constexpr auto kPairs = pairs_of<kOnLocally, kBpsOn, kDatabits, kFile>();

}  // namespace

std::string_view classification_pairs() { return {kPairs.data(), kPairs.size()}; }

LineKind classify_line(std::string_view line) {
  // The column tests decide most lines that are of no interest.
  if (!column_is(line, 2, ':') && !column_is(line, 6, '*')) return LineKind::other;
  if (line.size() > DosLineReader::kMaxLine) return classify<false>(line);
  char padded[DosLineReader::kMaxLine + kPadding];
  std::memcpy(padded, line.data(), line.size());
  std::memset(padded + line.size(), 0, kPadding);
  return classify<true>(std::string_view(padded, line.size()));
}

LineKind classify_line(PaddedLine line) {
  static_assert(PaddedLine::kRoom >= kPadding);
  return classify<true>(line.text());
}

LineKind classify_line(PaddedLine padded, const uint16_t* starts, size_t count) {
  const std::string_view line = padded.text();
  // The column tests first: they decide most lines without a look inside.
  if (!column_is(line, 2, ':') && !column_is(line, 6, '*')) return LineKind::other;
  return classify_with<true>(line, first_look_at(line, starts, count));
}

}  // namespace glean
