// The body of one run and the mirroring of its progress into the task store.
#include "copier/control.hpp"
#include "copier/events.hpp"
#include "scheduler/run_state.hpp"
#include "scheduler/scheduler.hpp"
#include "scheduler/texts.hpp"

namespace velmorin::scheduler {

namespace {

// The task's status after the run, and the run's end as the history tells it.
struct Outcome {
  model::TaskStatus status;
  model::RunOutcome told;
  std::string error;
};

Outcome outcomeOf(const Status& result) {
  using model::RunOutcome;
  using model::TaskStatus;
  if (result) return {TaskStatus::Done, RunOutcome::Done, {}};
  const Error& err = result.error();
  if (err.is(copier::errPaused())) return {TaskStatus::Paused, RunOutcome::Paused, {}};
  if (err.is(copier::Canceled())) return {TaskStatus::Interrupted, RunOutcome::Interrupted, {}};
  return {TaskStatus::Failed, RunOutcome::Failed, err.message()};
}

}  // namespace

void Scheduler::persist(Run& r) {
  if (r.gone) return;
  const bool found = deps_.store->Update(r.id, [&r](model::Task& stored) {
    r.mirror.Apply(r.task, stored);
    stored.Run = r.task.Run;
    r.storedShutdownAfter = stored.ShutdownAfter;
    if (r.final) r.storedName = stored.Name;
    return true;
  });
  if (!found) {
    // Deleted during the run: it is not brought back, and nothing more is mirrored.
    r.gone = true;
    r.storedShutdownAfter = false;
    r.mirror.Forget();
  }
}

model::RunRecord Scheduler::endRecord(Run& r, model::RunOutcome outcome) {
  model::RunRecord rec;
  rec.TaskID = r.id;
  rec.Name = r.task.Name;
  rec.End = now();
  rec.Outcome = outcome;
  if (r.task.Run) {
    const model::RunTally& t = *r.task.Run;
    rec.Start = t.Start;
    rec.Copied = t.Copied;
    rec.Skipped = t.Skipped;
    rec.Failed = t.Failed;
    rec.Verified = t.Verified;
    rec.Bytes = t.Bytes;
  } else {
    rec.Start = rec.End;
  }
  rec.Failures = std::move(r.failures);
  r.task.Run.reset();
  return rec;
}

void Scheduler::record(const model::RunRecord& rec) {
  if (deps_.recordRun) deps_.recordRun(rec);
}

bool Scheduler::claimFolders(Run& r) {
  // A cancelled run writes nothing: the engine stops at its first check.
  if (r.ctx.Cancelled()) return true;
  std::lock_guard lock(writingMu_);
  for (const auto& [number, folders] : writing_) {
    if (overlap(r.writes, *folders)) return false;
  }
  writing_.emplace(r.number, &r.writes);
  return true;
}

void Scheduler::releaseFolders(const Run& r) {
  std::lock_guard lock(writingMu_);
  writing_.erase(r.number);
}

void Scheduler::run(std::shared_ptr<Run> rp) {
  Run& r = *rp;
  // A run whose folders overlap those of a run holding a slot waits, and keeps the runs
  // behind it waiting, until that run ends. Otherwise the wait does not watch the run
  // context: a run cancelled while it waits still takes its turn for a slot (no longer
  // waiting for overlapping runs), and the engine then stops at its first check.
  r.writes = writtenFolders(r.task);
  sem_.Wait(r.ticket, [this, &r] { return claimFolders(r); });
  notifyBusy();

  const copier::EmitFunc onProgress = [this, &r](copier::ProgressPayload p) {
    r.task.Stats = {p.FilesDone, p.FilesTotal, p.BytesDone, p.BytesTotal};
    persist(r);
    if (deps_.emit) deps_.emit(EventTaskProgress, &p);
  };
  const copier::FileDoneFunc onFileDone = [this, &r] { persist(r); };
  const copier::FileFunc onFile = [this, &r](const copier::FileEvent& e) {
    const std::string_view key = r.mirror.NoteFile(r.task, e);
    model::RunTally& tally = *r.task.Run;
    if (e.Action == model::FileAction::Copied) {
      ++tally.Copied;
      tally.Bytes += e.Size;
      // The engine counts a verified copy before it tells of it.
      tally.Verified = r.task.Verified;
    } else if (e.Action == model::FileAction::Skipped) {
      ++tally.Skipped;
    } else if (e.Action == model::FileAction::Failed) {
      ++tally.Failed;
      if (r.failures.size() < model::MaxRunFailures) {
        r.failures.push_back(
            {std::string(key.empty() ? std::string_view(e.RelPath) : key), e.Error});
      }
    }
    fileLog_.Append(r.id, e);
    if (deps_.emit) deps_.emit(EventTaskFile, &e);
  };

  Status result;
  if (r.task.Type == model::TaskType::Files) {
    result = deps_.engine->RunFiles(r.ctx, r.task, *r.ctrl, onProgress, onFileDone, onFile);
  } else if (r.task.Type == model::TaskType::Folder) {
    result = deps_.engine->RunFolder(r.ctx, r.task, *r.ctrl, onProgress, onFileDone, onFile);
  } else {
    result = fail(std::string(texts::UnknownTaskType) + std::string(r.task.Type.text()));
  }

  Outcome out = outcomeOf(result);
  r.task.Status = out.status;
  r.task.LastError = std::move(out.error);
  // A cancel by the user and a stop of the program both leave the task "interrupted"; the
  // history tells them apart.
  const bool cancelled =
      out.status == model::TaskStatus::Interrupted && r.ctrl->cancelledByUser.load();
  model::RunRecord rec = endRecord(r, cancelled ? model::RunOutcome::Cancelled : out.told);
  r.final = true;
  persist(r);
  // The name the task has now: it may have been renamed during the run.
  if (!r.gone && !r.storedName.empty()) rec.Name = r.storedName;
  // A failed write is retried by the store's own loop.
  (void)deps_.store->Flush();
  if (out.status == model::TaskStatus::Done || out.status == model::TaskStatus::Failed) {
    fileLog_.Drop(r.id);
  }
  record(rec);

  // The task is free before its end is told: the page lets the user edit or start it again
  // the moment it hears, and the run's remaining steps touch nothing of the task.
  r.ctx.Cancel();
  {
    std::lock_guard lock(mu_);
    ctrls_.erase(r.id);
    ending_.insert_or_assign(r.id, std::this_thread::get_id());
  }
  notifyBusy();
  emitStatus(r.id, out.status, r.task.LastError);
  endTold(r.id);
  // The stored wish, not the one of admission: it may have been switched off meanwhile.
  if (out.status == model::TaskStatus::Done && r.storedShutdownAfter) handleShutdown(r.id);

  releaseFolders(r);
  sem_.Release();  // also lets a run that waits for these folders ask again

  std::lock_guard lock(mu_);
  auto self = threads_.find(r.number);
  finished_.push_back(std::move(self->second));
  threads_.erase(self);
  runEnded_.notify_all();
}

}  // namespace velmorin::scheduler
