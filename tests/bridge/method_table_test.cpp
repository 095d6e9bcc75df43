// Reading positional arguments as the page's JSON values.
#include <gtest/gtest.h>

#include "bridge/method_table.hpp"

namespace velmorin::bridge {
namespace {

using nlohmann::json;

// A null reads as the zero value of the type asked for: "", false or an empty list, and "" for a
// null inside a list. An index past the end reads as null.
TEST(Args, ReadsTypesAndZeroValues) {
  json a = json::array({"x", true, json::array({"p", nullptr}), nullptr});
  Args args(a);
  EXPECT_EQ(args.String(0).value(), "x");
  EXPECT_TRUE(args.Bool(1).value());
  EXPECT_EQ(args.Strings(2).value(), (std::vector<std::string>{"p", ""}));
  EXPECT_EQ(args.String(3).value(), "");
  EXPECT_FALSE(args.Bool(3).value());
  EXPECT_TRUE(args.Strings(3).value().empty());
  EXPECT_TRUE(args.at(9).is_null());
}

// Indexes count from 0 but the messages count from 1, so String(0) complains about argument 1.
// Count(3) lies past the end and still succeeds, as a left-out argument is no error.
TEST(Args, WrongTypesAreErrorsNamingTheArgument) {
  json a = json::array({1, "no", json::array({1})});
  Args args(a);
  EXPECT_EQ(args.String(0).error().message(), "argument 1: want string, got number");
  EXPECT_EQ(args.Bool(1).error().message(), "argument 2: want boolean, got string");
  EXPECT_FALSE(args.Strings(2).has_value());
  EXPECT_FALSE(args.Count(2).has_value());
  EXPECT_TRUE(args.Count(3).has_value());
}

TEST(MethodTable, AnswersByKind) {
  MethodTable t;
  t.Add("Ok", [](const Args&) { return CallReply::Ok(json{{"a", 1}}); });
  t.Add("Encoded", [](const Args&) { return CallReply::OkEncoded("[1,2]"); });
  t.Add("Throws", [](const Args& a) { return CallReply::Ok(a.at(0).get<int>()); });
  EXPECT_EQ(t.Call("Ok", json::array()).text, R"({"a":1})");
  EXPECT_EQ(t.Call("Encoded", json::array()).text, "[1,2]");
  EXPECT_EQ(t.Call("Missing", json::array()).kind, CallReply::Kind::UnknownMethod);
  EXPECT_EQ(t.Call("Ok", json::object()).kind, CallReply::Kind::BadArguments);
  // get<int>() on a string throws inside the handler; Call must turn that into a reply instead of
  // letting it escape.
  EXPECT_EQ(t.Call("Throws", json::array({"x"})).kind, CallReply::Kind::BadArguments);
}

TEST(CallReply, InvalidUtf8IsReplacedNotFatal) {
  // The literal is split because "\xffb" would be read as one longer hex escape. The lone byte FF
  // must come out as EF BF BD, which is U+FFFD.
  auto r =
      CallReply::Ok(json(std::string("a\xff"
                                     "b")));
  EXPECT_EQ(r.text,
            "\"a\xef\xbf\xbd"
            "b\"");
}

}  // namespace
}  // namespace velmorin::bridge
