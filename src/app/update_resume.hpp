#pragma once
// The runs an update cut short, kept for the program that the update starts: the old one
// writes their task identifiers into "update-resume.json" in the data folder as it quits,
// and the new one takes them back at its first page-ready step and continues them without
// asking. The file is written through "update-resume.json.tmp" and a rename, so a crash
// leaves either the whole list or none; a list that cannot be read counts as empty.
#include <string>
#include <vector>

#include "model/error.hpp"

namespace velmorin::app {

inline constexpr const char* UpdateResumeFile = "update-resume.json";

// Writes ids ({"tasks": [...]}) into `dir`, replacing an earlier list. On failure the
// earlier list (if any) stays.
Status saveUpdateResume(const std::string& dir, const std::vector<std::string>& ids);

// The identifiers saved in `dir`, once: the file is removed before they are returned, so
// a start that fails while continuing them does not continue them again. Empty when there
// is no list or it does not decode.
std::vector<std::string> takeUpdateResume(const std::string& dir);

}  // namespace velmorin::app
