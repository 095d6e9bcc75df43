#pragma once
// Encodes the task file as pieces for one gathered write, byte for byte what
// model::appendTaskFile gives. The encoded elements of each DoneKeys and SkippedKeys list are
// kept between encodings, keyed by the list's lineage (model::KeyList): a list that has only
// grown since the previous encoding costs only its new keys; any other list is encoded anew.
// Given each task's revision (a number its owner changes whenever the task may have
// changed), the whole text of a task with short key lists is kept too, so that a store of
// many finished tasks costs little more than its bytes at each write. Lists and tasks absent
// from an encoding are forgotten at its end. Not thread-safe: the store calls it under its
// write lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/task_json.hpp"
#include "store/pages.hpp"

namespace velmorin::store {

class TaskFileWriter final : private model::KeyListWriter {
 public:
  // The file's bytes in order; valid until the next call. `revisions` holds one number per
  // task, in order, or is empty: then no task's text is kept.
  std::span<const std::string_view> encode(const model::TaskFile& file,
                                           std::span<const uint64_t> revisions = {});

  // Bytes held for lists between encodings (for tests and measurements).
  size_t cachedBytes() const;

 private:
  // Fixed-size pieces of memory, so that growing a cached list never moves what it holds.
  // Full-size blocks take pages of their own (few, large, long-lived: kept out of the
  // heap); the small first blocks of short lists come from the heap.
  struct Block {
    Pages pages;
    std::unique_ptr<char[]> heap;
    size_t size = 0;
    size_t cap = 0;
    char* data() const { return pages ? pages.get() : heap.get(); }
  };
  struct Cached {
    size_t count = 0;  // keys encoded
    int level = -1;    // nesting level the elements were encoded at
    uint64_t usedIn = 0;
    size_t total = 0;  // bytes in blocks
    std::vector<Block> blocks;
  };
  struct TaskText {
    std::string text;
    int level = -1;
    uint64_t usedIn = 0;
  };
  struct Splice {
    size_t offset;       // where in buf_ the cached elements or text go
    const Cached* list;  // the elements of a list, or null for `text`
    std::string_view text;
  };

  void write(std::string& out, const std::optional<model::KeyList>& keys, int level) override;
  void writeTask(std::string& out, const model::Task& t, int level) override;
  void extend(Cached& c, const model::KeyList& keys);
  static void addBlock(Cached& c, size_t need);
  static void appendBytes(Cached& c, std::string_view data);

  std::unordered_map<uint64_t, Cached> cache_;
  std::unordered_map<uint64_t, TaskText> tasks_;  // by revision
  std::span<const uint64_t> revisions_;
  size_t nextTask_ = 0;
  std::string buf_;      // everything but the cached elements
  std::string scratch_;  // a key too long for one block, on its way into a cache
  std::vector<Splice> splices_;
  std::vector<std::string_view> pieces_;
  uint64_t encoding_ = 0;
};

}  // namespace velmorin::store
