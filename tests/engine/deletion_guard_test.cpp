// The big-deletion guard on real folders, through the run driver: which plans it stops, what an
// unattended run does instead, and approving what it held back.

#include "engine/deletion_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/held_deletion_approval.h"
#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "engine_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/step_clock.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using ::testing::HasSubstr;
using testing::kTime;
using testing::NamesIn;
using testing::ScopedEnv;
using testing::TempDir;

class DeletionGuardTest : public ::testing::Test {
  public:  // the table cases reach in through lambdas
    DeletionGuardTest()
        : src(dir.MakeFolder("src")),
          dst(dir.MakeFolder("dst")),
          mirror(dst + "/src"),
          store(dir.Path("state")),
          ctx{state, fs, clock, ui},
          driver(ctx) {
        driver.UseHeldDeletions(&store);
    }

    // Files "<prefix>0.txt" .. in a folder, below the source or the mirror.
    void Files(const std::string& where, const std::string& prefix, int count,
               const std::string& bytes = "data") {
        for (int i = 0; i < count; ++i)
            dir.WriteFile(where + "/" + prefix + std::to_string(i) + ".txt", bytes, kTime);
    }

    // One run of the pair, by the schedule (nobody to ask) or by hand.
    RunOutcome RunOnce(bool byHand) {
        auto entry = std::make_shared<AListZadan>();
        entry->Otkuda = src;
        entry->Kuda = dst;
        state.RunQueue.push_back(entry);
        const size_t before = state.HistoryList.size();
        driver.StartRun(byHand, false, "");
        driver.WaitForWorkers();
        ui.RunQueuedCalls();
        if (state.HistoryList.size() == before) return RunOutcome{};
        return state.HistoryList.back()->outcome;
    }

    std::optional<HeldDeletions> Held() {
        std::optional<HeldDeletions> held;
        std::string where;
        EXPECT_TRUE(store.Find(src, dst, held, where).ok()) << where;
        return held;
    }

    TempDir dir;
    std::string src, dst, mirror;
    HeldDeletionStore store;
    testing::FaultInjectingFileSystem fs{platform::RealFileSystem()};
    ProgramState state;
    testing::RecordingUserInterface ui;
    testing::StepClock clock;
    EngineContext ctx;
    RunDriver driver;
};

struct GuardCase {
    const char* what;
    std::function<void(DeletionGuardTest&)> make;
    bool fires;
};

class GuardCases : public DeletionGuardTest, public ::testing::WithParamInterface<GuardCase> {};

// A scheduled run of each pair: where the guard fires, not one entry of the mirror goes and the
// run says how many were held back; where it is silent, the mirror follows the source.
TEST_P(GuardCases, AScheduledRunHoldsBackOnlyABigDeletion) {
    GetParam().make(*this);
    const std::set<std::string> mirrorBefore = NamesIn(mirror);
    const std::set<std::string> source = NamesIn(src);
    const RunOutcome outcome = RunOnce(false);
    ASSERT_TRUE(outcome.Finished());
    if (GetParam().fires) {
        EXPECT_EQ(outcome.result, RunResult::Done);
        EXPECT_GT(outcome.heldDeletions, 0);
        EXPECT_EQ(outcome.done.kud, 0);
        for (const std::string& name : mirrorBefore)
            EXPECT_TRUE(NamesIn(mirror).count(name)) << name;
        EXPECT_TRUE(Held().has_value());
        ASSERT_FALSE(state.PopupQueue.empty());
        EXPECT_THAT(state.PopupQueue.back(), HasSubstr("Отложено удалений: "));
        EXPECT_THAT(state.HistoryList.back()->Puti, HasSubstr("Отложено удалений: "));
    } else {
        EXPECT_EQ(outcome.heldDeletions, 0);
        EXPECT_FALSE(Held().has_value());
        if (!state.settings.NoDelete) {
            EXPECT_EQ(NamesIn(mirror), source);
        }
    }
}

