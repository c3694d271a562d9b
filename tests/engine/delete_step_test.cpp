// The delete step: entries already gone, and extra folders sent to the Trash whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "support/scoped_env.h"

namespace twinfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DeleteStepTest : public EngineTest {
  protected:
    DeleteStepTest()
        : home_("HOME", dir.MakeFolder("home")),
          data_("XDG_DATA_HOME", dir.MakeFolder("home/.local/share")),
          trash(dir.Path("home/.local/share/Trash")) {}

    ScopedEnv home_;
    ScopedEnv data_;
    const std::string trash;
};

TEST_F(DeleteStepTest, AnEntryGoneBeforeItsDeleteCountsAsDeleted) {
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleting");
        ui.failures.clear();
        Mir("gone.txt", "12");
        Mir("gone-folder/inner.txt", "345");
        Mir("stays-extra.txt", "6");
        state.settings.UseRecycleBin = toTrash;
        NewTask();
        Analyse();
        ASSERT_EQ(task->kud, 4);

        // Another program (or a second run) removes them between the analysis and the run.
        TempDir::RemoveTree(mirror + "/gone.txt");
        TempDir::RemoveTree(mirror + "/gone-folder");
        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        ui.RunQueuedCalls();

        EXPECT_THAT(ui.FailedPaths(), IsEmpty());
        EXPECT_EQ(task->kud, 3) << "the two gone entries and the one deleted; the folder's "
                                   "contents were no longer there to be counted";
        EXPECT_FALSE(TempDir::Exists(mirror + "/stays-extra.txt"));
    }
}

TEST_F(DeleteStepTest, TheTrashTakesAnExtraFolderWholeAndCountsItsEntries) {
    state.settings.UseRecycleBin = true;
    state.settings.IncludeHidden = false;
    Src("kept.txt");
    Mir("kept.txt");
    Mir("old/a.txt", "12");
    Mir("old/sub/b.txt", "345");
    Mir("old/empty/.keep-out", "");  // hidden: not listed, but travels with its folder
    Mir("loose.txt", "6789");
    Analyse();
    const auto planned = Counts();
    ASSERT_EQ(task->kud, 6);  // old, a.txt, sub, b.txt, empty, loose.txt

    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    ui.RunQueuedCalls();

    EXPECT_THAT(ui.FailedPaths(), IsEmpty());
    EXPECT_EQ(Counts(), planned) << "a whole folder counts as its entries would one by one";
    EXPECT_FALSE(TempDir::Exists(mirror + "/old"));
    EXPECT_THAT(NamesIn(trash + "/files"), ::testing::UnorderedElementsAre("old", "loose.txt"));
    EXPECT_THAT(NamesIn(trash + "/info"),
                ::testing::UnorderedElementsAre("old.trashinfo", "loose.txt.trashinfo"));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/old/sub/b.txt"), "345");
    EXPECT_TRUE(TempDir::Exists(trash + "/files/old/empty/.keep-out"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/kept.txt"), "data");
}

TEST_F(DeleteStepTest, AFolderTheTrashRefusesStaysWholeAndIsReportedOnce) {
    state.settings.UseRecycleBin = true;
    Mir("old/a.txt", "12");
    Mir("old/b.txt", "34");
    Analyse();
    fs.Fail(FsOp::Trash, mirror + "/old", EXDEV);
    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    ui.RunQueuedCalls();

    EXPECT_THAT(ui.FailedPaths(), ElementsAre(mirror + "/old"));
    EXPECT_EQ(task->kud, 0);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/old/b.txt"), "34");
    EXPECT_EQ(state.progress.Done(), state.progress.Total()) << "its bytes still move progress";
}

}  // namespace
}  // namespace twinfold::testing
