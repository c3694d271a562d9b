#include "store/side_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/data_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;
using RecordingUi = testing::RecordingUserInterface;

// Every kind of value, program-wide and per task, comes back from the file as it went in; a
// mirror folder with dots, quotes and spaces stays one key.
TEST(SideFile, ValuesOfEveryKindAndTaskOwnValuesComeBack) {
    SideSettings written;
    written.Set("versions.keep_days", int64_t{30});
    written.Set("versions.enabled", true);
    written.Set("guard.max_delete_share", 0.5);
    written.Set("note", std::string("строка \"в кавычках\""));
    written.Set("exclude.patterns", std::vector<std::string>{"*.tmp", "cache/"});
    const std::string mirror = "/media/stick 1/my.docs \"v2\"";
    written.SetTask(mirror, "versions.keep_days", int64_t{5});

    SideSettings read;
    std::string reason;
    ASSERT_TRUE(ParseSideText(SideText(written), read, reason)) << reason << SideText(written);
    EXPECT_EQ(read.Values(), written.Values());
    EXPECT_EQ(read.Tasks(), written.Tasks());
    EXPECT_FALSE(read.Changed());

    EXPECT_EQ(read.TaskInteger(mirror, "versions.keep_days", 1), 5);
    // A task without its own value takes the program's, then the fallback.
    EXPECT_EQ(read.TaskInteger("/other", "versions.keep_days", 1), 30);
    EXPECT_EQ(read.TaskInteger("/other", "versions.runs", 10), 10);
    // A value of another type reads as the fallback, an integer as a number.
    EXPECT_EQ(read.Flag("versions.keep_days", true), true);
    EXPECT_DOUBLE_EQ(read.Number("versions.keep_days", 0), 30.0);

    // Editing a task moves its values with its mirror folder.
    read.MoveTask(mirror, "/media/stick 1/renamed");
    EXPECT_EQ(read.TaskInteger("/media/stick 1/renamed", "versions.keep_days", 1), 5);
    EXPECT_TRUE(read.Changed());
}

// The side file goes with the data file: loaded with it, saved only when one of its values
// changed, and a damaged one never stops the data file nor gets lost.
TEST(SideFile, TravelsWithTheDataFileAndADamagedOneIsSetAside) {
    TempDir dir;
    const std::string data = dir.Path("Posl.ofs");
    const std::string side = dir.Path("Posl.toml");
    {
        ProgramState state;
        RecordingUi ui;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
        EXPECT_FALSE(TempDir::Exists(side)) << "nothing to keep, no file";
        state.sideSettings.Set("example.count", int64_t{12});
        // Owners are a setting of the window's page, kept beside the data file.
        state.settings.KeepOwners = false;
        state.MarkModified();
        ASSERT_TRUE(SaveDataFile(state, ui, data));
        EXPECT_FALSE(state.sideSettings.Changed());
    }
    {
        ProgramState state;
        RecordingUi ui;
        EXPECT_EQ(LoadDataFile(state, ui, data), DataFileResult::Loaded);
        EXPECT_EQ(state.sideSettings.Integer("example.count", 0), 12);
        EXPECT_FALSE(state.settings.KeepOwners);
        EXPECT_TRUE(ui.boxes.empty());
    }

    const std::string damaged = "[example\ncount = = 3\n";
    dir.WriteFile("Posl.toml", damaged);
    ProgramState state;
    state.settings.UseSound = false;
    RecordingUi ui;
    state.MarkModified();
    ASSERT_TRUE(SaveDataFile(state, ui, data));
    ProgramState loaded;
    EXPECT_EQ(LoadDataFile(loaded, ui, data), DataFileResult::Loaded);
    EXPECT_FALSE(loaded.settings.UseSound) << "the data file loads whatever the side file holds";
    EXPECT_EQ(loaded.sideSettings.Integer("example.count", 30), 30);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(side), std::string::npos) << ui.boxes[0].text;
    EXPECT_NE(ui.boxes[0].text.find("line"), std::string::npos) << ui.boxes[0].text;

    // A save with nothing changed in it leaves the damaged file for the user to look at.
    loaded.MarkModified();
    ASSERT_TRUE(SaveDataFile(loaded, ui, data));
    EXPECT_EQ(TempDir::ReadFile(side), damaged);
    // The first change sets it aside under a dated name and writes the new one.
    loaded.sideSettings.Set("example.count", int64_t{7});
    loaded.MarkModified();
    ASSERT_TRUE(SaveDataFile(loaded, ui, data));
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Posl.toml.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(TempDir::ReadFile(entry.path().string()), damaged);
        }
    }
    EXPECT_EQ(aside, 1);
    ProgramState again;
    EXPECT_EQ(LoadDataFile(again, ui, data), DataFileResult::Loaded);
    EXPECT_EQ(again.sideSettings.Integer("example.count", 30), 7);
}

}  // namespace
}  // namespace twinfold
