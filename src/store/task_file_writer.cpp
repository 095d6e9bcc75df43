/*
 * Builds the task file's bytes as a list of views instead of one string. While the model's encoder
 * fills buf_, its calls back into write and writeTask leave out cached bytes and record a splice
 * where they belong. encode then walks the splices in order, cutting buf_ at each offset and
 * slotting in list blocks or task text. The views point into buf_ and both caches, so nothing may
 * be encoded again until the caller is done with them.
 */
#include "store/task_file_writer.hpp"

#include <algorithm>
#include <cstring>

namespace velmorin::store {
namespace {

constexpr size_t kMinBlock = 1024;
constexpr size_t kMaxBlock = 256 * 1024;
// A task whose key lists are longer is not kept whole: its lists are kept on their own, and
// a task that long is usually a running one, changed before every write.
constexpr size_t kMaxKeptKeys = 64;

bool keptWhole(const model::Task& t) {
  return (!t.DoneKeys || t.DoneKeys->size() <= kMaxKeptKeys) &&
         (!t.SkippedKeys || t.SkippedKeys->size() <= kMaxKeptKeys);
}

}  // namespace

std::span<const std::string_view> TaskFileWriter::encode(const model::TaskFile& file,
                                                         std::span<const uint64_t> revisions) {
  ++encoding_;
  buf_.clear();
  splices_.clear();
  pieces_.clear();
  const size_t count = file.Tasks ? file.Tasks->size() : 0;
  // A count that does not match the tasks drops the revisions altogether, since pairing a task
  // with another's number could bring back the wrong text.
  revisions_ = revisions.size() == count ? revisions : std::span<const uint64_t>{};
  nextTask_ = 0;
  model::appendTaskFile(buf_, file, *this);

  // Views of buf_ are taken only now that it has stopped growing; earlier ones would dangle when
  // it reallocates.
  size_t from = 0;
  for (const Splice& s : splices_) {
    pieces_.emplace_back(buf_.data() + from, s.offset - from);
    from = s.offset;
    if (s.list == nullptr) {
      pieces_.push_back(s.text);
      continue;
    }
    // With blocks of 1000 and 600 bytes, total is 1600 and left starts at 1599, so the pieces are
    // 1000 and 599 bytes. The cached "," stays, because a later append needs it.
    size_t left = s.list->total - 1;  // the last element's "," is not written
    for (const Block& b : s.list->blocks) {
      const size_t n = std::min(left, b.size);
      pieces_.emplace_back(b.data(), n);
      left -= n;
    }
  }
  pieces_.emplace_back(buf_.data() + from, buf_.size() - from);

  std::erase_if(cache_, [this](const auto& entry) { return entry.second.usedIn != encoding_; });
  std::erase_if(tasks_, [this](const auto& entry) { return entry.second.usedIn != encoding_; });
  revisions_ = {};
  return pieces_;
}

void TaskFileWriter::writeTask(std::string& out, const model::Task& t, int level) {
  const size_t i = nextTask_++;
  if (i >= revisions_.size() || !keptWhole(t)) {
    model::KeyListWriter::writeTask(out, t, level);
    return;
  }
  // A changed task arrives with a new revision and so gets a new entry, whose level of -1 forces
  // an encoding. The old entry goes unstamped and is erased at the end of encode.
  TaskText& kept = tasks_[revisions_[i]];
  if (kept.level != level) {
    kept.text.clear();
    model::appendTaskJson(kept.text, t, level);
    kept.text.shrink_to_fit();
    kept.level = level;
  }
  kept.usedIn = encoding_;
  splices_.push_back({out.size(), nullptr, kept.text});
}

size_t TaskFileWriter::cachedBytes() const {
  size_t n = 0;
  for (const auto& [lineage, c] : cache_) {
    for (const Block& b : c.blocks) n += b.cap;
  }
  for (const auto& [revision, kept] : tasks_) n += kept.text.capacity();
  return n;
}

void TaskFileWriter::write(std::string& out, const std::optional<model::KeyList>& keys, int level) {
  if (model::appendNullOrEmpty(out, keys, "[]")) return;
  Cached& c = cache_[keys->lineage()];
  // A lineage never shrinks and the layout never moves a list; this only guards the cache.
  if (c.level != level + 1 || c.count > keys->size()) {
    c = Cached{};
    c.level = level + 1;
  }
  if (c.count < keys->size()) extend(c, *keys);
  c.usedIn = encoding_;
  out.push_back('[');
  // The splice sits between the brackets. The pointer to c stays good while more lists are added,
  // because unordered_map never moves its elements on a rehash.
  splices_.push_back({out.size(), &c, {}});
  out.push_back('\n');
  out.append(static_cast<size_t>(level) * 2, ' ');
  out.push_back(']');
}

void TaskFileWriter::extend(Cached& c, const model::KeyList& keys) {
  for (; c.count < keys.size(); ++c.count) {
    const std::string_view key = keys[c.count];
    const size_t bound = model::keyElementBound(key.size(), c.level);
    if (bound > kMaxBlock) {  // a key too long for any block goes in pieces
      scratch_.clear();
      model::appendKeyElements(scratch_, keys, c.count, c.level, c.count + 1);
      appendBytes(c, scratch_);
      continue;
    }
    // Room is checked against the upper bound, not the real length, because writeKeyElement writes
    // straight into the block. The unused tail of the previous block is left behind.
    if (c.blocks.empty() || c.blocks.back().cap - c.blocks.back().size < bound) addBlock(c, bound);
    Block& b = c.blocks.back();
    char* at = b.data() + b.size;
    const size_t n = static_cast<size_t>(model::writeKeyElement(at, key, c.level) - at);
    b.size += n;
    c.total += n;
  }
  scratch_.shrink_to_fit();
}

void TaskFileWriter::addBlock(Cached& c, size_t need) {
  // Blocks double with the list up to kMaxBlock: little waste for short lists, few pieces
  // for long ones.
  const size_t cap = std::clamp(std::max(c.total, need), kMinBlock, kMaxBlock);
  Block b;
  if (cap == kMaxBlock) {
    b.pages = allocatePages(cap);
  } else {
    b.heap = std::make_unique_for_overwrite<char[]>(cap);
  }
  b.cap = cap;
  c.blocks.push_back(std::move(b));
}

void TaskFileWriter::appendBytes(Cached& c, std::string_view data) {
  while (!data.empty()) {
    // Unlike extend, this fills a block to its last byte and lets one key run across several.
    if (c.blocks.empty() || c.blocks.back().size == c.blocks.back().cap) {
      addBlock(c, data.size());
    }
    Block& b = c.blocks.back();
    const size_t n = std::min(data.size(), b.cap - b.size);
    std::memcpy(b.data() + b.size, data.data(), n);
    b.size += n;
    c.total += n;
    data.remove_prefix(n);
  }
}

}  // namespace velmorin::store
