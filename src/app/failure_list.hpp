#pragma once
// The list of a run's failures as the user exports it: a CSV file (UTF-8 with a byte-order
// mark, so that spreadsheet programs read the Chinese right; lines ended by CRLF; fields
// quoted where they hold a comma, a quote or a line break), named after the task and the
// run's start with only characters every system's file names can hold.
#include <string>
#include <string_view>

#include "model/run_record.hpp"

namespace velmorin::app {

// The file's whole content: the mark, the header "文件,原因" and one line per failure.
std::string failureListCsv(const model::RunRecord& run);

// "<task name>-<YYYYMMDD-HHMMSS>-失败清单.csv", the start in its own zone offset. The name
// loses what no file name may hold (separators, "<>:\"|?*", control characters, leading and
// trailing blanks and dots) and is cut to at most 100 bytes, so the result is one plain name
// in the folder it is written to.
std::string failureListName(const model::RunRecord& run);

}  // namespace velmorin::app
