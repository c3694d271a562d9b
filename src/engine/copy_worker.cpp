/*
 * Copies one file on its own thread while the caller waits in short slices. CopyAndWait builds a
 * TThread_CopyFile, whose constructor starts Execute at once. Execute copies, updates the task's
 * counts or the progress total, then sets CopyDone under the mutex and signals. The caller polls
 * WaitDone, processing window events between polls on the main thread, and the destructor joins
 * the thread.
 */
#include "engine/copy_worker.h"

#include <cerrno>
#include <chrono>

#include "engine/file_ops.h"

namespace twinfold {

// Relaxed loads, since the flags are only polled between blocks; a stop is seen at a later block.
bool ProgressRoutine(const ProgramState& state) {
    return state.SyncRunning.load(std::memory_order_relaxed) &&
           !state.AbortRequested.load(std::memory_order_relaxed);
}

// thread_ is declared last, so it starts after every other member is set and Execute never reads
// an unset field.
TThread_CopyFile::TThread_CopyFile(const EngineContext& ctx, std::string otcf, std::string kdcf,
                                   const AListFiles* AZFO, AListZadan* AZZadan, uint8_t ctsc,
                                   std::string within)
    : ctx_(ctx.ForWorker()),
      otcfz(std::move(otcf)),
      kdcfz(std::move(kdcf)),
      AZFOz(AZFO),
      AZZadanz(AZZadan),
      ctscz(ctsc),
      within_(std::move(within)),
      thread_([this] { Execute(); }) {}

TThread_CopyFile::~TThread_CopyFile() {
    if (thread_.joinable()) thread_.join();
}

bool TThread_CopyFile::WaitDone(int64_t ms) {
    std::unique_lock lock(mutex_);
    return doneSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return CopyDone; });
}

void TThread_CopyFile::Execute() {
    const bool filesOnly = ctx_.state.settings.CopyOnlyFiles;
    const AListFiles& entry = *AZFOz;
    const FailedAction action = ctscz == kCopyReplace ? FailedAction::Replace : FailedAction::Copy;
    // In the files-only mode no source folder or confinement is passed, as the target is the
    // user's own folder.
    bool go = EnsureFolder(ctx_, kdcfz, true, filesOnly ? std::string() : otcfz,
                           filesOnly ? std::string() : within_);
    const std::string source = filesOnly ? entry.Path : otcfz + entry.Name;
    // In the files-only mode the walk has settled a free name: nothing there is replaced.
    const std::string target = kdcfz + entry.Name;
    const bool replace = !filesOnly;
    if (go) {
        const ProgramState& state = ctx_.state;
        platform::RefusedAttributes refused;
        const platform::Status status = ctx_.fs.CopyFile(
            source, target, within_, replace,
            [&state](int64_t, int64_t) { return ProgressRoutine(state); }, &refused);
        ReportRefusedAttributes(ctx_, target, refused);
        if (status.error == ECANCELED) {
            // The platform has removed its temporary copy; the target keeps what it held.
            cancelled_ = true;
            ctx_.state.progress.AddTotal(-entry.Size);
            ReportProgress(ctx_, 0);
        } else if (!status.ok()) {
            ReportCopyFailure(ctx_, action, source, target, status, entry.IsLink);
        } else if (ctscz == kCopyNew) {
            AZZadanz->kei += 1;
            AZZadanz->keiRzm += entry.Size;
        } else if (ctscz == kCopyReplace) {
            AZZadanz->kzm += 1;
            AZZadanz->kzmRzm += entry.Size;
        }
    }
    // CopyDone is set on every path, failure and cancel included, so WaitDone always ends.
    std::lock_guard lock(mutex_);
    CopyDone = true;
    doneSignal_.notify_all();
}

void TThread_CopyFile::CopyAndWait(const EngineContext& ctx, const std::string& sourceFolder,
                                   const std::string& destinationFolder, const AListFiles& entry,
                                   AListZadan& task, uint8_t kind, const std::string& within) {
    bool cancelled = false;
    {
        TThread_CopyFile worker(ctx, sourceFolder, destinationFolder, &entry, &task, kind, within);
        // 20 ms slices on the main thread keep the window responsive; a worker waits 200 ms.
        while (!worker.WaitDone(ctx.onWorker ? 200 : 20)) {
            if (!ctx.onWorker) ctx.ui.ProcessPendingEvents();
        }
        cancelled = worker.Cancelled();
    }
    // A cancelled file has already left the total; counting it as done would overshoot.
    if (!cancelled) ReportProgress(ctx, entry.Size);
}

}  // namespace twinfold
