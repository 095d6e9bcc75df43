#pragma once
// Version numbers as the update server writes them: `parseRemoteVersion` turns the body of
// the version file into a bare number such as "1.2.3", and `compareVersions` orders two of
// them part by part. Both are pure and never fail.
#include <string>
#include <string_view>

namespace velmorin::updater {

// The body trimmed, taken from a JSON object's "version" string when it is one, stripped
// of quotes at both ends, lower-cased and without one leading "v". May be empty.
std::string parseRemoteVersion(std::string_view body);

// +1 when a is newer, -1 when b is newer, 0 when equal. Parts are signed decimal integers
// split at "."; a missing or unreadable part counts as 0, one beyond 64 bits as the limit.
int compareVersions(std::string_view a, std::string_view b);

// True for a release number as the program and its packages are numbered: "X.Y.Z", three
// non-empty runs of decimal digits and nothing else.
bool isReleaseVersion(std::string_view v);

}  // namespace velmorin::updater
