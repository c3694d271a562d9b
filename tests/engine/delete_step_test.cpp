// The delete step: entries already gone, extra folders sent to the Trash whole, failures told
// only for what remains, and drives mounted inside the mirror left alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "support/scoped_env.h"
#include "support/scoped_mount.h"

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

// A file that would not go on its own but went with its folder is deleted, not a failure: only
// what remains after the step is reported.
TEST_F(DeleteStepTest, WhatWentWithItsFolderIsNoFailure) {
    state.settings.UseRecycleBin = false;
    Src("keep.txt");
    Mir("keep.txt");
    Mir("sub/a.txt", "12");
    Mir("sub/inner/b.txt", "345");
    Mir("stays/c.txt", "6");
    fs.Fail(FsOp::DeleteFile, mirror + "/sub/a.txt", EACCES);
    fs.Fail(FsOp::DeleteFolderTree, mirror + "/sub/inner", EACCES);
    // This one outlives its folder's removal too, and is told.
    fs.Fail(FsOp::DeleteFile, mirror + "/stays/c.txt", EACCES);
    fs.Fail(FsOp::DeleteFolderTree, mirror + "/stays", EACCES);
    Run();

    EXPECT_FALSE(TempDir::Exists(mirror + "/sub"));
    EXPECT_THAT(ui.FailedPaths(),
                ::testing::UnorderedElementsAre(mirror + "/stays/c.txt", mirror + "/stays"));
    EXPECT_EQ(task->kud, 4) << "sub, a.txt, inner and b.txt";
    EXPECT_EQ(task->kudRzm, 5);
}

// A drive mounted inside an extra mirror folder, or on one: the run never enters it, keeps it
// and the folders holding it, and names it.
TEST_F(DeleteStepTest, ADriveMountedInTheMirrorIsLeftAlone) {
    state.settings.UseRecycleBin = false;
    Src("keep.txt");
    Mir("keep.txt");
    Mir("old/gone.txt");
    const std::string inside = dir.MakeFolder("dst/src/old/mnt/stick");
    const std::string whole = dir.MakeFolder("dst/src/card");
    std::string why;
    auto stick = ScopedMount::Ext4(inside, why);
    if (!stick) GTEST_SKIP() << why;
    auto card = ScopedMount::Ext4(whole, why);
    if (!card) GTEST_SKIP() << why;
    Mir("old/mnt/stick/photo.jpg", "photo");
    Mir("card/song.mp3", "song");
    Run();

    EXPECT_EQ(TempDir::ReadFile(inside + "/photo.jpg"), "photo");
    EXPECT_EQ(TempDir::ReadFile(whole + "/song.mp3"), "song");
    EXPECT_FALSE(TempDir::Exists(mirror + "/old/gone.txt"));
    EXPECT_THAT(ui.FailedPaths(), ::testing::UnorderedElementsAre(inside, whole));
    for (const RecordedFailure& failure : ui.failures)
        EXPECT_EQ(failure.reason, state.Language.LangText(kMountedDriveRow));
}

// A drive mounted on an extra folder after the run listed it: the deletes of the entries it
// listed there meet the drive and stop, and nothing on the drive goes.
TEST_F(DeleteStepTest, ADriveMountedWhileTheDeleteStepRunsIsNotEntered) {
    state.settings.UseRecycleBin = false;
    Src("keep.txt");
    Mir("keep.txt");
    Mir("old/a.txt", "1");
    Mir("old/deeper/b.txt", "2");
    const std::string old = mirror + "/old";
    std::unique_ptr<ScopedMount> stick;
    std::string why;
    bool tried = false;
    fs.OnDelete([&](const std::string&) {
        if (tried) return;
        tried = true;
        stick = ScopedMount::Ext4(old, why);
        if (!stick) return;
        Mir("old/a.txt", "the stick's a");
        Mir("old/deeper/b.txt", "the stick's b");
    });
    Run();
    if (!stick) GTEST_SKIP() << why;

    EXPECT_EQ(TempDir::ReadFile(old + "/a.txt"), "the stick's a");
    EXPECT_EQ(TempDir::ReadFile(old + "/deeper/b.txt"), "the stick's b");
    EXPECT_THAT(ui.FailedPaths(), ::testing::Contains(old));
    EXPECT_EQ(task->kud, 0);
}

// A drive whose root is the mirror: its lost+found and the Trash it keeps there are the drive's,
// neither extras to delete or trash nor entries to compare, on this run or the next.
TEST_F(DeleteStepTest, TheDrivesOwnEntriesAtTheMirrorsRootAreLeftAlone) {
    state.settings.UseRecycleBin = true;
    Src("photo.jpg");
    const std::string root = dir.MakeFolder("dst/src");
    std::string why;
    auto drive = ScopedMount::Ext4(root, why);
    if (!drive) GTEST_SKIP() << why;
    Mir("old.jpg");
    Run();
    EXPECT_THAT(ui.FailedPaths(), IsEmpty());
    EXPECT_TRUE(TempDir::Exists(mirror + "/lost+found"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/.Trash-0/files/old.jpg"));
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{"lost+found", ".Trash-0", "photo.jpg"}));

    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << message;
    EXPECT_THAT(ui.FailedPaths(), IsEmpty());
}

}  // namespace
}  // namespace twinfold::testing
