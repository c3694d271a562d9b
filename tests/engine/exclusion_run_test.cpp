// Runs with a task's patterns: what they exclude is neither copied nor deleted, an excluded
// copy in the mirror is kept, and so is every mirror folder holding one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exclusions.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class ExclusionRunTest : public EngineTest {
  protected:
    void Exclude(std::vector<std::string> patterns) {
        state.sideSettings.SetTask(NestedDestination(*task), kExcludePatternsKey,
                                   std::move(patterns));
    }
};

TEST_F(ExclusionRunTest, ExcludedSourceEntriesAreNotCopiedAndAreCountedAsLeftOut) {
    Src("keep.txt");
    Src("scratch.tmp");
    Src("web/node_modules/lib/index.js");
    Src("web/app.js");
    Src("Cache/blob");
    Src("deep/Cache/blob");  // "/Cache/" is the top's only
    Src("logs/a/b/x.log");
    Exclude({"*.tmp", "node_modules/", "/Cache/", "logs/**/*.log"});
    Run();

    EXPECT_THAT(NamesIn(mirror), UnorderedElementsAre("keep.txt", "web", "deep", "logs"));
    EXPECT_THAT(NamesIn(mirror + "/web"), ElementsAre("app.js"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/deep/Cache/blob"));
    EXPECT_THAT(NamesIn(mirror + "/logs/a/b"), ::testing::IsEmpty());

    // Nothing is left to do, and what stays out is counted each time: four entries, the
    // excluded folder once.
    Analyse();
    EXPECT_EQ(task->kei + task->kud + task->kzm, 0);
    EXPECT_EQ(task->leftOut, 4);
}

TEST_F(ExclusionRunTest, ExcludedMirrorCopiesAreKeptWhateverTheSourceHolds) {
    // The source lost them, or has other contents: the mirror's copies stay as they are.
    Mir("old.tmp", "mirror's only copy");
    Mir("Cache/big.bin", "mirror's only copy");
    Src("changed.tmp", "new", kTime + 10);
    Mir("changed.tmp", "old");
    Mir("extra.txt");
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleting");
        state.settings.UseRecycleBin = toTrash;
        NewTask();
        Exclude({"*.tmp", "/Cache/"});
        Run();
        EXPECT_THAT(NamesIn(mirror), UnorderedElementsAre("old.tmp", "Cache", "changed.tmp"));
        EXPECT_EQ(TempDir::ReadFile(mirror + "/changed.tmp"), "old");
        EXPECT_EQ(TempDir::ReadFile(mirror + "/Cache/big.bin"), "mirror's only copy");
    }
}

TEST_F(ExclusionRunTest, AnExtraFolderHoldingAnExcludedEntryIsNeverDeleted) {
    // The source no longer has "project" at all: without patterns the whole folder would go.
    Mir("project/src/main.c");
    Mir("project/build/out.o", "the only copy");
    Mir("project/notes/todo.txt");
    Mir("gone/file.txt");
    Src("other.txt");
    for (const char* way : {"deleting", "trash", "versions"}) {
        SCOPED_TRACE(way);
        state.settings.UseRecycleBin = std::string(way) == "trash";
        state.settings.Versions.enabled = std::string(way) == "versions";
        Mir("project/src/main.c");
        Mir("project/notes/todo.txt");
        Mir("gone/file.txt");
        NewTask();
        Exclude({"build/"});
        Analyse();
        // The folder itself stays; its other entries and the folder "gone" go.
        EXPECT_EQ(task->kud, 6) << "src, main.c, notes, todo.txt, gone, file.txt";
        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        ui.RunQueuedCalls();
        EXPECT_THAT(NamesIn(mirror), UnorderedElementsAre("project", "other.txt"));
        EXPECT_THAT(NamesIn(mirror + "/project"), ElementsAre("build"));
        EXPECT_EQ(TempDir::ReadFile(mirror + "/project/build/out.o"), "the only copy");
    }
}

TEST_F(ExclusionRunTest, PatternsGivenForOneRunAddToTheTasksOwnAndNamesMatchAsBytes) {
    Src("caf\xe9.bak");                 // Latin-1, not UTF-8
    Src("\xd0\x9a\xd1\x8d\xd1\x88/x");  // "Кэш"
    Src("plain.txt");
    Exclude({"*.bak"});
    task->ExtraExclusions = {"\xd0\x9a\xd1\x8d\xd1\x88/"};
    Run();
    EXPECT_THAT(NamesIn(mirror), ElementsAre("plain.txt"));
    EXPECT_EQ(task->leftOut, 2);
}

}  // namespace
}  // namespace twinfold::testing
