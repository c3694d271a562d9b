// Checking a task, measuring it, a dry run and a run that was declined or had nothing to do
// leave the disk as they found it: a missing destination is how an unplugged drive looks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

// A named check run against a task whose destination does not exist. The test then confirms that
// no part of that destination's path was made.
struct CheckCase {
    const char* what;
    std::function<void(EngineTest&)> check;
};

// Prints a case by its description alone, so gtest's failure output names the check instead of
// showing the struct's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.what;
}

class ChecksWriteNothingTest : public EngineTest,
                               public ::testing::WithParamInterface<CheckCase> {};

// The queue entry takes only Otkuda and Kuda from the fixture's task, so a run started here sees
// the same source and missing destination as the other checks.
void RunByHand(EngineTest& e) {
    RunDriver driver(e.ctx);
    const TaskPtr entry = NewQueueEntry(e.ctx);
    entry->Otkuda = e.task->Otkuda;
    entry->Kuda = e.task->Kuda;
    driver.StartRun(true, false, "");
}

// Kuda points two folders below media. Checking media itself catches any folder the check made
// along that path, not only the last one.
TEST_P(ChecksWriteNothingTest, AMissingDestinationStaysMissing) {
    Src("photo.jpg", "jpeg");
    task->Kuda = dir.Path("media/usb/backup");
    GetParam().check(*this);
    EXPECT_FALSE(TempDir::Exists(dir.Path("media"))) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ChecksWriteNothingTest,
    ::testing::Values(CheckCase{"validation",
                                [](EngineTest& e) {
                                    std::string reason;
                                    // Validation must accept a task whose destination is missing,
                                    // without making that destination.
                                    EXPECT_TRUE(ValidateTask(e.ctx, *e.task, reason)) << reason;
                                }},
                      CheckCase{"folder sizes",
                                [](EngineTest& e) {
                                    int64_t sources = 0, destinations = 0;
                                    // SizeO is 4 because the only source file holds the four bytes
                                    // "jpeg". SizeK is 0 because the missing destination is
                                    // measured without being made.
                                    ComputeFolderSizes(e.ctx, *e.task, sources, destinations);
                                    EXPECT_EQ(e.task->SizeO, 4);
                                    EXPECT_EQ(e.task->SizeK, 0);
                                }},
                      CheckCase{"dry run",
                                [](EngineTest& e) {
                                    int planned = 0;
                                    // Counting the observer's calls shows the dry run planned
                                    // exactly one entry, the photo, while writing nothing.
                                    const PlanObserver observer = [&planned](const PlannedEntry&) {
                                        ++planned;
                                    };
                                    AnalyseTask(e.ctx, *e.task, "pair", e.message, &observer);
                                    EXPECT_EQ(planned, 1);
                                }},
                      CheckCase{"declined run",
                                [](EngineTest& e) {
                                    // Yes to creating the folder, then No to the run.
                                    e.ui.defaultNoAnswer = true;
                                    e.ui.confirmAnswer = false;
                                    RunByHand(e);
                                    // One question and one confirmation prove that the run got
                                    // past the destination question and stopped at the run
                                    // confirmation. Even after a yes to creating the folder,
                                    // declining the run must leave nothing behind.
                                    EXPECT_EQ(e.ui.defaultNoQuestions.size(), 1u);
                                    EXPECT_EQ(e.ui.confirmations.size(), 1u);
                                }},
                      CheckCase{"missing destination declined",
                                [](EngineTest& e) {
                                    // With the fixture's default answers, the destination question
                                    // is asked once and no confirmation follows, so the run ends
                                    // at that question.
                                    RunByHand(e);
                                    EXPECT_EQ(e.ui.defaultNoQuestions.size(), 1u);
                                    EXPECT_TRUE(e.ui.confirmations.empty());
                                }},
                      CheckCase{"run by hand with nothing to copy",
                                [](EngineTest& e) {
                                    // With the only source file removed there is nothing to copy:
                                    // no run confirmation is asked, and the missing destination
                                    // must still not appear.
                                    TempDir::RemoveTree(e.src + "/photo.jpg");
                                    RunByHand(e);
                                    EXPECT_TRUE(e.ui.confirmations.empty());
                                }},
                      CheckCase{"files-only validation",
                                [](EngineTest& e) {
                                    // Files-only mode takes its own validation path, which must
                                    // also leave the missing destination alone.
                                    e.state.settings.CopyOnlyFiles = true;
                                    std::string reason;
                                    EXPECT_TRUE(ValidateTask(e.ctx, *e.task, reason)) << reason;
                                }}),
    CaseName());

// Here Kuda keeps the fixture's existing destination, so even an empty source gets its mirror
// folder. This is the counterpart of the missing-destination cases.
TEST_F(ChecksWriteNothingTest, AnExistingDestinationGetsTheMirrorOfAnEmptySource) {
    RunByHand(*this);
    EXPECT_TRUE(TempDir::Exists(mirror));
}

}  // namespace
}  // namespace twinfold::testing
