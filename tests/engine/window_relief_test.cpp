// Reading large trees keeps the window's events turning: the reading goes to a helper thread
// while the main thread processes events, and what the helper reports reaches the window on
// the main thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/window_relief.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

// Holds every listing of one folder until the window has turned its events once: read on the
// main thread, the listing would wait in vain (and fail after a generous time-out).
class ListingHeldFileSystem : public FaultInjectingFileSystem {
  public:
    ListingHeldFileSystem(platform::FileSystem& inner, std::string held)
        : FaultInjectingFileSystem(inner), held_(std::move(held)) {}

    platform::Status ListFolder(const std::string& path, std::vector<platform::EntryInfo>& out,
                                const platform::ListOptions& options = {}) override {
        if (path == held_) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!released_.wait_for(lock, std::chrono::seconds(20), [this] { return turned_; })) {
                return platform::Status::Fail(ETIMEDOUT);
            }
        }
        return FaultInjectingFileSystem::ListFolder(path, out, options);
    }
    void EventsTurned() {
        std::lock_guard<std::mutex> lock(mutex_);
        turned_ = true;
        released_.notify_all();
    }

  private:
    std::string held_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool turned_ = false;
};

struct ReadingCase {
    const char* what;
    std::function<void(EngineTest&, const EngineContext&)> read;
};

TEST_F(EngineTest, ReadingTreesLeavesTheWindowTurningAndReportsOnItsThread) {
    Src("sub/deep/a.txt", "12");
    Src("other/b.txt", "345");
    Mir("extra/c.txt", "6");
    const ReadingCase cases[] = {
        {"analysis",
         [](EngineTest& e, const EngineContext& c) {
             e.state.progress.Reset(0);
             AnalyseTask(c, *e.task, "pair", e.message);
             EXPECT_EQ(e.task->kei, 4);  // sub, deep, a.txt and the unreadable other
             EXPECT_EQ(e.task->kud, 2);
         }},
        {"folder sizes",
         [](EngineTest& e, const EngineContext& c) {
             int64_t sources = 0, destinations = 0;
             ComputeFolderSizes(c, *e.task, sources, destinations);
             EXPECT_EQ(e.task->SizeO, 2);  // other cannot be read
             EXPECT_EQ(e.task->SizeK, 1);
         }},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListingHeldFileSystem held(platform::RealFileSystem(), src + "/sub/deep/");
        held.Fail(FsOp::List, src + "/other", EACCES);
        const EngineContext heldCtx{state, held, clock, ui};
        ui.failures.clear();
        ui.pendingEventRounds = 0;
        ui.onPendingEvents = [&held] { held.EventsTurned(); };
        c.read(*this, heldCtx);
        EXPECT_GT(ui.pendingEventRounds, 0);
        EXPECT_EQ(ui.offThreadCalls.load(), 0);
        if (std::string(c.what) == "analysis") {
            EXPECT_THAT(ui.FailedPaths(), ::testing::ElementsAre(src + "/other"));
        }
    }
}

TEST_F(EngineTest, ReadingOnAWorkerStaysOnTheWorker) {
    const EngineContext workerCtx = ctx.ForWorker();
    std::thread::id ranOn;
    WorkKeepingWindowAlive(workerCtx, [&ranOn](const EngineContext& here) {
        EXPECT_TRUE(here.onWorker);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(ui.pendingEventRounds, 0);
}

}  // namespace
}  // namespace twinfold::testing
