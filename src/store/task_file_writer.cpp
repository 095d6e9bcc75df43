#include "store/task_file_writer.hpp"

#include <algorithm>
#include <cstring>

namespace velmorin::store {
namespace {

constexpr size_t kMinBlock = 1024;
constexpr size_t kMaxBlock = 256 * 1024;

}  // namespace

std::span<const std::string_view> TaskFileWriter::encode(const model::TaskFile& file) {
  ++encoding_;
  buf_.clear();
  splices_.clear();
  pieces_.clear();
  model::appendTaskFile(buf_, file, *this);

  size_t from = 0;
  for (const Splice& s : splices_) {
    pieces_.emplace_back(buf_.data() + from, s.offset - from);
    from = s.offset;
    size_t left = s.list->total - 1;  // the last element's "," is not written
    for (const Block& b : s.list->blocks) {
      const size_t n = std::min(left, b.size);
      pieces_.emplace_back(b.data(), n);
      left -= n;
    }
  }
  pieces_.emplace_back(buf_.data() + from, buf_.size() - from);

  std::erase_if(cache_, [this](const auto& entry) { return entry.second.usedIn != encoding_; });
  return pieces_;
}

size_t TaskFileWriter::cachedBytes() const {
  size_t n = 0;
  for (const auto& [lineage, c] : cache_) {
    for (const Block& b : c.blocks) n += b.cap;
  }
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
  splices_.push_back({out.size(), &c});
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
