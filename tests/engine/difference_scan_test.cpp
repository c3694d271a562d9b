#include <gtest/gtest.h>


#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

// Records held in a list and below it; folders left on disk count as one.
int HeldRecords(const FileList* list) {
    if (list == nullptr) return 0;
    int held = 0;
    for (const AListFiles* entry : *list) held += 1 + HeldRecords(entry->Papka.get());
    return held;
}

const AListFiles* Named(const FileList& list, const std::string& name) {
    for (const AListFiles* entry : list) {
        if (entry->Name == name) return entry;
    }
    return nullptr;
}

TEST_F(EngineTest, AnalysisHoldsOnlyWhatDiffers) {
    for (int i = 0; i < 20; ++i) {
        const std::string name = "same/deep/f" + std::to_string(i);
        Src(name);
        Mir(name);
    }
    Src("same/deep/changed", "new!");
    Mir("same/deep/changed", "old");
    for (int i = 0; i < 10; ++i) Src("fresh/sub/n" + std::to_string(i));
    for (int i = 0; i < 10; ++i) Mir("stale/sub/s" + std::to_string(i));
    Src("equal/e");
    Mir("equal/e");
    Analyse();
    EXPECT_EQ(task->kud, 12);  // stale/, stale/sub/ and its ten files
    EXPECT_EQ(task->kei, 12);
    EXPECT_EQ(task->kzm, 1);

    // Source: same/deep/changed and fresh/; mirror: same/deep/changed and stale/.
    EXPECT_EQ(HeldRecords(task->LisO.get()), 4);
    EXPECT_EQ(HeldRecords(task->LisK.get()), 4);
    const AListFiles* fresh = Named(*task->LisO, "fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->ContentsOnDisk);
    EXPECT_EQ(Named(*task->LisO, "equal"), nullptr);

    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{12, 40, 12, 40, 1, 4}));
    EXPECT_TRUE(TempDir::Exists(mirror + "/fresh/sub/n9"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/stale"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/same/deep/changed"), "new!");
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    EXPECT_EQ(HeldRecords(task->LisO.get()) + HeldRecords(task->LisK.get()), 0);
}

// An unplugged source between the question and the run must not cost the mirror more than the
// user agreed to.
TEST_F(EngineTest, SourceGoneAfterTheAnalysisDeletesOnlyWhatWasPlanned) {
    Src("a/same.txt");
    Mir("a/same.txt");
    Src("a/new.txt");
    Mir("a/old.txt");
    Src("b/x");
    Mir("b/x");
    Analyse();
    ASSERT_EQ(task->kud, 1);
    TempDir::RemoveTree(src + "/a");
    TempDir::RemoveTree(src + "/b");

    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    EXPECT_FALSE(TempDir::Exists(mirror + "/a/old.txt"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/a/same.txt"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/b/x"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/a/new.txt"));
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].action, FailedAction::Copy);
}

// Folders whose contents stay on disk are read when a walk gets there; a source folder that
// fails then must not make its whole mirror extra.
TEST_F(EngineTest, SourceFolderUnreadableWhenTheWalkReachesItKeepsItsMirror) {
    Src("locked/a");
    Mir("locked/precious");
    FileListOwner source;
    FileListOwner destination;
    for (FileListOwner* side : {&source, &destination}) {
        auto* folder = new AListFiles;
        folder->Name = "locked";
        folder->Size = -1;
        folder->ContentsOnDisk = true;
        side->list.push_back(folder);
    }
    fs.Fail(FsOp::List, src + "/locked", EACCES, PathMatch::Exact);
    const WalkPlaces places = PlacesOf(*task, false);
    for (WalkMode mode : {WalkMode::Count, WalkMode::Execute}) {
        state.SyncRunning = true;
        DeleteExtras(ctx, *task, places, &source.list, &destination.list, mode);
        EXPECT_EQ(task->kud, 0);
    }
    EXPECT_TRUE(TempDir::Exists(mirror + "/locked/precious"));
}

}  // namespace
}  // namespace twinfold::testing
