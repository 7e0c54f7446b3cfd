#pragma once
// The node records of the current directory: every GLEANSET.nnn there,
// whatever its letter case (the editor's help file GLEANSET.HLP is none).
#include <string>
#include <string_view>
#include <vector>

namespace glean {

// A node id as the files name it: a shorter one is right-justified in three
// places with zeros ("7" -> "007"), as gleanset takes what is typed at its
// prompt and on its command line.
std::string padded_node(std::string_view node);
// Whether `text` is a node id as gleanset makes records of them: 1 to 3
// letters or digits (the record's file name extension), not "0".
bool is_node_id(std::string_view text);
// What a node id is, for the message that refuses one that is not.
inline constexpr std::string_view kNodeIdText =
    "a node id is 1 to 3 letters or digits, as in 001 or 7";

// The node id of a record's file name ("gleanset.001" -> "001"); empty when
// the name is not a record's.
std::string node_of_record_name(std::string_view file_name);

// The node ids of the records here, in byte order, each once.
std::vector<std::string> node_records_here();

// "GLEANSET.001, GLEANSET.002" for a message; "none" when there are none.
std::string record_names_text(const std::vector<std::string>& nodes);

}  // namespace glean
