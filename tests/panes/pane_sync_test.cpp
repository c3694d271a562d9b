/*
 * Checks how dropping folders between a pane's two trees, and pressing the sync buttons, become
 * mirror runs. RecordingRuns stands in for the run driver: it records each question, queued pair,
 * remembered task and started run, and answers every question with a fixed value. DropFolders
 * takes the dragged nodes, the node dropped on and two flags. It returns what the pane's path
 * fields should show, and it asks the driver to confirm or queue, remember and start.
 * SyncPaneFolders does the same from two typed paths. The tests read the recorded vectors to learn
 * which steps happened and in what order.
 */
#include "panes/pane_sync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using testing::TempDir;

struct RecordingRuns final : PaneRuns {
    // Both flags default to letting a run through. Tests set canQueue false to mimic a busy run,
    // and answer false to decline the question.
    bool canQueue = true;
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::pair<std::string, std::string>> queued;
    std::vector<std::pair<std::string, std::string>> remembered;
    std::vector<std::string> runs;
    int beeps = 0;
    // What the run does to the disk (the mirror folder appears).
    std::function<void()> onRun;

    bool CanQueue() override { return canQueue; }
    // Records the question text, queues the pair only when the answer is yes, and returns that
    // answer.
    bool ConfirmAndQueue(const std::string& source, const std::string& target,
                         const std::string& pairText) override {
        questions.push_back(pairText);
        if (answer) queued.emplace_back(source, target);
        return answer;
    }
    void Queue(const std::string& source, const std::string& target) override {
        queued.emplace_back(source, target);
    }
    void Remember(const std::string& source, const std::string& target) override {
        remembered.emplace_back(source, target);
    }
    // onRun fires inside StartRun, so its disk change is in place before DropFolders goes on. The
    // test can then see whether the tree picked up the new folder.
    void StartRun(const std::string& pairText) override {
        runs.push_back(pairText);
        if (onRun) onRun();
    }
    void AckBeep() override { ++beeps; }
};

struct DropFixture : ::testing::Test {
    TempDir dir;
    NullFolderMonitor monitor;
    PaneContext pc{platform::RealFileSystem(), monitor, true, {}};
    FolderTree left;
    FolderTree right;
    RecordingRuns runs;

    // Both roots are filled, so L's three folders and R's target exist as nodes before any drop.
    // target itself stays unfilled, or closed, although it holds old.
    void SetUp() override {
        dir.MakeFolder("L/one");
        dir.MakeFolder("L/two");
        dir.MakeFolder("L/three");
        dir.MakeFolder("R/target/old");
        AddDriveNodes(left, {{dir.Path("L"), NodeKind::Volume}});
        AddDriveNodes(right, {{dir.Path("R"), NodeKind::Volume}});
        FillFolderNode(left, pc, *left.Roots()[0]);
        FillFolderNode(right, pc, *right.Roots()[0]);
    }
    FolderNode* L(const std::string& name) { return FindNodeByPath(left, dir.Path("L/" + name)); }
    FolderNode* Target() { return FindNodeByPath(right, dir.Path("R/target")); }
};

TEST_F(DropFixture, OneFolderAsksWithTheLeftFolderFirstBothWays) {
    runs.onRun = [&] { dir.MakeFolder("R/target/one"); };
    // Drags one from the left tree onto target in the right tree; the right tree is passed as the
    // one that receives the drop.
    DropResult r = DropFolders(runs, right, pc, {L("one")}, Target(), true, false);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.sourceField, dir.Path("L/one"));
    EXPECT_EQ(r.targetField, dir.Path("R/target"));
    // The pair text puts the left path first, with a two-space-padded arrow showing the direction.
    const std::string forward = dir.Path("L/one") + "  ->  " + dir.Path("R/target");
    EXPECT_EQ(runs.questions, std::vector<std::string>{forward});
    EXPECT_EQ(runs.runs, std::vector<std::string>{forward});
    // Dropping one folder makes one remembered task.
    EXPECT_EQ(runs.remembered.size(), 1u);
    // The new mirror folder shows under the closed target.
    ASSERT_EQ(Target()->children.size(), 1u);
    EXPECT_EQ(Target()->children[0]->name, "one");

    // From the right tree onto the left one: the left folder still stands first.
    runs = RecordingRuns{};
    // target is filled here so that old becomes a node that can be dragged.
    FillFolderNode(right, pc, *Target());
    DropFolders(runs, left, pc, {FindNodeByPath(right, dir.Path("R/target/old"))}, L("two"), false,
                false);
    // Dragged from right to left, the arrow turns to "<-", and the left path still stands first.
    EXPECT_EQ(runs.questions,
              std::vector<std::string>{dir.Path("L/two") + "  <-  " + dir.Path("R/target/old")});
}

