/*
 * Checks what an analysis of a source against its mirror counts and plans. Each rule case builds
 * both trees through the fixture, analyses them, and compares the six counters (deletes, new
 * entries and replacements, each as a count and then its bytes) with expected values. It also
 * checks that the progress total equals the three byte counters added up. Further tests cover
 * identical trees, the scan total, the mirror paths handed to a plan observer, unreadable source
 * folders and when an analysis sets pshl.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::UnorderedElementsAreArray;

// Folders count as entries without bytes: "new folder with one file" gives two new entries and 7
// bytes.
struct ComparisonCase {
    const char* what;
    std::function<void(EngineTest&)> setUp;
    std::array<int64_t, 6> counts;  // kud, kudRzm, kei, keiRzm, kzm, kzmRzm
};

// Test names and failure messages show the case by its description.
void PrintTo(const ComparisonCase& c, std::ostream* out) {
    *out << c.what;
}

class ComparisonTest : public EngineTest, public ::testing::WithParamInterface<ComparisonCase> {};

TEST_P(ComparisonTest, CountsWhatARunWouldDo) {
    const ComparisonCase& c = GetParam();
    c.setUp(*this);
    Analyse();
    EXPECT_EQ(Counts(), c.counts) << c.what;
    // Indices 1, 3 and 5 are the byte counters. For "names differ only in case" this is 2 + 7 = 9.
    EXPECT_EQ(state.progress.Total(), c.counts[1] + c.counts[3] + c.counts[5])
        << "every counted file weighs in the progress total";
}

// Seven bytes, so a case's counts show at a glance which file was counted.
const std::string k7(7, '7');

INSTANTIATE_TEST_SUITE_P(
    Rules, ComparisonTest,
    ::testing::Values(ComparisonCase{"extra file",
                                     [](EngineTest& e) { e.Mir("old.txt", k7); },
                                     {1, 7, 0, 0, 0, 0}},
                      ComparisonCase{"extra file kept without deleting",
                                     [](EngineTest& e) {
                                         // NoDelete drops the extra file from the counts
                                         // altogether, leaving all six at zero.
                                         e.state.settings.NoDelete = true;
                                         e.Mir("old.txt", k7);
                                     },
                                     {0, 0, 0, 0, 0, 0}},
                      ComparisonCase{"extra folder with two files",
                                     [](EngineTest& e) {
                                         // Three entries (the folder and its two files) and 2 + 3
                                         // = 5 bytes.
                                         e.Mir("tmp/a", "12");
                                         e.Mir("tmp/b", "345");
                                     },
                                     {3, 5, 0, 0, 0, 0}},
                      ComparisonCase{"new folder with one file",
                                     [](EngineTest& e) { e.Src("docs/a", k7); },
                                     {0, 0, 2, 7, 0, 0}},
                      ComparisonCase{"new empty folder",
                                     [](EngineTest& e) { e.dir.MakeFolder("src/empty"); },
                                     {0, 0, 1, 0, 0, 0}},
                      ComparisonCase{"names differ only in case",
                                     [](EngineTest& e) {
                                         // Names are compared with case: A.txt is deleted (2
                                         // bytes) and a.txt is new (7 bytes).
                                         e.Src("a.txt", k7);
                                         e.Mir("A.txt", "12");
                                     },
                                     {1, 2, 1, 7, 0, 0}},
                      ComparisonCase{"source file facing a mirror folder",
                                     [](EngineTest& e) {
                                         e.Src("x", k7);
                                         // A folder facing a file is not a replacement. The folder
                                         // is deleted with 0 bytes and the file is new.
                                         e.dir.MakeFolder("dst/src/x");
                                     },
                                     {1, 0, 1, 7, 0, 0}},
                      ComparisonCase{"source folder facing a mirror file",
                                     [](EngineTest& e) {
                                         e.Src("x/in", k7);
                                         // The mirror file is deleted (2 bytes), and the source
                                         // folder and its file are both new (7 bytes).
                                         e.Mir("x", "12");
                                     },
                                     {1, 2, 2, 7, 0, 0}},
                      ComparisonCase{"times in one two-second step",
                                     [](EngineTest& e) {
                                         e.Src("t", k7, kTime);
                                         // These times, one second apart, count as equal. In the
                                         // next case a one-second gap shifted by one is a
                                         // replacement, so the comparison goes by two-second
                                         // steps, not by the size of the gap.
                                         e.Mir("t", k7, kTime + 1);
                                     },
                                     {0, 0, 0, 0, 0, 0}},
                      ComparisonCase{"times in neighbouring steps",
                                     [](EngineTest& e) {
                                         e.Src("t", k7, kTime + 1);
                                         e.Mir("t", k7, kTime + 2);
                                     },
                                     {0, 0, 0, 0, 1, 7}},
                      ComparisonCase{"same time, other size",
                                     [](EngineTest& e) {
                                         e.Src("deep/er/t", k7);
                                         // The times match but the sizes differ, so the file is
                                         // replaced, and the source's 7 bytes are counted, not the
                                         // mirror's 1.
                                         e.Mir("deep/er/t", "1");
                                     },
                                     {0, 0, 0, 0, 1, 7}},
                      ComparisonCase{"a mirror link where the source has a file",
                                     [](EngineTest& e) {
                                         e.Src("l", "abc");
                                         // A link never matches a file, even at the same size. It
                                         // is deleted (3 bytes) and the file is new.
                                         e.dir.MakeLink("dst/src/l",
                                                        "abc");  // same size as the file
                                     },
                                     {1, 3, 1, 3, 0, 0}},
                      ComparisonCase{"over the size limit: its mirror copy is left alone",
                                     [](EngineTest& e) {
                                         e.state.settings.LimitFileSize = true;
                                         // Files of exactly 1048576 bytes are over the 1 MB limit:
                                         // grown is neither replaced nor deleted, and new is not
                                         // copied. Only fits, one byte smaller, is counted.
                                         e.state.settings.FileSizeLimitMb = 1;
                                         e.Src("sub/grown", std::string(1048576, 'g'));
                                         e.Mir("sub/grown", "small");
                                         e.Src("new", std::string(1048576, 'n'));
                                         e.Src("fits", std::string(1048575, 'f'));
                                     },
                                     {0, 0, 1, 1048575, 0, 0}},
                      ComparisonCase{"files-only: nothing of Kuda deleted or replaced",
                                     [](EngineTest& e) {
                                         // Files are compared against Kuda itself, flat. same.txt
                                         // matches; other.txt and new.txt count as new (7 + 2 = 9
                                         // bytes); nothing is deleted or replaced.
                                         e.state.settings.CopyOnlyFiles = true;
                                         e.Src("a/same.txt", k7);
                                         e.dir.WriteFile("dst/same.txt", k7, kTime);
                                         e.Src("b/other.txt", k7);
                                         e.dir.WriteFile("dst/other.txt", "1", kTime);
                                         e.Src("c/new.txt", "12");
                                         e.dir.WriteFile("dst/users-own.txt", "keep", kTime);
                                         e.Mir("nested-is-ignored.txt", "1");
                                     },
                                     {0, 0, 2, 9, 0, 0}}),
    CaseName());

TEST_F(EngineTest, IdenticalFoldersAreReportedAsSuch) {
    Src("a", "1");
    Src("sub/b", "22");
    Mir("a", "1");
    Mir("sub/b", "22");
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    // With all six counters at zero, the analysis sets message to the identical-folders text.
    EXPECT_EQ(message, "Папки идентичны");
}

// The source and the mirror are read side by side; the scan total is the source's alone.
TEST_F(EngineTest, ScanTotalIsTheSourcesBytes) {
    Src("a", "12345");
    Src("sub/b", "123");
    Mir("a", "12345");
    Mir("extra/big", std::string(1000, 'x'));
    for (int round = 0; round < 3; ++round) {
        Analyse();
        // 5 + 3 source bytes; the mirror's 1000 extra bytes are left out. Three rounds show the
        // total is set anew by each analysis, not added to.
        EXPECT_EQ(state.ScanTotal.load(), 8);
        EXPECT_EQ(task->kud, 2);  // extra/ and extra/big
        EXPECT_EQ(task->kei, 2);  // sub/ and sub/b
    }
}

TEST_F(EngineTest, PlanNamesEachActionWithItsMirrorPath) {
    Mir("gone.txt");
    Src("fresh/f.txt");
    Src("c.txt", "new");
    Mir("c.txt", "old!");
    std::vector<std::string> plan;
    const PlanObserver observer = [&](const PlannedEntry& entry) {
        const PlanAction action = entry.action;
        const std::string path(entry.path);
        // Any action that is neither Delete nor New is written as a replacement.
        const char* word = action == PlanAction::Delete ? "delete "
                           : action == PlanAction::New  ? "new "
                                                        : "replace ";
        plan.push_back(word + path);
    };
    AnalyseTask(ctx, *task, "pair", message, &observer);
    // A new folder is named with a trailing slash, and every path is the mirror's. The order of
    // the plan is not fixed.
    EXPECT_THAT(plan, UnorderedElementsAreArray(
                          {"delete " + mirror + "/gone.txt", "new " + mirror + "/fresh/f.txt",
                           "new " + mirror + "/fresh/", "replace " + mirror + "/c.txt"}));
}

TEST_F(EngineTest, UnreadableSourceFolderLeavesItsMirrorAlone) {
    Src("keep/readable.txt");
    dir.MakeFolder("src/locked");
    Mir("locked/precious.txt");
    Mir("keep/readable.txt");
    Mir("keep/stale.txt");
    // Listing the source's locked fails, so the mirror's locked/precious.txt is not counted as
    // extra, and one ReadFolder failure is reported for the source path.
    fs.Fail(FsOp::List, src + "/locked", EACCES, PathMatch::Exact);
    Analyse();
    EXPECT_EQ(task->kud, 1) << "only keep/stale.txt is extra";
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].action, FailedAction::ReadFolder);
    EXPECT_EQ(ui.failures[0].path, src + "/locked");

    // The whole source unreadable: nothing of the mirror is extra.
    fs.Fail(FsOp::List, src, EACCES, PathMatch::Exact);
    // The earlier injected failure may still be in place. Failing the top source folder leaves
    // nothing of the mirror counted as extra.
    Analyse();
    EXPECT_EQ(task->kud, 0);
}

TEST_F(EngineTest, LargeRunsAskForProgress) {
    // 301 empty files are enough to set pshl. A source with a single file then clears it, with
    // progress reset between the two analyses.
    for (int i = 0; i < 301; ++i) Src("f" + std::to_string(i), "");
    Analyse();
    EXPECT_TRUE(task->pshl);
    NewTask();
    state.progress.Reset(0);
    task->Otkuda = dir.MakeFolder("small");
    dir.WriteFile("small/one", "1", kTime);
    AnalyseTask(ctx, *task, "pair", message);
    EXPECT_FALSE(task->pshl);
}

}  // namespace
}  // namespace twinfold::testing
