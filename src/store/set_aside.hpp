#pragma once
// Setting aside a task file that cannot be read. It is only ever renamed, never copied,
// replaced or deleted at once: to "<name>.bak" when no file has been set aside yet, else to
// "<name>.bak.N" with N one past the highest number found, so that the numbers tell the
// order ("<name>.bak" counts as 0). Only the newest kKeptSetAside stay: after each
// set-aside the lowest-numbered ones beyond that are deleted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::store {

inline constexpr size_t kKeptSetAside = 10;

// Renames dir/name aside and returns the name it now has (for example "tasks.json.bak.1").
// On failure the file stays where it was; a failure to delete an old one is ignored.
Result<std::string> setAside(const std::string& dir, std::string_view name);

// The number of a name that setAside gives `name`'s file: 0 for "<name>.bak", N for
// "<name>.bak.N" (decimal digits, no leading zero); nothing for any other name.
std::optional<uint64_t> setAsideNumber(std::string_view candidate, std::string_view name);

}  // namespace velmorin::store
