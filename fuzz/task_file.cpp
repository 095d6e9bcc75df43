// The task file as the store loads it: read in pieces of any size, and when it decodes,
// encoding it again (with the store's own writer) and decoding that must give the same
// tasks, and the store's writer must give the model's bytes exactly.
#include <cstring>

#include "fuzz_input.hpp"
#include "model/task_json.hpp"
#include "store/task_file_writer.hpp"

using namespace velmorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t piece = 1 + in.byte() % 64;
  std::string_view text = in.rest();
  auto file = model::readTaskFile([&](char* buf, size_t cap) -> size_t {
    const size_t n = std::min({cap, piece, text.size()});
    std::memcpy(buf, text.data(), n);
    text.remove_prefix(n);
    return n;
  });
  if (!file) return 0;

  std::string model;
  model::appendTaskFile(model, *file);
  store::TaskFileWriter writer;
  std::string stored;
  for (auto p : writer.encode(*file)) stored += p;
  FUZZ_CHECK(stored == model);

  auto again = model::taskFileFromJson(model);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->Version == file->Version);
  FUZZ_CHECK(again->Tasks == file->Tasks);
  return 0;
}
