// Task workers of the multi-threaded mode: capped, and never touching the user interface
// themselves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/copy_worker.h"
#include "engine/task_dispatch.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

// The last argument caps the dispatcher at 2 workers. Each callback blocks until release, so the
// cap is reached and can be measured.
TEST_F(EngineTest, TaskWorkersRunAtMostTheCapAtOnce) {
    state.settings.MainThreadCopy = false;
    std::atomic<int> active{0}, most{0}, ran{0};
    std::atomic<bool> release{false};
    TaskDispatcher dispatcher(
        ctx,
        [&](const EngineContext& workerCtx, const TaskPtr&, bool, bool) {
            EXPECT_TRUE(workerCtx.onWorker);
            const int now = ++active;
            int seen = most.load();
            // Raises most to the current count. On failure compare_exchange_weak reloads seen, and
            // the loop stops once most is already at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --active;
            ++ran;
        },
        2);
    for (int i = 0; i < 5; ++i)
        dispatcher.DispatchTask(std::make_shared<AListZadan>(), true, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds for both workers to start, without failing early on a slow machine.
    while (active < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(active, 2);
    // Running counts tasks that are waiting as well as those being worked, so all 5 are counted.
    EXPECT_EQ(dispatcher.Running(), 5u) << "the others wait their turn";
    release = true;
    dispatcher.WaitAll();
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(most, 2);
}

// The fake UI counts calls made off the main thread, and the run must make none, while still
// copying, removing and reporting 100 percent.
TEST_F(EngineTest, MultiThreadedRunsHandEveryDisplayToTheMainThread) {
    state.settings.MainThreadCopy = false;
    ui.progressShown = true;
    Src("a/one.txt", "1");
    Src("big.bin", std::string(kLargeFileBytes, 'b'));
    Mir("extra.txt", "x");
    Mir("a/one.txt", "old", kTime - 60);
    Analyse();
    // Marks the run as started, as a real run would. ProgressRoutine, tested below, asks to cancel
    // whenever this is false.
    state.SyncRunning = true;
    TaskDispatcher dispatcher(ctx, [](const EngineContext& workerCtx, const TaskPtr& entry, bool,
                                      bool) { ExecuteTask(workerCtx, *entry); });
    dispatcher.DispatchTask(task, true, false);
    dispatcher.WaitAll();
    EXPECT_EQ(ui.offThreadCalls, 0);
    EXPECT_EQ(task->kud, 1);
    EXPECT_EQ(task->kei, 1);
    EXPECT_EQ(task->kzm, 1);
    EXPECT_EQ(ui.percents.back(), 100);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/a/one.txt"), "1");
}

// ProgressRoutine returns true, meaning go on, only while SyncRunning is set and AbortRequested is
// not.
TEST(ProgressRoutine, CancelsOnceTheRunStopsOrIsAborted) {
    ProgramState state;
    state.SyncRunning = true;
    EXPECT_TRUE(ProgressRoutine(state));
    state.AbortRequested = true;
    EXPECT_FALSE(ProgressRoutine(state));
    state.AbortRequested = false;
    state.SyncRunning = false;
    EXPECT_FALSE(ProgressRoutine(state));
}

}  // namespace
}  // namespace twinfold::testing
