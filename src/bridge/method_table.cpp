/*
 * Looks up a page method by name and runs it with a thin reader over the call's JSON array. The
 * reader's typed getters all go through one bounds-checked accessor and return errors as values,
 * which a method can turn into its reply. The reader only refers to the array, so it must not
 * outlive the call.
 */
#include "bridge/method_table.hpp"

namespace velmorin::bridge {

namespace {

const nlohmann::json& nullJson() {
  // Static, because at() hands out a reference to it for a missing argument, which therefore reads
  // just like an explicit null.
  static const nlohmann::json null;
  return null;
}

Error wrongType(size_t i, std::string_view want, const nlohmann::json& got) {
  // Positions are counted from one in the message: index 0 is reported as "argument 1".
  return Error("argument " + std::to_string(i + 1) + ": want " + std::string(want) + ", got " +
               got.type_name());
}

}  // namespace

Status Args::Count(size_t n) const {
  if (array_.size() == n) return {};
  return fail("want " + std::to_string(n) + " arguments, got " + std::to_string(array_.size()));
}

const nlohmann::json& Args::at(size_t i) const {
  return i < array_.size() ? array_[i] : nullJson();
}

Result<std::string> Args::String(size_t i) const {
  const auto& v = at(i);
  if (v.is_null()) return std::string();
  if (!v.is_string()) return fail(wrongType(i, "string", v));
  return v.get<std::string>();
}

Result<bool> Args::Bool(size_t i) const {
  const auto& v = at(i);
  if (v.is_null()) return false;
  if (!v.is_boolean()) return fail(wrongType(i, "boolean", v));
  return v.get<bool>();
}

Result<std::vector<std::string>> Args::Strings(size_t i) const {
  const auto& v = at(i);
  std::vector<std::string> out;
  if (v.is_null()) return out;
  if (!v.is_array()) return fail(wrongType(i, "array of strings", v));
  out.reserve(v.size());
  for (const auto& item : v) {
    if (item.is_null()) {
      // A null item keeps its place as an empty string: ["a",null] gives two entries.
      out.emplace_back();
    } else if (item.is_string()) {
      out.push_back(item.get<std::string>());
    } else {
      return fail(wrongType(i, "array of strings", v));
    }
  }
  return out;
}

void MethodTable::Add(std::string name, Method method) {
  // Adding a name again replaces the earlier method.
  methods_.insert_or_assign(std::move(name), std::move(method));
}

CallReply MethodTable::Call(std::string_view name, const nlohmann::json& args) const {
  auto it = methods_.find(std::string(name));
  if (it == methods_.end()) return CallReply::UnknownMethod();
  if (!args.is_array()) return CallReply::BadArguments("arguments must be a JSON array");
  // Only the JSON library's exceptions become a bad-arguments reply; others pass through to the
  // caller.
  try {
    return it->second(Args(args));
  } catch (const nlohmann::json::exception& e) {
    // Decoding a record with the JSON library's own accessors throws on a wrong type.
    return CallReply::BadArguments(e.what());
  }
}

}  // namespace velmorin::bridge
