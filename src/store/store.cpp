#include "store/store.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/shared_mutex.hpp"
#include "model/task_json.hpp"
#include "store/flush_pacing.hpp"
#include "store/set_aside.hpp"
#include "store/task_file_writer.hpp"

namespace velmorin::store {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kFileName = "tasks.json";

}  // namespace

struct Store::Impl {
  Impl(std::string folder, StoreOptions opts)
      : dir(std::move(folder)),
        path(base::joinPath(dir, kFileName)),
        replaceOptions{"store: rename tmp: rename " + base::temporaryOf(path) + " " + path, true},
        options(std::move(opts)) {}

  const std::string dir;
  const std::string path;
  const base::ReplaceOptions replaceOptions;
  const StoreOptions options;
  std::string setAsideName;  // set by load, before the store is shared

  mutable base::SharedMutex mu;  // guards data, dirty, writer and the last write's times
  model::TaskFile data{1, std::nullopt};
  // One number per task, in store order, made anew whenever the task may have changed: the
  // writer keeps each task's text under it.
  std::vector<uint64_t> revisions;
  uint64_t lastRevision = 0;
  bool dirty = false;
  TaskFileWriter writer;
  bool wrote = false;  // whether lastWriteEnded and lastWriteTook tell of a write
  Clock::time_point lastWriteEnded;
  Clock::duration lastWriteTook{};

  // The loop's own stop signal: a flag under loopMu and a plain condition variable. (A
  // stop_token would do on Linux, but with mingw's library ending its wait can hang, as the
  // loop's tests did under Wine now and then.)
  std::mutex loopMu;
  std::condition_variable loopCv;
  bool stopping = false;  // guarded by loopMu
  std::thread loop;
  bool closed = false;

  // Where in data.Tasks the first task with each identifier is, so that a run's Update
  // costs the same beside a hundred thousand tasks as beside none. Guarded by mu; made
  // anew when positions move (a deletion) or an identifier changed under Update.
  struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, size_t, IdHash, std::equal_to<>> positions;

  // The task at `t` may have changed.
  void touch(const model::Task* t) {
    revisions[static_cast<size_t>(t - data.Tasks->data())] = ++lastRevision;
  }

  void reindex() {
    positions.clear();
    if (!data.Tasks) return;
    positions.reserve(data.Tasks->size());
    for (size_t i = 0; i < data.Tasks->size(); ++i) positions.try_emplace((*data.Tasks)[i].ID, i);
  }

  // The first task with the identifier, compared byte for byte.
  model::Task* find(std::string_view id) {
    return const_cast<model::Task*>(std::as_const(*this).find(id));
  }
  const model::Task* find(std::string_view id) const {
    const auto it = positions.find(id);
    return it == positions.end() ? nullptr : &(*data.Tasks)[it->second];
  }

  // Reads the task file into data. A file that does not decode is set aside and the store
  // starts empty; a read error, or a set-aside that fails, leaves data as it was and is
  // returned.
  Status load() {
    auto reader = base::openForReading(path);
    if (!reader) {
      // A FIFO, socket or device holds no tasks, and the first write's rename replaces it:
      // the store starts as without a file. Setting it aside would only crowd out the
      // set-aside files that held some.
      if (reader.error().is(base::errNotExist()) || reader.error().is(base::errNotRegular()))
        return {};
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
      auto given = setAside(dir, kFileName);
      if (!given) return fail(Error::wrap("store: set aside: ", given.error()));
      setAsideName = std::move(*given);
      data = model::TaskFile{1, std::nullopt};
      return {};
    }
    if (!decoded->Tasks) decoded->Tasks.emplace();
    data = std::move(*decoded);
    revisions.resize(data.Tasks->size());
    for (auto& r : revisions) r = ++lastRevision;
    reindex();
    return {};
  }

