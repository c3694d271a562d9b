// Failures of the file system while a run changes the disk: each is skipped, not counted,
// reported with the system's reason, and leaves no half-written file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "engine/copy_worker.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// True when some name directly in the folder passes IsTemporaryCopyName, so a failed or cancelled
// copy that left its temporary behind makes the test fail.
bool HoldsTemporaries(const std::string& folder) {
    const std::set<std::string> names = NamesIn(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return platform::IsTemporaryCopyName(name); });
}

// The disk fills after 1 MiB on one file copied in the run's own thread and on one copied by the
// worker. Both paths must drop their file and count nothing.
TEST_F(EngineTest, DiskFullMidwaySkipsThatFileAndGoesOn) {
    Src("small.txt", "fits");
    // 3 << 20 is 3 MiB, so the failure at 1 MiB strikes midway through the copy.
    Src("big.bin", std::string(3 << 20, 'b'));           // below the worker threshold
    Src("huge.bin", std::string(kLargeFileBytes, 'h'));  // copied by the worker
    fs.Fail(FsOp::Copy, "big.bin", ENOSPC, PathMatch::Suffix).AfterBytes(1 << 20);
    fs.Fail(FsOp::Copy, "huge.bin", ENOSPC, PathMatch::Suffix).AfterBytes(1 << 20);
    Run();
    // Only small.txt is counted: kei is 1, and keiRzm is 4, the length of "fits".
    EXPECT_EQ(task->kei, 1);
    EXPECT_EQ(task->keiRzm, 4);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/small.txt"), "fits");
    EXPECT_FALSE(TempDir::Exists(mirror + "/big.bin"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/huge.bin"));
    EXPECT_FALSE(HoldsTemporaries(mirror));
    ASSERT_EQ(ui.failures.size(), 2u);
    for (const RecordedFailure& failure : ui.failures) {
        EXPECT_EQ(failure.action, FailedAction::Copy);
        // The reason must be the system's own message for ENOSPC.
        EXPECT_EQ(failure.reason, platform::Status::Fail(ENOSPC).Message());
    }
}

// The delete of locked.txt fails with EACCES. Only free.txt is counted, so kudRzm is 2, the length
// of "22".
TEST_F(EngineTest, PermissionDeniedOnDeleteIsReportedAndNotCounted) {
    const std::string locked = Mir("locked.txt", "1");
    Mir("free.txt", "22");
    fs.Fail(FsOp::DeleteFile, locked, EACCES);
    Run();
    EXPECT_EQ(task->kud, 1);
    EXPECT_EQ(task->kudRzm, 2);
    EXPECT_TRUE(TempDir::Exists(locked));
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].action, FailedAction::Delete);
    EXPECT_EQ(ui.failures[0].path, locked);
    EXPECT_EQ(ui.failures[0].reason, platform::Status::Fail(EACCES).Message());
}

// The source file is unlinked after Analyse has planned it but before ExecuteTask runs, so the
// copy meets a missing source.
TEST_F(EngineTest, FileVanishingBetweenScanAndCopyIsReported) {
    const std::string fleeting = Src("fleeting.txt", "here now");
    Src("stays.txt", "s");
    Analyse();
    ::unlink(fleeting.c_str());
    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    // Queued UI calls are run here so that ui.failures holds what the run reported.
    ui.RunQueuedCalls();
    EXPECT_EQ(task->kei, 1);
    // Named where the problem is: the source.
    EXPECT_THAT(ui.FailedPaths(), ElementsAre(fleeting));
    EXPECT_EQ(ui.failures[0].reason, platform::Status::Fail(ENOENT).Message());
    // Percent reaches 100 even though the bytes of fleeting.txt were never copied.
    EXPECT_EQ(state.progress.Percent(), 100) << "progress moves on past a failed file";
}

// Making mirror/blocked fails with EACCES, so a.txt and b.txt have no folder to land in. Only
// ok.txt is counted, and the failures are the folder plus its two files, three in all.
TEST_F(EngineTest, FolderThatCannotBeCreatedIsShownAndItsFilesFail) {
    Src("blocked/a.txt");
    Src("blocked/b.txt");
    Src("ok.txt");
    fs.Fail(FsOp::MakeFolder, mirror + "/blocked", EACCES);
    state.settings.ShowWarnings = true;
    Run();
    EXPECT_EQ(task->kei, 1);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_THAT(ui.boxes[0].text, HasSubstr("Не удалось создать"));
    EXPECT_THAT(ui.boxes[0].text, HasSubstr(platform::Status::Fail(EACCES).Message()));
    EXPECT_TRUE(ui.boxes[0].suppressible);
    EXPECT_EQ(ui.failures.front().action, FailedAction::CreateFolder);
    EXPECT_EQ(ui.failures.size(), 3u) << "the folder and both of its files";
}

