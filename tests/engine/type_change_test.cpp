// An entry that changed its kind between runs (file, folder, link) is the old entry extra and
// the new one new: the plan says so, the run removes the old one without following a link and
// creates the new one, and the next run finds nothing to do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/scoped_env.h"

namespace twinfold::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

struct TypeChangeCase {
    const char* what;
    std::function<void(EngineTest&)> setUp;  // links point at <tmp>/outside
    // The plan, relative to the mirror.
    std::vector<std::string> plan;
    std::array<int64_t, 6> counts;  // kud, kudRzm, kei, keiRzm, kzm, kzmRzm
    mode_t kindAfter;               // S_IFREG, S_IFDIR or S_IFLNK of mirror/x
};

// Lets gtest print a case by its name and not as raw bytes.
void PrintTo(const TypeChangeCase& c, std::ostream* out) {
    *out << c.what;
}

class TypeChangeTest : public EngineTest, public ::testing::WithParamInterface<TypeChangeCase> {
  protected:
    // The folder outside, with victim.txt in it, is the link target. Any write or removal through
    // a link shows up there.
    TypeChangeTest() {
        outside = dir.MakeFolder("outside");
        dir.WriteFile("outside/victim.txt", "precious", kTime);
    }
    std::string outside;
};

// Uses lstat, so a link reports its own kind and not its target's. A missing path gives 0.
mode_t KindOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & S_IFMT;
}

TEST_P(TypeChangeTest, OldEntryIsExtraAndTheNewOneNew) {
    const TypeChangeCase& c = GetParam();
    // Points HOME and XDG_DATA_HOME into the temporary folder, so moves to the Trash stay inside
    // it.
    ScopedEnv home("HOME", dir.MakeFolder("home"));
    ScopedEnv data("XDG_DATA_HOME", dir.MakeFolder("home/.local/share"));
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleting");
        // Both trees are rebuilt in each round, so the Trash round doesn't start from the mirror
        // the delete round left behind.
        TempDir::RemoveTree(src);
        TempDir::RemoveTree(mirror);
        dir.MakeFolder("src");
        c.setUp(*this);
        state.settings.UseRecycleBin = toTrash;
        NewTask();

        std::vector<std::string> plan;
        const PlanObserver observer = [&](const PlannedEntry& entry) {
            const PlanAction action = entry.action;
            const std::string path(entry.path);
            // Every planned path must lie below the mirror before it is cut to a relative path.
            // Folder paths end in "/".
            ASSERT_EQ(path.compare(0, mirror.size() + 1, mirror + "/"), 0) << path;
            plan.push_back((action == PlanAction::Delete ? "delete "
                            : action == PlanAction::New  ? "new "
                                                         : "replace ") +
                           path.substr(mirror.size() + 1));
        };
        state.progress.Reset(0);
        AnalyseTask(ctx, *task, "pair", message, &observer);
        EXPECT_THAT(plan, UnorderedElementsAreArray(c.plan));
        EXPECT_EQ(Counts(), c.counts) << "planned";

        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        // Runs the calls the run queued for the main thread, so failures reported that way get
        // counted.
        ui.RunQueuedCalls();
        EXPECT_THAT(ui.FailedPaths(), IsEmpty());
        EXPECT_EQ(Counts(), c.counts) << "done";
        EXPECT_EQ(KindOf(mirror + "/x"), c.kindAfter);
        EXPECT_EQ(TempDir::ReadFile(outside + "/victim.txt"), "precious");
        EXPECT_FALSE(TempDir::Exists(outside + "/inner.txt"));

        // A second analysis with no changes must plan nothing.
        Analyse();
        EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "the mirror has converged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TypeChangeTest,
    ::testing::Values(TypeChangeCase{"file_became_folder",
                                     [](EngineTest& e) {
                                         e.Src("x/inner.txt", "1234");
                                         e.Mir("x", "old file");
                                     },
                                     {"delete x", "new x/", "new x/inner.txt"},
                                     {1, 8, 2, 4, 0, 0},
                                     S_IFDIR},
                      TypeChangeCase{"folder_became_file",
                                     [](EngineTest& e) {
                                         e.Src("x", "1234");
                                         e.Mir("x/inner.txt", "old");
                                     },
                                     {"delete x/", "delete x/inner.txt", "new x"},
                                     {2, 3, 1, 4, 0, 0},
                                     S_IFREG},
                      TypeChangeCase{"link_became_folder",
                                     [](EngineTest& e) {
                                         e.Src("x/inner.txt", "1234");
                                         e.Src("x/victim.txt", "written through?");
                                         // A source file with the target's name would overwrite
                                         // outside/victim.txt if the old link in the mirror were
                                         // written through. The old link's size, 13, is the length
                                         // of "../../outside", and the new files add 4 + 16 = 20
                                         // bytes.
                                         e.dir.MakeLink("dst/src/x", "../../outside");
                                     },
                                     {"delete x", "new x/", "new x/inner.txt", "new x/victim.txt"},
                                     {1, 13, 3, 20, 0, 0},
                                     S_IFDIR},
                      TypeChangeCase{"folder_became_link",
                                     [](EngineTest& e) {
                                         e.dir.MakeLink("src/x", "../outside");
                                         e.Mir("x/inner.txt", "old");
                                     },
                                     {"delete x/", "delete x/inner.txt", "new x"},
                                     {2, 3, 1, 10, 0, 0},
                                     S_IFLNK},
                      TypeChangeCase{"file_became_link",
                                     [](EngineTest& e) {
                                         e.dir.MakeLink("src/x", "target");
                                         e.Mir("x",
                                               "target");  // the size of the link's target text
                                     },
                                     {"delete x", "new x"},
                                     {1, 6, 1, 6, 0, 0},
                                     S_IFLNK},
                      TypeChangeCase{"link_became_file",
                                     [](EngineTest& e) {
                                         e.Src("x", "1234");
                                         e.dir.MakeLink("dst/src/x", "../../outside/victim.txt");
                                     },
                                     {"delete x", "new x"},
                                     {1, 24, 1, 4, 0, 0},
                                     S_IFREG}),
    [](const ::testing::TestParamInfo<TypeChangeCase>& info) { return info.param.what; });

// Without deleting, the old entry stays: the new one is reported as failed, never written
// through or into it.
TEST_F(EngineTest, TypeChangeWithoutDeletingFailsAndKeepsTheOldEntry) {
    // With NoDelete the old file blocks the new folder: the file is kept, a failure is reported
    // and nothing counts as new.
    state.settings.NoDelete = true;
    Src("x/inner.txt", "1234");
    Mir("x", "old file");
    Run();
    EXPECT_EQ(TempDir::ReadFile(mirror + "/x"), "old file");
    EXPECT_FALSE(ui.failures.empty());
    EXPECT_EQ(task->kei, 0);
}

}  // namespace
}  // namespace twinfold::testing
