#pragma once
// Page methods by name, and the reading of their positional arguments. Arguments decode as
// the page's JSON values into the parameter's type; JSON null gives the type's zero value,
// a value of another type is a bad-arguments answer (400), never an exception.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "bridge/call_reply.hpp"

namespace velmorin::bridge {

class Args {
 public:
  explicit Args(const nlohmann::json& array) : array_(array) {}

  size_t size() const { return array_.size(); }
  // Fails unless exactly n arguments were given.
  Status Count(size_t n) const;
  // The i-th argument, null past the end.
  const nlohmann::json& at(size_t i) const;

  Result<std::string> String(size_t i) const;
  Result<bool> Bool(size_t i) const;
  Result<std::vector<std::string>> Strings(size_t i) const;

 private:
  const nlohmann::json& array_;
};

class MethodTable {
 public:
  using Method = std::function<CallReply(const Args&)>;

  void Add(std::string name, Method method);
  // 404 for a name not in the table; 400 when `args` is not an array, or when the method
  // lets a JSON type error escape.
  CallReply Call(std::string_view name, const nlohmann::json& args) const;

 private:
  std::unordered_map<std::string, Method> methods_;
};

}  // namespace velmorin::bridge
