#pragma once
// Methods for the bridge tests, one for each kind of answer a call can get.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/call_target.hpp"
#include "bridge/method_table.hpp"

namespace velmorin::bridge::testing {

inline constexpr std::string_view kRejection = "非法比较模式: bogus";

inline MethodTable fakeMethods() {
  MethodTable methods;
  methods.Add("Echo", [](const Args& a) { return CallReply::Ok(a.at(0)); });
  methods.Add("Nothing", [](const Args&) { return CallReply::Ok(); });
  methods.Add("Reject", [](const Args&) { return CallReply::Reject(std::string(kRejection)); });
  methods.Add("RejectEntry", [](const Args&) {
    return CallReply::Reject(
        Error(std::string(kRejection)).concerning({"badOptions", "targetDir", 2}));
  });
  methods.Add("Greet", [](const Args& a) {
    if (auto n = a.Count(2); !n) return CallReply::BadArguments(n.error().message());
    auto name = a.String(0);
    if (!name) return CallReply::BadArguments(name.error().message());
    auto loud = a.Bool(1);
    if (!loud) return CallReply::BadArguments(loud.error().message());
    return CallReply::Ok((*loud ? "HELLO " : "hello ") + *name);
  });
  methods.Add("Record", [](const Args& a) {
    // A record decoded with the JSON library's own accessors: a wrong type throws.
    return CallReply::Ok(a.at(0).at("count").get<int>() + 1);
  });
  methods.Add("Sleep", [](const Args& a) {
    // A slow method: holds its worker for the given milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(a.at(0).get<int>()));
    return CallReply::Ok();
  });
  return methods;
}

class FakeTarget final : public CallTarget {
 public:
  CallReply Call(std::string_view method, const nlohmann::json& args) override {
    return methods_.Call(method, args);
  }

 private:
  MethodTable methods_ = fakeMethods();
};

}  // namespace velmorin::bridge::testing