  // The caller holds mu exclusively. On failure dirty keeps its value, and after a failed
  // rename "tasks.json.tmp" stays behind. Every write, failed or not, is timed for the
  // loop's spacing.
  Status writeLocked() {
    const auto began = Clock::now();
    Status st = encodeAndWriteLocked();
    lastWriteEnded = Clock::now();
    lastWriteTook = lastWriteEnded - began;
    wrote = true;
    return st;
  }

  Status encodeAndWriteLocked() {
    if (options.beforeWrite) options.beforeWrite();
    const auto pieces = writer.encode(data, revisions);
    if (auto st = base::replaceFile(path, pieces, replaceOptions); !st) return st;
    dirty = false;
    return {};
  }

  // The earliest moment the loop may write again; the caller holds mu.
  Clock::time_point nextWriteLocked() const {
    return wrote ? lastWriteEnded + flushGap(lastWriteTook) : Clock::time_point::min();
  }

  // One turn of the loop: writes when dirty and the last write (the loop's or Flush's) is
  // far enough behind. Returns when to look again.
  Clock::time_point tick() {
    std::unique_lock w(mu);
    const auto now = Clock::now();
    if (const auto next = nextWriteLocked(); now < next) return next;
    if (!dirty) return now + kFlushPeriod;
    (void)writeLocked();  // a failed write stays dirty and is tried again
    return nextWriteLocked();
  }

  void runLoop() {
    auto due = Clock::now() + kFlushPeriod;
    std::unique_lock lk(loopMu);
    while (!stopping) {
      loopCv.wait_until(lk, due, [this] { return stopping; });
      if (stopping) break;
      lk.unlock();
      due = tick();
      lk.lock();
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

Result<std::unique_ptr<Store>> Store::Open(const std::string& dir, StoreOptions options) {
  if (auto st = base::makeDirs(dir); !st) return std::unexpected(st.error());
  // The task file tells which folders the user copies, and from where: no one else's to
  // read. A file system without permission bits (FAT) refuses, and the store works on.
  (void)base::makePrivate(dir);
  auto impl = std::make_unique<Impl>(dir, std::move(options));
  if (auto st = impl->load(); !st) return std::unexpected(st.error());
  Impl* p = impl.get();
  p->loop = std::thread([p] { p->runLoop(); });
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

bool Store::Update(std::string_view id, const std::function<bool(model::Task&)>& change) {
  std::unique_lock lk(impl_->mu);
  model::Task* t = impl_->find(id);
  if (t == nullptr) return false;
  impl_->touch(t);  // what change does is kept even when it answers false
  const bool changed = change(*t);
  if (t->ID != id) impl_->reindex();  // no change function does so; the index stays true
  if (!changed) return false;
  t->UpdatedAt = model::Moment::now();
  impl_->dirty = true;
  return true;
}

void Store::Upsert(model::Task task) {
  std::unique_lock lk(impl_->mu);
  task.UpdatedAt = model::Moment::now();
  if (model::Task* t = impl_->find(task.ID)) {
    *t = std::move(task);
    impl_->touch(t);
  } else {
    if (!impl_->data.Tasks) impl_->data.Tasks.emplace();
    impl_->positions.try_emplace(task.ID, impl_->data.Tasks->size());
    impl_->data.Tasks->push_back(std::move(task));
    impl_->revisions.push_back(++impl_->lastRevision);
  }
  impl_->dirty = true;
}

bool Store::Delete(std::string_view id) {
  std::unique_lock lk(impl_->mu);
  model::Task* t = impl_->find(id);
  if (t == nullptr) return false;
  auto& tasks = *impl_->data.Tasks;
  const auto at = t - tasks.data();
  tasks.erase(tasks.begin() + at);
  impl_->revisions.erase(impl_->revisions.begin() + at);
  impl_->reindex();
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

const std::string& Store::dir() const { return impl_->dir; }

const std::string& Store::setAsideName() const { return impl_->setAsideName; }

}  // namespace velmorin::store