const GuardCase kGuardCases[] = {
    {"source emptied but for one file",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "f", 20);
         t.Files("src", "f", 1);
     },
     true},
    {"mirror made from another source of the same name",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "theirs", 15, "their data");
         t.Files("src", "mine", 15, "my data");
     },
     true},
    {"10 of 12",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "f", 12);
         t.Files("src", "f", 2);
     },
     true},
    {"51 percent of a large mirror",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "f", 1000);
         for (int i = 510; i < 1000; ++i)
             t.dir.WriteFile("src/f" + std::to_string(i) + ".txt", "data", kTime);
     },
     true},
    {"files inside deleted folders count",
     [](DeletionGuardTest& t) {
         t.Files("dst/src/old", "f", 30);
         t.Files("dst/src", "keep", 5);
         t.Files("src", "keep", 5);
     },
     true},
    {"first copy", [](DeletionGuardTest& t) { t.Files("src", "f", 30); }, false},
    {"9 deletions",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "f", 10);
         t.Files("src", "f", 1);
     },
     false},
    {"exactly 50 percent",
     [](DeletionGuardTest& t) {
         t.Files("dst/src", "f", 40);
         for (int i = 20; i < 40; ++i)
             t.dir.WriteFile("src/f" + std::to_string(i) + ".txt", "data", kTime);
     },
     false},
    {"renamed folder of 1000 files",
     [](DeletionGuardTest& t) {
         for (int i = 0; i < 1000; ++i) {
             const std::string name = "/f" + std::to_string(i) + ".txt";
             const std::string bytes(static_cast<size_t>(i % 7), 'x');
             t.dir.WriteFile("dst/src/Old name" + name, bytes, kTime);
             t.dir.WriteFile("src/New name" + name, bytes, kTime);
         }
         TempDir::SetMtime(t.dir.Path("dst/src/Old name"), kTime - 600);
         TempDir::SetMtime(t.dir.Path("src/New name"), kTime - 600);
     },
     false},
    {"no delete",
     [](DeletionGuardTest& t) {
         t.state.settings.NoDelete = true;
         t.Files("dst/src", "f", 20);
         t.Files("src", "f", 1);
     },
     false},
    {"forced",
     [](DeletionGuardTest& t) {
         t.state.deletionLimits.forced = true;
         t.Files("dst/src", "f", 20);
         t.Files("src", "f", 1);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Plans, GuardCases, ::testing::ValuesIn(kGuardCases), testing::CaseName());

// A source folder that cannot be read plans no deletion of its mirror: the guard has nothing to
// weigh, and nothing of that folder's mirror goes.
TEST_F(DeletionGuardTest, AnUnreadableSourceFolderPlansNoDeletion) {
    Files("dst/src/locked", "f", 30);
    Files("src/locked", "f", 30);
    fs.Fail(testing::FsOp::List, src + "/locked", EACCES);
    const RunOutcome outcome = RunOnce(false);
    EXPECT_EQ(outcome.heldDeletions, 0);
    EXPECT_EQ(outcome.done.kud, 0);
    EXPECT_EQ(NamesIn(mirror + "/locked").size(), 30u);
}

// By hand the run asks in words, with the list, and No (the default) leaves everything as it
// was. An unmounted drive's empty mount folder is such a source: the guard of unattended runs
// against an empty source does not stand in front of a hand-started one.
TEST_F(DeletionGuardTest, AHandRunAsksAndNoLeavesTheMirrorAlone) {
    Files("dst/src", "f", 1300);
    ui.defaultNoAnswer = false;
    const RunOutcome declined = RunOnce(true);
    EXPECT_EQ(declined.result, RunResult::Running);  // no record: nothing ran
    ASSERT_EQ(ui.defaultNoQuestions.size(), 1u);
    const std::string& question = ui.defaultNoQuestions[0];
    EXPECT_THAT(question, HasSubstr("удалит 1\u00a0300 из 1\u00a0300 элементов"));
    EXPECT_THAT(question, HasSubstr("\r" + mirror + "/f"));
    EXPECT_THAT(question, HasSubstr("и ещё 1\u00a0200"));  // the first hundred are listed
    EXPECT_EQ(NamesIn(mirror).size(), 1300u);
    EXPECT_TRUE(ui.confirmations.empty());

    ui.defaultNoAnswer = true;
    const RunOutcome confirmed = RunOnce(true);
    EXPECT_EQ(confirmed.result, RunResult::Done);
    EXPECT_EQ(confirmed.done.kud, 1300);
    EXPECT_TRUE(NamesIn(mirror).empty());
}

// Unattended, the copies and replacements are made, nothing is deleted, and the held list
// names exactly the top-most entries that would have gone. Approving deletes those still extra
// and nothing else.
TEST_F(DeletionGuardTest, HeldDeletionsAreExactAndApprovingDeletesOnlyWhatIsStillExtra) {
    Files("dst/src", "gone", 11);
    Files("dst/src/old folder", "f", 3);
    dir.WriteFile("dst/src/keep.txt", "old", kTime - 100);
    dir.WriteFile("src/keep.txt", "new", kTime);
    dir.WriteFile("src/new.txt", "new", kTime);

    const RunOutcome outcome = RunOnce(false);
    EXPECT_EQ(outcome.heldDeletions, 15);  // 11 files, the folder and its 3
    EXPECT_EQ(outcome.done.kei, 1);
    EXPECT_EQ(outcome.done.kzm, 1);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/keep.txt"), "new");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/new.txt"), "new");
    EXPECT_EQ(NamesIn(mirror).size(), 14u);
    const std::optional<HeldDeletions> held = Held();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->count, 15);
    std::set<std::string> expected{"old folder/"};
    for (int i = 0; i < 11; ++i) expected.insert("gone" + std::to_string(i) + ".txt");
    EXPECT_EQ(std::set<std::string>(held->paths.begin(), held->paths.end()), expected);

    // One held file came back to the source, and a new extra file appeared in the mirror.
    dir.WriteFile("src/gone0.txt", "data", kTime);
    dir.WriteFile("dst/src/not held.txt", "x", kTime);
    const HeldDeletionApproval approval = ApproveHeldDeletions(ctx, store, src, dst);
    ui.RunQueuedCalls();
    EXPECT_EQ(approval.result, HeldDeletionApproval::Result::Done);
    EXPECT_EQ(approval.deleted, 14);  // 10 files, the folder and its 3
    EXPECT_EQ(NamesIn(mirror),
              (std::set<std::string>{"gone0.txt", "keep.txt", "new.txt", "not held.txt"}));
    EXPECT_FALSE(Held().has_value());
    EXPECT_EQ(ApproveHeldDeletions(ctx, store, src, dst).result,
              HeldDeletionApproval::Result::NoneHeld);
}

