#include "settings/settings.hpp"

#include <mutex>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "store/store.hpp"

namespace velmorin::settings {

std::string encode(const Settings& s) {
  std::string out = "{\n  \"autoStart\": ";
  out += s.AutoStart ? "true" : "false";
  out += ",\n  \"autoRunPlans\": ";
  out += s.AutoRunPlans ? "true" : "false";
  // Written only when on: off, the file stays the one that programs without the notice
  // write and read.
  if (s.NotifyOnFinish) out += ",\n  \"notifyOnFinish\": true";
  out += "\n}";
  return out;
}

Settings decodeOver(Settings base, std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return base;
  if (auto it = json.find("autoStart"); it != json.end() && it->is_boolean()) {
    base.AutoStart = it->get<bool>();
  }
  if (auto it = json.find("autoRunPlans"); it != json.end() && it->is_boolean()) {
    base.AutoRunPlans = it->get<bool>();
  }
  if (auto it = json.find("notifyOnFinish"); it != json.end() && it->is_boolean()) {
    base.NotifyOnFinish = it->get<bool>();
  }
  return base;
}

Result<std::unique_ptr<Store>> Store::New() {
  auto dir = store::DefaultDir();
  if (!dir) return std::unexpected(dir.error());
  return Open(*dir);
}

Result<std::unique_ptr<Store>> Store::Open(const std::string& dir) {
  if (auto st = base::makeDirs(dir); !st) return std::unexpected(st.error());
  std::unique_ptr<Store> s(new Store(base::joinPath(dir, "settings.json")));
  auto text = base::readWholeFile(s->path_);
  if (text) {
    s->data_ = decodeOver(s->data_, *text);  // a broken file is left for the next Set
  } else if (text.error().is(base::errNotExist())) {
    (void)s->save();  // without a file the defaults hold all the same
  }
  // Any other read error, a FIFO or other non-regular file too: the defaults hold and the
  // file is left alone.
  return s;
}

Settings Store::Get() const {
  std::shared_lock lk(mu_);
  return data_;
}

Status Store::Set(const Settings& s) {
  std::unique_lock lk(mu_);
  data_ = s;
  return save();
}

Status Store::save() {
  const std::string text = encode(data_);
  const std::string_view pieces[] = {text};
  return base::replaceFile(path_, pieces, {.keepTemporary = true});
}

}  // namespace velmorin::settings
