/*
 * Converts one run record to a compact JSON object and back. Writing appends the members straight
 * to the caller's string in a fixed order. Reading parses the text into a rapidjson document and
 * walks its members in whatever order they come, handing each to a small reader that checks the
 * type before storing. The first member that does not fit ends the read with an error, so a
 * half-filled record is never returned.
 */
#include "model/run_record.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "model/task_json.hpp"

namespace velmorin::model {
namespace {

// Starts with a comma, so it serves each member but the first; taskId is written together with the
// opening brace instead.
void member(std::string& out, std::string_view name) {
  out.push_back(',');
  out.push_back('"');
  out.append(name);
  out.append("\":");
}

void moment(std::string& out, const Moment& m) {
  out.push_back('"');
  m.appendRFC3339(out);
  out.push_back('"');
}

using Value = rapidjson::Value;

// A null counts as a missing member: it succeeds and leaves the target as it was. The other
// readers here do the same. The length is passed along so that a zero character inside the string
// does not cut it short.
bool readText(const Value& v, std::string& to) {
  if (v.IsNull()) return true;
  if (!v.IsString()) return false;
  to.assign(v.GetString(), v.GetStringLength());
  return true;
}

bool readInt(const Value& v, int64_t& to) {
  if (v.IsNull()) return true;
  // A number written with a fraction or exponent, such as 1.0, is held as a double by rapidjson
  // and so is refused.
  if (!v.IsInt64()) return false;
  to = v.GetInt64();
  return true;
}

bool readFailures(const Value& v, std::vector<RunFailure>& to) {
  if (v.IsNull()) return true;
  if (!v.IsArray()) return false;
  for (const Value& e : v.GetArray()) {
    if (!e.IsObject()) return false;
    // The entry is added before its members are read, so one without a key or error stays in the
    // list with empty text. On a failure the list keeps what was read so far, and the caller drops
    // the whole record.
    RunFailure& f = to.emplace_back();
    if (auto k = e.FindMember("key"); k != e.MemberEnd() && !readText(k->value, f.Key)) {
      return false;
    }
    if (auto m = e.FindMember("error"); m != e.MemberEnd() && !readText(m->value, f.Error)) {
      return false;
    }
  }
  return true;
}

// Returns a Status instead of a bool so that the time parser's own reason reaches the caller.
Status readMoment(const Value& v, Moment& to) {
  if (v.IsNull()) return {};
  if (!v.IsString()) return fail("a moment must be a string");
  auto m = parseRFC3339(std::string_view(v.GetString(), v.GetStringLength()));
  if (!m) return std::unexpected(m.error());
  to = *m;
  return {};
}

}  // namespace

void appendRunRecordJson(std::string& out, const RunRecord& r) {
  out.append("{\"taskId\":");
  appendJsonString(out, r.TaskID);
  member(out, "name");
  appendJsonString(out, r.Name);
  member(out, "start");
  moment(out, r.Start);
  member(out, "end");
  moment(out, r.End);
  member(out, "outcome");
  appendJsonString(out, r.Outcome.text());
  member(out, "copied");
  out.append(std::to_string(r.Copied));
  member(out, "skipped");
  out.append(std::to_string(r.Skipped));
  member(out, "failed");
  out.append(std::to_string(r.Failed));
  member(out, "verified");
  out.append(std::to_string(r.Verified));
  member(out, "bytes");
  out.append(std::to_string(r.Bytes));
  member(out, "failures");
  out.push_back('[');
  for (size_t i = 0; i < r.Failures.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append("{\"key\":");
    appendJsonString(out, r.Failures[i].Key);
    out.append(",\"error\":");
    appendJsonString(out, r.Failures[i].Error);
    out.push_back('}');
  }
  out.append("]}");
}

Result<RunRecord> runRecordFromJson(std::string_view json) {
  rapidjson::Document doc;
  // Takes the length explicitly, so the view needs no terminating zero. Empty text and anything
  // but whitespace after the object are parse errors.
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError()) return fail(rapidjson::GetParseError_En(doc.GetParseError()));
  if (!doc.IsObject()) return fail("a run record must be an object");
  RunRecord r;
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
    const std::string_view n(it->name.GetString(), it->name.GetStringLength());
    const Value& v = it->value;
    bool ok = true;
    if (n == "taskId") {
      ok = readText(v, r.TaskID);
    } else if (n == "name") {
      ok = readText(v, r.Name);
    } else if (n == "start" || n == "end") {
      if (auto s = readMoment(v, n == "start" ? r.Start : r.End); !s) {
        return std::unexpected(s.error());
      }
    } else if (n == "outcome") {
      std::string text;
      ok = readText(v, text);
      // A null outcome leaves text empty and becomes Unknown. After a wrong type this value does
      // not matter, since the check below returns an error.
      r.Outcome = OrText<RunOutcome>::fromText(text);
    } else if (n == "copied") {
      ok = readInt(v, r.Copied);
    } else if (n == "skipped") {
      ok = readInt(v, r.Skipped);
    } else if (n == "failed") {
      ok = readInt(v, r.Failed);
    } else if (n == "verified") {
      ok = readInt(v, r.Verified);
    } else if (n == "bytes") {
      ok = readInt(v, r.Bytes);
    } else if (n == "failures") {
      ok = readFailures(v, r.Failures);
    }
    // A name matched by no branch leaves ok true and is passed over.
    if (!ok) return fail("member \"" + std::string(n) + "\" has the wrong type");
  }
  return r;
}

}  // namespace velmorin::model
