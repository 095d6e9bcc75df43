#pragma once
// What the settings store writes.
namespace velmorin::settings {

inline constexpr const char* kDefaultsFile =
    "{\n  \"autoStart\": true,\n  \"autoRunPlans\": false\n}";

}  // namespace velmorin::settings