// The large copy cancelled while it runs: the user presses abort during the copy.
class AbortingFileSystem : public FaultInjectingFileSystem {
  public:
    // Wraps CopyFile so that the second progress report of a copy sets AbortRequested, as if the
    // user pressed abort midway.
    AbortingFileSystem(platform::FileSystem& inner, ProgramState& state)
        : FaultInjectingFileSystem(inner), state_(state) {}
    platform::Status CopyFile(const std::string& source, const std::string& target,
                              const std::string& within, bool replace,
                              const platform::CopyProgress& progress,
                              platform::RefusedAttributes* refused) override {
        // Reset for each copy so that every run counts its blocks from zero.
        blocksSeen = 0;
        auto abortingProgress = [&](int64_t done, int64_t total) {
            if (++blocksSeen == 2) state_.AbortRequested = true;
            // Forwards the engine's own progress and returns its answer, so the engine's check of
            // AbortRequested decides whether to stop. Without an engine callback the copy goes on.
            return progress ? progress(done, total) : true;
        };
        return FaultInjectingFileSystem::CopyFile(source, target, within, replace, abortingProgress,
                                                  refused);
    }
    int blocksSeen = 0;

  private:
    ProgramState& state_;
};

// Runs two cancelled copies. The first is a new file, which must not appear in the mirror. The
// second replaces an older mirror file, which must keep its old contents.
TEST_F(EngineTest, AbortDuringALargeCopyLeavesNoPartialFileAndKeepsTheOldOne) {
    AbortingFileSystem aborting(platform::RealFileSystem(), state);
    EngineContext abortCtx{state, aborting, clock, ui};
    // Four times the worker threshold, large enough that the copy reports at least two blocks; the
    // ASSERT below checks this.
    const int64_t size = 4 * kLargeFileBytes;
    auto runAborted = [&](const std::string& what) {
        NewTask();
        state.AbortRequested = false;
        state.progress.Reset(0);
        AnalyseTask(abortCtx, *task, "pair", message);
        // The total is taken after analysis. A cancelled file's bytes must then leave it, so the
        // total falls by exactly size.
        const int64_t total = state.progress.Total();
        state.SyncRunning = true;
        ExecuteTask(abortCtx, *task);
        ui.RunQueuedCalls();
        ASSERT_GE(aborting.blocksSeen, 2) << what << ": the copy reports its blocks";
        EXPECT_EQ(task->kei + task->kzm, 0) << what;
        EXPECT_EQ(state.progress.Total(), total - size) << what << " leaves the total";
        EXPECT_FALSE(HoldsTemporaries(mirror)) << what;
    };

    const std::string fresh = Src("new.bin", std::string(size, 'n'));
    runAborted("a new file");
    EXPECT_FALSE(TempDir::Exists(mirror + "/new.bin"));
    ::unlink(fresh.c_str());

    Src("changed.bin", std::string(size, 'c'));
    // The mirror copy is 60 s older, so the plan replaces it with the source's version.
    Mir("changed.bin", "the old copy", kTime - 60);
    runAborted("a replacement");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/changed.bin"), "the old copy");
    EXPECT_THAT(ui.failures, ::testing::IsEmpty()) << "a cancel is no failure";
}

// A file one byte below kLargeFileBytes is copied in the run's own thread, and a file of exactly
// kLargeFileBytes by the worker, so the threshold includes its own value.
TEST_F(EngineTest, LargeFilesGoToAWorkerFromTheThreshold) {
    class ThreadNoting : public FaultInjectingFileSystem {
      public:
        using FaultInjectingFileSystem::FaultInjectingFileSystem;
        platform::Status CopyFile(const std::string& source, const std::string& target,
                                  const std::string& within, bool replace,
                                  const platform::CopyProgress& progress,
                                  platform::RefusedAttributes* refused) override {
            Note(target);
            return FaultInjectingFileSystem::CopyFile(source, target, within, replace, progress,
                                                      refused);
        }
        platform::Status CopyFileInto(const std::string& source,
                                      const platform::FolderHandle& folder, const std::string& name,
                                      bool replace, const platform::CopyProgress& progress,
                                      platform::RefusedAttributes* refused) override {
            // Both copy entry points record the full target path, so the lists compare against
            // plain mirror paths.
            Note(folder.PathOf(name));
            return FaultInjectingFileSystem::CopyFileInto(source, folder, name, replace, progress,
                                                          refused);
        }
        void Note(const std::string& target) {
            (std::this_thread::get_id() == main ? inMain : inWorker).push_back(target);
        }
        // Taken when noting is constructed, on the test's thread, which is also the thread that
        // calls ExecuteTask.
        std::thread::id main = std::this_thread::get_id();
        std::vector<std::string> inMain, inWorker;
    } noting(platform::RealFileSystem());
    EngineContext notingCtx{state, noting, clock, ui};
    Src("below", std::string(kLargeFileBytes - 1, 'b'));
    Src("at", std::string(kLargeFileBytes, 'a'));
    state.progress.Reset(0);
    AnalyseTask(notingCtx, *task, "pair", message);
    state.SyncRunning = true;
    ExecuteTask(notingCtx, *task);
    EXPECT_THAT(noting.inMain, ElementsAre(mirror + "/below"));
    EXPECT_THAT(noting.inWorker, ElementsAre(mirror + "/at"));
    EXPECT_EQ(task->kei, 2);
}

}  // namespace
}  // namespace twinfold::testing
