#include "store/store.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "model/task_json.hpp"
#include "store/files.hpp"
#include "store/shared_mutex.hpp"
#include "store/task_file_writer.hpp"

namespace velmorin::store {
namespace {

constexpr auto kFlushPeriod = std::chrono::milliseconds(300);

}  // namespace

struct Store::Impl {
  explicit Impl(std::string file) : path(std::move(file)), tmpPath(path + ".tmp") {}

  const std::string path;
  const std::string tmpPath;

  mutable SharedMutex mu;  // guards data, dirty and writer
  model::TaskFile data{1, std::nullopt};
  bool dirty = false;
  TaskFileWriter writer;

  // The loop's own stop signal: a flag under loopMu and a plain condition variable. (A
  // stop_token would do on Linux, but with mingw's library ending its wait can hang, as the
  // loop's tests did under Wine now and then.)
  std::mutex loopMu;
  std::condition_variable loopCv;
  bool stopping = false;  // guarded by loopMu
  std::thread loop;
  bool closed = false;

  // The first task with the identifier, compared byte for byte.
  model::Task* find(std::string_view id) { return findIn(*this, id); }
  const model::Task* find(std::string_view id) const { return findIn(*this, id); }
  template <typename Self>
  static auto findIn(Self& self, std::string_view id) -> decltype(&self.data.Tasks->front()) {
    if (!self.data.Tasks) return nullptr;
    for (auto& t : *self.data.Tasks) {
      if (t.ID == id) return &t;
    }
    return nullptr;
  }

  // Reads the task file into data. A file that does not decode is moved to ".bak" and the
  // store starts empty; a read error leaves data as it was and is returned.
  Status load() {
    auto reader = openForReading(path);
    if (!reader) {
      // A FIFO, socket or device holds no tasks, and the first write's rename replaces it:
      // the store starts as without a file. Moving it aside would replace the ".bak" of a
      // file that held some.
      if (reader.error().is(errNotExist()) || reader.error().is(errNotRegular())) return {};
      return std::unexpected(reader.error());
    }
    std::optional<Error> readError;
    auto decoded = model::readTaskFile([&](char* buf, size_t cap) -> size_t {
      auto n = (*reader)->read(buf, cap);
      if (n) return *n;
      readError = n.error();
      return 0;
    });
    reader->reset();
    if (readError) return std::unexpected(*readError);
    if (!decoded) {
      (void)renameReplace(path, path + ".bak");  // the store goes on without it either way
      data = model::TaskFile{1, std::nullopt};
      return {};
    }
    if (!decoded->Tasks) decoded->Tasks.emplace();
    data = std::move(*decoded);
    return {};
  }

  // The caller holds mu exclusively. On failure dirty keeps its value, and after a failed
  // rename "tasks.json.tmp" stays behind.
  Status writeLocked() {
    const auto pieces = writer.encode(data);
    if (auto st = writeFile(tmpPath, pieces); !st) return st;
    if (auto st = renameReplace(tmpPath, path); !st) {
      return fail(Error::wrap("store: rename tmp: ", st.error()));
    }
    dirty = false;
    return {};
  }

  // Writes every kFlushPeriod while dirty; a failed write stays dirty and is tried again.
  void runLoop() {
    auto next = std::chrono::steady_clock::now() + kFlushPeriod;
    std::unique_lock lk(loopMu);
    while (!stopping) {
      loopCv.wait_until(lk, next, [this] { return stopping; });
      if (stopping) break;
      lk.unlock();
      {
        std::unique_lock w(mu);
        if (dirty) (void)writeLocked();
      }
      lk.lock();
      // Like a ticker, a tick that could not be delivered in time is dropped.
      const auto now = std::chrono::steady_clock::now();
      next += kFlushPeriod;
      if (next < now) next = now + kFlushPeriod;
    }
  }
};

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() { Close(); }

Result<std::unique_ptr<Store>> Store::New() {
  auto dir = DefaultDir();
  if (!dir) return std::unexpected(dir.error());
  return Open(*dir);
}

Result<std::unique_ptr<Store>> Store::Open(const std::string& dir) {
  if (auto st = makeDirs(dir); !st) return std::unexpected(st.error());
  auto impl = std::make_unique<Impl>(joinPath(dir, "tasks.json"));
  if (auto st = impl->load(); !st) return std::unexpected(st.error());
  Impl* p = impl.get();
  p->loop = std::thread([p] { p->runLoop(); });
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

bool Store::Update(std::string_view id, const std::function<bool(model::Task&)>& change) {
  std::unique_lock lk(impl_->mu);
  model::Task* t = impl_->find(id);
  if (t == nullptr || !change(*t)) return false;
  t->UpdatedAt = model::Moment::now();
  impl_->dirty = true;
  return true;
}

void Store::Upsert(model::Task task) {
  std::unique_lock lk(impl_->mu);
  task.UpdatedAt = model::Moment::now();
  if (model::Task* t = impl_->find(task.ID)) {
    *t = std::move(task);
  } else {
    if (!impl_->data.Tasks) impl_->data.Tasks.emplace();
    impl_->data.Tasks->push_back(std::move(task));
  }
  impl_->dirty = true;
}

bool Store::Delete(std::string_view id) {
  std::unique_lock lk(impl_->mu);
  model::Task* t = impl_->find(id);
  if (t == nullptr) return false;
  auto& tasks = *impl_->data.Tasks;
  tasks.erase(tasks.begin() + (t - tasks.data()));
  impl_->dirty = true;
  return true;
}

std::vector<model::Task> Store::List() const {
  std::shared_lock lk(impl_->mu);
  std::vector<model::Task> out;
  if (!impl_->data.Tasks) return out;
  out.reserve(impl_->data.Tasks->size());
  for (const auto& t : *impl_->data.Tasks) out.push_back(model::Clone(t));
  return out;
}

void Store::ForEach(const std::function<void(const model::Task&)>& read) const {
  std::shared_lock lk(impl_->mu);
  if (!impl_->data.Tasks) return;
  for (const auto& t : *impl_->data.Tasks) read(t);
}

std::optional<model::Task> Store::Get(std::string_view id) const {
  std::shared_lock lk(impl_->mu);
  const model::Task* t = impl_->find(id);
  if (t == nullptr) return std::nullopt;
  return model::Clone(*t);
}

Status Store::Flush() {
  std::unique_lock lk(impl_->mu);
  return impl_->writeLocked();
}

void Store::Close() {
  if (impl_->closed) return;
  impl_->closed = true;
  {
    std::lock_guard lk(impl_->loopMu);
    impl_->stopping = true;
  }
  impl_->loopCv.notify_all();
  if (impl_->loop.joinable()) impl_->loop.join();
  (void)Flush();
}

const std::string& Store::path() const { return impl_->path; }

}  // namespace velmorin::store
