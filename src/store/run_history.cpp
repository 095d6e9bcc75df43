#include "store/run_history.hpp"

#include <algorithm>
#include <chrono>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "model/task_json.hpp"

namespace velmorin::store {
namespace {

// A disk that refused a line (a full one, say) is asked again this much later.
constexpr std::chrono::seconds kRetry{1};

// The complete lines of `text`, each without its newline; a last piece without one is a
// line torn by a crash and left out.
std::vector<std::string_view> completeLines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Hands the non-empty lines of `text` to `take`, the last first, as long as it asks for
// more (returns true); a last piece without a newline is a line too. Whether it still does.
template <typename Take>
bool eachLineFromTheEnd(std::string_view text, const Take& take) {
  size_t end = text.size();
  while (end > 0) {
    const size_t newline = text.rfind('\n', end - 1);
    const size_t start = newline == std::string_view::npos ? 0 : newline + 1;
    if (end > start && !take(text.substr(start, end - start))) return false;
    if (newline == std::string_view::npos) break;
    end = newline;
  }
  return true;
}

// The same over a file, read in blocks of `block` bytes from its end towards its start, so
// that finding the last lines reads little more than them. A failed read ends it early.
template <typename Take>
void eachFileLineFromTheEnd(base::FileReader& file, size_t block, const Take& take) {
  auto size = file.size();
  if (!size) return;
  block = std::max<size_t>(block, 1);
  uint64_t at = *size;
  // The file from `at` on up to the first line not handed out yet; its head may be the end
  // of a line that begins in a block further back.
  std::string open;
  std::string chunk;
  while (at > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block, at));
    at -= n;
    chunk.resize(n);
    for (size_t got = 0; got < n;) {
      auto r = file.readAt(chunk.data() + got, n - got, at + got);
      if (!r || *r == 0) return;  // shorter than it was: the file changed under the read
      got += *r;
    }
    chunk += open;
    open.swap(chunk);
    const size_t first = open.find('\n');
    if (first == std::string::npos) continue;
    if (!eachLineFromTheEnd(std::string_view(open).substr(first + 1), take)) return;
    open.resize(first);
  }
  eachLineFromTheEnd(open, take);
}

}  // namespace

RunHistory::RunHistory(const std::string& dir, HistoryOptions options)
    : path_(base::joinPath(dir, HistoryFileName)), options_(options) {
  writer_ = std::thread([this] { loop(); });
}

RunHistory::~RunHistory() { Close(); }

void RunHistory::Append(const model::RunRecord& record) {
  std::string line;
  model::appendRunRecordJson(line, record);
  line.push_back('\n');
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    queue_.push_back(std::move(line));
  }
  cv_.notify_one();
}

void RunHistory::Close() {
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    closed_ = true;
    stopping_ = true;
  }
  cv_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void RunHistory::loop() {
  std::unique_lock lock(mu_);
  bool retry = false;
  for (;;) {
    if (!retry) cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    const bool last = stopping_;
    lock.unlock();
    bool failed = false;
    {
      std::lock_guard file(fileMu_);
      std::string batch = std::move(unwritten_);
      unwritten_.clear();
      {
        std::lock_guard queue(mu_);
        for (const std::string& line : queue_) batch += line;
        queue_.clear();
      }
      if (!batch.empty()) failed = !write(batch);
    }
    lock.lock();
    if (last) return;
    retry = failed;
    if (failed) cv_.wait_for(lock, kRetry, [this] { return stopping_; });
  }
}

Status RunHistory::count() {
  auto text = base::readWholeFile(path_);
  if (!text) {
    if (!text.error().is(base::errNotExist())) return std::unexpected(text.error());
    text = std::string();
  }
  lines_ = static_cast<size_t>(std::count(text->begin(), text->end(), '\n'));
  torn_ = !text->empty() && text->back() != '\n';
  counted_ = true;
  return {};
}

Status RunHistory::write(std::string& lines) {
  if (!counted_) {
    if (auto s = count(); !s) {
      unwritten_ = std::move(lines);
      return s;
    }
  }
  // The torn end of a line cut off by a crash gets a newline of its own first, so the line
  // written after it stays whole.
  if (torn_) lines.insert(lines.begin(), '\n');
  if (auto s = base::appendFile(path_, lines); !s) {
    if (torn_) lines.erase(lines.begin());
    unwritten_ = std::move(lines);
    counted_ = false;  // part of it may have reached the file
    return s;
  }
  torn_ = false;
  lines_ += static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
  // A failed rewrite leaves the file as it was; the next append tries again.
  if (lines_ > options_.rewriteAbove) (void)rewrite();
  return {};
}

Status RunHistory::rewrite() {
  auto text = base::readWholeFile(path_);
  if (!text) return std::unexpected(text.error());
  std::vector<std::string_view> lines = completeLines(*text);
  std::erase_if(lines, [](std::string_view l) { return !model::runRecordFromJson(l); });
  if (lines.size() > options_.keep) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(options_.keep));
  }
  std::vector<std::string_view> pieces;
  pieces.reserve(lines.size() * 2);
  for (std::string_view l : lines) {
    pieces.push_back(l);
    pieces.push_back("\n");
  }
  if (auto s = base::replaceFile(path_, pieces); !s) return s;
  lines_ = lines.size();
  torn_ = false;
  return {};
}

std::vector<model::RunRecord> RunHistory::collect(std::string_view taskId, size_t limit,
                                                  const model::Moment* start) const {
  std::vector<model::RunRecord> out;
  if (limit == 0) return out;
  // Every line of the task starts so, as appendRunRecordJson writes it: the others are
  // passed over without being read.
  std::string prefix = "{\"taskId\":";
  model::appendJsonString(prefix, taskId);
  prefix.push_back(',');
  const auto take = [&](std::string_view line) {
    if (!line.starts_with(prefix)) return true;
    auto r = model::runRecordFromJson(line);
    if (!r || r->TaskID != taskId) return true;
    if (start != nullptr && !(r->Start == *start)) return true;
    out.push_back(std::move(*r));
    return out.size() < limit;
  };

  // Held while the file is read, so no line moves from the queue to the file meanwhile and
  // the file neither grows nor is rewritten under the read.
  std::lock_guard file(fileMu_);
  std::string pending = unwritten_;
  {
    std::lock_guard queue(mu_);
    for (const std::string& line : queue_) pending += line;
  }
  // The lines not in the file yet are the newest.
  if (!eachLineFromTheEnd(pending, take)) return out;
  if (auto reader = base::openForReading(path_)) {
    eachFileLineFromTheEnd(**reader, options_.readBlock, take);
  }
  return out;
}

std::vector<model::RunRecord> RunHistory::List(std::string_view taskId, size_t limit) const {
  return collect(taskId, limit, nullptr);
}

std::optional<model::RunRecord> RunHistory::Find(std::string_view taskId,
                                                 const model::Moment& start) const {
  auto found = collect(taskId, 1, &start);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

}  // namespace velmorin::store
