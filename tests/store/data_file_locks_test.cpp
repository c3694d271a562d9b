/*
 * Checks the locks around the data file. ChangeDataFile loads the file as it is now and hands that
 * state to a callback. It saves only when the load succeeded, the callback returned true, and no
 * window holds the file. WindowClaim marks a file as held by one window; this refuses other claims
 * and every ChangeDataFile on it until Release. Each test starts from a file holding a single task
 * noted "on disk".
 */
#include "store/data_file_locks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;
using RecordingUi = testing::RecordingUserInterface;

// Tasks differ only in their note, so Notes() can tell them apart.
TaskPtr Task(const std::string& note) {
    auto task = std::make_shared<AListZadan>();
    InitTask(*task, true);
    task->Otkuda = "/a";
    task->Kuda = "/b";
    task->Prim = note;
    return task;
}

class DataFileLocksTest : public ::testing::Test {
  protected:
    DataFileLocksTest() {
        ProgramState state;
        state.TaskList.push_back(Task("on disk"));
        EXPECT_TRUE(SaveDataFile(state, ui, path));
    }
    ChangeOutcome AddNote(const std::string& note, bool* called = nullptr) {
        ProgramState state;
        // The callback edits the state just loaded from disk, not the caller's empty one. That is
        // why earlier notes survive each change.
        return ChangeDataFile(path, state, ui, [&](ProgramState& now) {
            if (called) *called = true;
            now.TaskList.push_back(Task(note));
            return true;
        });
    }
    std::vector<std::string> Notes() {
        ProgramState state;
        // Each call reloads from disk, so it shows only what was really saved.
        EXPECT_EQ(LoadDataFile(state, ui, path), DataFileResult::Loaded);
        std::vector<std::string> notes;
        for (const TaskPtr& task : state.TaskList) notes.push_back(task->Prim);
        return notes;
    }

    TempDir dir;
    RecordingUi ui;
    // Declared after dir, so dir is built before its path is taken.
    const std::string path = dir.Path("Posl.ofs");
};

TEST_F(DataFileLocksTest, AChangeIsMadeToTheFileAsItIsNow) {
    EXPECT_EQ(AddNote("one").result, ChangeResult::Saved);
    EXPECT_EQ(AddNote("two").result, ChangeResult::Saved);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"on disk", "one", "two"}));

    // A declined change leaves the file untouched.
    const auto before = std::filesystem::last_write_time(path);
    ProgramState state;
    const ChangeOutcome declined =
        ChangeDataFile(path, state, ui, [](ProgramState&) { return false; });
    EXPECT_EQ(declined.result, ChangeResult::Unchanged);
    // An unchanged write time shows the file was not rewritten when the callback returned false.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);

    // A file that does not load is never written.
    dir.WriteFile("Posl.ofs", "not a data file");
    bool called = false;
    const ChangeOutcome damaged = AddNote("three", &called);
    EXPECT_EQ(damaged.result, ChangeResult::Failed);
    EXPECT_EQ(damaged.loaded, DataFileResult::Damaged);
    // With the load reporting Damaged, the callback never runs and the bytes stay as they were.
    EXPECT_FALSE(called);
    EXPECT_EQ(TempDir::ReadFile(path), "not a data file");
}

TEST_F(DataFileLocksTest, AWindowsClaimKeepsOthersOutUntilItGoes) {
    EXPECT_FALSE(WindowHasDataFile(path));
    WindowClaim first;
    ASSERT_EQ(first.Claim(path), WindowClaim::Result::Claimed);
    EXPECT_TRUE(WindowHasDataFile(path));

    // A second window on the same file, also through a link to it, finds it taken.
    const std::string link = dir.MakeLink("link.ofs", path);
    WindowClaim second;
    EXPECT_EQ(second.Claim(link), WindowClaim::Result::HeldByAnother);
    EXPECT_TRUE(WindowHasDataFile(link));

    bool called = false;
    // The change is refused before the callback runs, so nothing is written while a window holds
    // the file.
    EXPECT_EQ(AddNote("while the window is open", &called).result, ChangeResult::WindowOpen);
    EXPECT_FALSE(called);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"on disk"}));

    first.Release();
    EXPECT_FALSE(WindowHasDataFile(path));
    EXPECT_EQ(AddNote("after").result, ChangeResult::Saved);
    // The same WindowClaim object that failed earlier can claim the file once it has been
    // released.
    EXPECT_EQ(second.Claim(link), WindowClaim::Result::Claimed);
}

}  // namespace
}  // namespace twinfold
