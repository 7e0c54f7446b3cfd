#pragma once
// The files a gleantop bulletin must never be: the store (and its WAL and
// index), every node record of the directory, each record's activity log,
// bulletin and hello file, every log the store has read (also `target`
// when it is one of them under another name), and the import file, each
// compared as common/record/run_files.h compares them.
#include <string>
#include <vector>

#include "common/record/run_files.h"
#include "top/sqlite_db.h"

namespace glean {

std::vector<RunFile> board_files(Database& db, const std::string& target);

}  // namespace glean
