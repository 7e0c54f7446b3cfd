#pragma once
// Download and upload lines, and the import line a transfer becomes.
#include <cstddef>
#include <string_view>

#include "common/log_rules/echo_format.h"
#include "common/log_rules/padded_line.h"
#include "common/log_rules/transfer_record.h"

namespace glean {

// The echo of a finished transfer, with the file name.
constexpr EchoFormat kDownloadEcho{"\tand DOWN leeeeched ", "", "\n"};
constexpr EchoFormat kUploadEcho{"\tand *<UP>* leeeeched ", "", "\n"};

// A `download` line: sets direction, file name, protocol and rate. False for
// a canceled download, which changes nothing.
bool parse_download(std::string_view line, TransferRecord& record);
// An `upload` line: sets direction, file name, protocol and rate.
void parse_upload(std::string_view line, TransferRecord& record);

// The protocol a download or upload line names, whole (the record keeps
// its first FieldText<16>::kMax characters); for the protocol of a remote
// transfer (a local one's is "local").
std::string_view line_protocol(std::string_view line, bool upload);

// The same two, for a padded line (padded_line.h): its texts are looked for
// whole vectors at a time.
bool parse_download(PaddedLine line, TransferRecord& record);
void parse_upload(PaddedLine line, TransferRecord& record);

// The same parse in its parts, for a reader that leaves the second part to
// another thread: the head (direction and file name, what the echo shows) and
// the rate (protocol and rate; an upload's from the record's connect speed).
// parse_download is: unless download_canceled, the head, then the rate;
// parse_upload the head, then the rate. The protocol is always set; the rate
// of a download line without a ')' is not (false): it stays the one the
// record had.
bool download_canceled(PaddedLine line);
void take_download_head(PaddedLine line, TransferRecord& record);
bool take_download_rate(PaddedLine line, TransferRecord& record);
void take_upload_head(PaddedLine line, TransferRecord& record);
void take_upload_rate(PaddedLine line, TransferRecord& record);

// The import line of a record: fields 1 to 10, each in double quotes, comma
// separated, ending in "\n". Room needed in `out`:
constexpr size_t kImportLineMax = 2 * sizeof(TransferRecord) + 16;
size_t build_import_line(const TransferRecord& record, char* out);

}  // namespace glean