TEST_F(DropFixture, NoMeansNoRunAndNoNewNode) {
    runs.answer = false;
    DropFolders(runs, right, pc, {L("one")}, Target(), true, false);
    EXPECT_TRUE(runs.runs.empty());
    EXPECT_TRUE(runs.remembered.empty());
    // A declined question neither starts a run nor adds the new folder's node.
    EXPECT_TRUE(Target()->children.empty());
}

TEST_F(DropFixture, SeveralFoldersQueueOnlyExistingPairsInOneRunWithoutAQuestion) {
    ::rmdir(dir.Path("L/two").c_str());
    DropResult r =
        DropFolders(runs, right, pc, {L("one"), L("two"), L("three")}, Target(), true, false);
    // With more than one folder no question is asked: the pairs are queued directly.
    EXPECT_TRUE(runs.questions.empty());
    const std::string t = dir.Path("R/target");
    EXPECT_EQ(runs.queued, (std::vector<std::pair<std::string, std::string>>{
                               {dir.Path("L/one"), t}, {dir.Path("L/three"), t}}));
    EXPECT_EQ(runs.remembered, runs.queued);
    EXPECT_EQ(runs.runs, std::vector<std::string>{""});  // the driver names each pair
    // One acknowledgement for the whole batch.
    EXPECT_EQ(runs.beeps, 1);
    EXPECT_EQ(r.sourceField, dir.Path("L/three"));  // the field ends with the last one
}

TEST_F(DropFixture, NothingHappensOnEmptySpaceOrWhileARunIsBusy) {
    // A null target stands for a drop on empty space, which is not handled.
    DropResult r = DropFolders(runs, right, pc, {L("one")}, nullptr, true, false);
    EXPECT_FALSE(r.handled);
    // canQueue false stands for a run already busy, and the drop is refused before any question is
    // asked.
    runs.canQueue = false;
    r = DropFolders(runs, right, pc, {L("one")}, Target(), true, false);
    EXPECT_FALSE(r.handled);
    EXPECT_TRUE(runs.questions.empty());
    EXPECT_TRUE(runs.runs.empty());
}

TEST_F(DropFixture, SyncButtonsQueueOnePairOnlyForExistingFolders) {
    const std::string l = dir.Path("L/one");
    const std::string r = dir.Path("R/target");
    // Spaces and tabs around a field are trimmed. An empty other field means nothing is queued.
    SyncPaneFolders(runs, pc.fs, "  " + l + "\t", "", true);  // empty other field
    // A target folder that does not exist also queues nothing.
    SyncPaneFolders(runs, pc.fs, l, dir.Path("R/missing"), true);
    EXPECT_TRUE(runs.questions.empty());
    SyncPaneFolders(runs, pc.fs, " " + l + " ", r, true);
    // For the right pane's button the right field comes first in the call. The text still leads
    // with the left path and points "<-", and the queued pair runs from right to left.
    SyncPaneFolders(runs, pc.fs, r, l, false);  // the right pane's button
    EXPECT_EQ(runs.questions, (std::vector<std::string>{l + "  ->  " + r, l + "  <-  " + r}));
    EXPECT_EQ(runs.queued, (std::vector<std::pair<std::string, std::string>>{{l, r}, {r, l}}));
    // Each button press starts its own run.
    EXPECT_EQ(runs.runs.size(), 2u);
    EXPECT_TRUE(runs.remembered.empty());  // buttons never make tasks
}

}  // namespace
}  // namespace twinfold::panes
