#pragma once
// Handing a queued task to its run: in the main thread, or in a task worker of its own. Task
// workers run side by side, at most a few at once; the others wait their turn, so a long queue
// does not start dozens of disk-bound copies that slow each other down.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "common/task.h"
#include "engine/engine_context.h"

namespace twinfold {

// The run of one queued task (RunTask of the run queue): entry, by hand, from history. A
// worker calls it with a worker's context.
using RunTaskFunction = std::function<void(const EngineContext& ctx, const TaskPtr& task,
                                           bool byHand, bool fromHistory)>;

// Task workers that may copy at the same time.
constexpr int kMaxTaskWorkers = 3;

class TaskDispatcher;

// One task run in a worker thread. Kept by its dispatcher until the run has returned.
class TThread_CAF {
  public:
    TThread_CAF(TaskDispatcher& owner, TaskPtr AZZadanc, bool ruchc, bool zapLyc);
    ~TThread_CAF();
    TThread_CAF(const TThread_CAF&) = delete;
    TThread_CAF& operator=(const TThread_CAF&) = delete;

    bool Finished() const { return finished_; }

  private:
    void Execute();

    TaskDispatcher& owner_;
    TaskPtr AZZadanc_;
    bool ruchc_;
    bool zapLyc_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class TaskDispatcher {
  public:
    TaskDispatcher(const EngineContext& ctx, RunTaskFunction runTask,
                   int maxWorkers = kMaxTaskWorkers);
    // Waits for every worker: no task run outlives the state it works on.
    ~TaskDispatcher();

    // Main-thread mode: runs the task here and returns when it has finished. Multi-threaded
    // mode: starts a worker for it and returns after WaitPumping(50).
    void DispatchTask(const TaskPtr& task, bool byHand, bool fromHistory);

    // Task workers still running (or waiting for their turn).
    size_t Running();
    // Processes main-thread calls until every worker has finished.
    void WaitAll();

  private:
    friend class TThread_CAF;
    void AcquireSlot();
    void ReleaseSlot();
    void ForgetFinished();

    EngineContext ctx_;
    RunTaskFunction runTask_;
    const int maxWorkers_;

    std::mutex mutex_;
    std::condition_variable slotFreed_;
    int busy_ = 0;
    std::list<std::unique_ptr<TThread_CAF>> workers_;
};

}  // namespace twinfold
