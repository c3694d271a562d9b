/*
 * Runs each task through runTask_, either directly on the calling thread or on its own TThread_CAF
 * thread. At most maxWorkers_ of those threads hold a slot and run tasks at once; the rest block
 * in AcquireSlot. Finished workers are pruned from workers_ by ForgetFinished, which joins them
 * outside the lock; the destructor joins all that remain.
 */
#include "engine/task_dispatch.h"

#include <chrono>

#include "engine/file_ops.h"

namespace twinfold {

TThread_CAF::TThread_CAF(TaskDispatcher& owner, TaskPtr AZZadanc, bool ruchc, bool zapLyc)
    : owner_(owner),
      AZZadanc_(std::move(AZZadanc)),
      ruchc_(ruchc),
      zapLyc_(zapLyc),
      thread_([this] { Execute(); }) {}

TThread_CAF::~TThread_CAF() {
    if (thread_.joinable()) thread_.join();
}

void TThread_CAF::Execute() {
    // Blocks this worker thread, not the dispatcher's caller, until a slot is free.
    owner_.AcquireSlot();
    const EngineContext ctx = owner_.ctx_.ForWorker();
    owner_.runTask_(ctx, AZZadanc_, ruchc_, zapLyc_);
    owner_.ReleaseSlot();
    // Set only after the slot is released, so a pruned worker never still holds one.
    finished_ = true;
}

TaskDispatcher::TaskDispatcher(const EngineContext& ctx, RunTaskFunction runTask, int maxWorkers)
    : ctx_(ctx), runTask_(std::move(runTask)), maxWorkers_(maxWorkers < 1 ? 1 : maxWorkers) {}

TaskDispatcher::~TaskDispatcher() {
    std::list<std::unique_ptr<TThread_CAF>> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    // Destroying each worker joins its thread, so the destructor waits for every running task.
    workers.clear();  // joins each
}

void TaskDispatcher::DispatchTask(const TaskPtr& task, bool byHand, bool fromHistory) {
    // With MainThreadCopy the task runs to completion on the calling thread, with no slot or
    // worker.
    if (ctx_.state.settings.MainThreadCopy) {
        runTask_(ctx_, task, byHand, fromHistory);
        return;
    }
    ForgetFinished();
    auto worker = std::make_unique<TThread_CAF>(*this, task, byHand, fromHistory);
    {
        std::lock_guard lock(mutex_);
        workers_.push_back(std::move(worker));
    }
    WaitPumping(ctx_, 50);
}

size_t TaskDispatcher::Running() {
    ForgetFinished();
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void TaskDispatcher::WaitAll() {
    // Polls every 5 ms while handling UI events, then once more after the last worker ends.
    while (Running() != 0) {
        ctx_.ui.ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ctx_.ui.ProcessPendingEvents();
}

void TaskDispatcher::AcquireSlot() {
    std::unique_lock lock(mutex_);
    slotFreed_.wait(lock, [this] { return busy_ < maxWorkers_; });
    ++busy_;
}

void TaskDispatcher::ReleaseSlot() {
    {
        std::lock_guard lock(mutex_);
        --busy_;
    }
    slotFreed_.notify_one();
}

void TaskDispatcher::ForgetFinished() {
    std::list<std::unique_ptr<TThread_CAF>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->Finished()) {
                // Moves the finished worker out while advancing the iterator first, so the loop
                // stays valid.
                done.splice(done.end(), workers_, it++);
            } else {
                ++it;
            }
        }
    }
    done.clear();  // joins outside the lock
}

}  // namespace twinfold
