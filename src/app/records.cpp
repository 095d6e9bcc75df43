/*
 * Turns JSON values into the program's records and writes the settings back as JSON. Each reader
 * wraps a value in a Record, passes it the fields to fill one by one, then hands the filled struct
 * to result(), which returns it or the first error met. A type error does not stop the later
 * reads, so the outcome is known only at result(). Only JSON types are judged here, not whether a
 * value makes sense.
 */
#include "app/records.hpp"

#include <algorithm>
#include <cstdint>

namespace velmorin::app {
namespace {

// Reads one record's members; `what` names the record in errors.
class Record {
 public:
  // Null passes as an empty record. Any other non-object sets the error at once, and find() then
  // yields nothing, so that error is the one result() reports.
  Record(const nlohmann::json& v, std::string_view what) : v_(v), what_(what) {
    if (!v.is_null() && !v.is_object()) error_ = wrongType("", "object", v);
  }

  void text(const char* member, std::string& out) {
    const nlohmann::json* m = find(member);
    if (m == nullptr) return;
    if (m->is_string()) {
      out = m->get<std::string>();
    } else if (!error_) {
      error_ = wrongType(member, "string", *m);
    }
  }
  // A text this program does not know is kept, for the check that refuses it to name it.
  template <model::TextEnum E>
  void text(const char* member, model::OrText<E>& out) {
    // Starts from the text already in `out`, so a missing or mistyped member converts that text
    // back rather than an empty one.
    std::string given(out.text());
    text(member, given);
    out = model::OrText<E>::fromText(given);
  }
  void flag(const char* member, bool& out) {
    const nlohmann::json* m = find(member);
    if (m == nullptr) return;
    if (m->is_boolean()) {
      out = m->get<bool>();
    } else if (!error_) {
      error_ = wrongType(member, "boolean", *m);
    }
  }

  void whole(const char* member, int64_t& out) {
    const nlohmann::json* m = find(member);
    if (m == nullptr) return;
    if (m->is_number()) {
      out = wholeNumber(*m);
    } else if (!error_) {
      error_ = wrongType(member, "number", *m);
    }
  }
  // Appends to `out` without clearing it. A null entry is a type error here, unlike a null member;
  // entries read before a bad one stay in `out`, but result() then withholds the record.
  void wholes(const char* member, std::vector<int64_t>& out) {
    const nlohmann::json* m = find(member);
    if (m == nullptr) return;
    if (!m->is_array()) {
      if (!error_) error_ = wrongType(member, "array", *m);
      return;
    }
    for (const auto& e : *m) {
      if (!e.is_number()) {
        if (!error_) error_ = wrongType(member, "array of numbers", e);
        return;
      }
      out.push_back(wholeNumber(e));
    }
  }

  template <typename T>
  Result<T> result(T value) const {
    if (error_) return fail(*error_);
    return value;
  }

 private:
  static int64_t wholeNumber(const nlohmann::json& n) {
    if (n.is_number_integer()) {
      // Converting a larger unsigned value would wrap: 9223372036854775808 would come out
      // negative.
      if (n.is_number_unsigned() && n.get<uint64_t>() > uint64_t{INT64_MAX}) return 0;
      return n.get<int64_t>();
    }
    // 3.0 gives 3; 1.5 truncates to 1 and differs, so it gives 0; 2e15 is clamped to 1e15, differs
    // too, and gives 0.
    const double d = n.get<double>();
    // The bounds are far outside any rule's range; all that matters is a safe conversion.
    if (d != static_cast<double>(static_cast<int64_t>(std::clamp(d, -1e15, 1e15)))) return 0;
    return static_cast<int64_t>(d);
  }

  // Returns null for an absent member and for a JSON null alike, so callers leave their field as
  // it was. The pointer refers into the caller's JSON.
  const nlohmann::json* find(const char* member) const {
    if (!v_.is_object()) return nullptr;
    auto it = v_.find(member);
    if (it == v_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  // Builds texts such as "RepeatRule.hours: want number, got string"; with an empty member the dot
  // is left out, as in "FileItem: want object, got array".
  Error wrongType(std::string_view member, std::string_view want, const nlohmann::json& got) const {
    std::string text(what_);
    if (!member.empty()) {
      text += '.';
      text += member;
    }
    text += ": want ";
    text += want;
    text += ", got ";
    text += got.type_name();
    return Error(std::move(text));
  }

  // Borrowed, like the name below: both must outlive the Record.
  const nlohmann::json& v_;
  std::string_view what_;
  std::optional<Error> error_;
};

Result<model::FileItem> readFileItem(const nlohmann::json& v) {
  Record r(v, "FileItem");
  model::FileItem item;
  r.text("sourcePath", item.SourcePath);
  r.text("targetDir", item.TargetDir);
  r.text("newName", item.NewName);
  r.flag("done", item.Done);
  return r.result(std::move(item));
}

}  // namespace

Result<model::CopyOptions> readCopyOptions(const nlohmann::json& v) {
  Record r(v, "CopyOptions");
  model::CopyOptions o;
  r.text("mode", o.Mode);
  r.text("excludeExt", o.ExcludeExt);
  r.text("includeExt", o.IncludeExt);
  r.flag("verify", o.Verify);
  return r.result(std::move(o));
}

Result<std::vector<model::FileItem>> readFileItems(const nlohmann::json& v) {
  std::vector<model::FileItem> items;
  if (v.is_null()) return items;
  if (!v.is_array()) return fail(std::string("items: want array, got ") + v.type_name());
  items.reserve(v.size());
  for (const auto& element : v) {
    // A null element is read as an entry with no members set, while the first mistyped one fails
    // the whole list.
    auto item = readFileItem(element);
    if (!item) return fail(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

Result<settings::Settings> readSettings(const nlohmann::json& v) {
  // Missing members are false, as for any record the page sends, not the stored defaults.
  Record r(v, "Settings");
  settings::Settings s{.AutoStart = false, .AutoRunPlans = false};
  r.flag("autoStart", s.AutoStart);
  r.flag("autoRunPlans", s.AutoRunPlans);
  r.flag("notifyOnFinish", s.NotifyOnFinish);
  return r.result(s);
}

Result<std::optional<model::RepeatRule>> readRepeat(const nlohmann::json& v) {
  // Must come before the Record, which would take null for an empty rule instead of no rule.
  if (v.is_null()) return std::optional<model::RepeatRule>();
  if (!v.is_object()) return fail(std::string("RepeatRule: want object, got ") + v.type_name());
  Record r(v, "RepeatRule");
  model::RepeatRule rule;
  r.text("every", rule.Every);
  r.text("at", rule.At);
  r.wholes("weekdays", rule.Weekdays);
  r.whole("hours", rule.Hours);
  auto read = r.result(std::move(rule));
  if (!read) return fail(read.error());
  return std::optional<model::RepeatRule>(std::move(*read));
}

std::string settingsJson(const settings::Settings& s) {
  std::string out = "{\"autoStart\":";
  out += s.AutoStart ? "true" : "false";
  out += ",\"autoRunPlans\":";
  out += s.AutoRunPlans ? "true" : "false";
  // Left out when off, as in the settings file: a page that does not know it sees no change.
  if (s.NotifyOnFinish) out += ",\"notifyOnFinish\":true";
  out += '}';
  return out;
}

}  // namespace velmorin::app