// Approving goes through the run's own delete step: with the Trash on, the held entries go to
// the Trash, not away for good.
TEST_F(DeletionGuardTest, ApprovingUsesTheTrashWhenTheSettingsSaySo) {
    ScopedEnv home("HOME", dir.MakeFolder("home"));
    ScopedEnv data("XDG_DATA_HOME", dir.MakeFolder("home/.local/share"));
    Files("dst/src", "gone", 12);
    Files("src", "kept", 1);
    RunOnce(false);
    ASSERT_TRUE(Held().has_value());
    state.settings.UseRecycleBin = true;
    const HeldDeletionApproval approval = ApproveHeldDeletions(ctx, store, src, dst);
    EXPECT_EQ(approval.deleted, 12);
    EXPECT_EQ(NamesIn(mirror), std::set<std::string>{"kept0.txt"});
    EXPECT_EQ(NamesIn(dir.Path("home/.local/share/Trash/files")).size(), 12u);
}

// A later run that finds the source back to normal forgets what an earlier one held.
TEST_F(DeletionGuardTest, ASourceBackToNormalForgetsTheHeldDeletions) {
    Files("dst/src", "f", 20);
    Files("src", "f", 1);
    EXPECT_GT(RunOnce(false).heldDeletions, 0);
    ASSERT_TRUE(Held().has_value());
    Files("src", "f", 20);
    const RunOutcome normal = RunOnce(false);
    EXPECT_EQ(normal.heldDeletions, 0);
    EXPECT_FALSE(Held().has_value());
    EXPECT_EQ(NamesIn(mirror).size(), 20u);
}

TEST(DeletionGuardTexts, CountsAreGroupedAsTheLanguageWritesNumbers) {
    TextFormats point;
    point.DecimalSeparator = ".";
    const TextFormats comma;  // the built-in tables' own
    EXPECT_EQ(GroupedCount(999, point), "999");
    EXPECT_EQ(GroupedCount(1240, point), "1,240");
    EXPECT_EQ(GroupedCount(1000000, point), "1,000,000");
    EXPECT_EQ(GroupedCount(1240, comma), "1\u00a0240");
}

}  // namespace
}  // namespace twinfold
