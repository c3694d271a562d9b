// The files-only mode writes into the user's own folder: it never replaces or deletes what is
// there, and every source file arrives under a name of its own.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Name -> contents of the files directly in a folder.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && e->d_type == DT_REG) {
                files[name] = TempDir::ReadFile(folder + "/" + name);
            }
        }
        closedir(d);
    }
    return files;
}

class FilesOnlyTest : public EngineTest {
  protected:
    FilesOnlyTest() { state.settings.CopyOnlyFiles = true; }

    std::vector<std::string> Plan() {
        std::vector<std::string> plan;
        const PlanObserver observer = [&](const PlannedEntry& entry) {
            const PlanAction action = entry.action;
            const std::string path(entry.path);
            EXPECT_EQ(action, PlanAction::New) << path;
            plan.push_back(path.substr(dst.size() + 1));
        };
        state.progress.Reset(0);
        AnalyseTask(ctx, *task, "pair", message, &observer);
        return plan;
    }
    void Execute() {
        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        ui.RunQueuedCalls();
    }
};

TEST_F(FilesOnlyTest, WhatKudaHoldsIsNeverReplacedAndDifferentFilesArriveNumbered) {
    Src("a/same.txt", "same");
    dir.WriteFile("dst/same.txt", "same", kTime);
    Src("b/other.txt", "source's");
    dir.WriteFile("dst/other.txt", "user's own", kTime);
    dir.WriteFile("dst/other_1.txt", "also the user's", kTime);
    Src("c/README", "newer");
    dir.WriteFile("dst/README", "older", kTime - 60);
    Src("d/big.bin", std::string(kLargeFileBytes, 'b'));  // goes through the copy worker
    dir.WriteFile("dst/big.bin", "small", kTime);

    EXPECT_THAT(Plan(), UnorderedElementsAre("other_2.txt", "README_1", "big_1.bin"));
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{0, 0, 3, 8 + 5 + kLargeFileBytes, 0, 0}));
    Execute();
    EXPECT_THAT(ui.failures, IsEmpty());
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{0, 0, 3, 8 + 5 + kLargeFileBytes, 0, 0}));
    const std::map<std::string, std::string> files = FilesIn(dst);
    EXPECT_EQ(files.at("same.txt"), "same");
    EXPECT_EQ(files.at("other.txt"), "user's own");
    EXPECT_EQ(files.at("other_1.txt"), "also the user's");
    EXPECT_EQ(files.at("other_2.txt"), "source's");
    EXPECT_EQ(files.at("README"), "older");
    EXPECT_EQ(files.at("README_1"), "newer");
    EXPECT_EQ(files.at("big.bin"), "small");
    EXPECT_EQ(files.at("big_1.bin").size(), static_cast<size_t>(kLargeFileBytes));
    EXPECT_EQ(files.size(), 8u);

    // Each source file is found again under the name it got: nothing more arrives.
    EXPECT_THAT(Plan(), IsEmpty());
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// Two different files of one name, size and time in different folders: both arrive, beside
// a user's file of that name or not, and the next run finds both there.
TEST_F(FilesOnlyTest, EveryFileOfOneNameSizeAndTimeArrives) {
    for (const bool kudaHoldsTheName : {false, true}) {
        SCOPED_TRACE(kudaHoldsTheName ? "Kuda holds x.txt" : "Kuda is empty");
        TempDir::RemoveTree(src);
        TempDir::RemoveTree(dst);
        dir.MakeFolder("dst");
        NewTask();
        Src("a/x.txt", "AAAA");
        Src("b/x.txt", "BBBB");
        std::vector<std::string> expected = {"AAAA", "BBBB"};
        if (kudaHoldsTheName) {
            dir.WriteFile("dst/x.txt", "the user's", kTime);
            expected.push_back("the user's");
        }

        EXPECT_EQ(Plan().size(), 2u);
        Execute();
        EXPECT_THAT(ui.failures, IsEmpty());
        EXPECT_EQ(task->kei, 2);
        std::vector<std::string> contents;
        for (const auto& [name, bytes] : FilesIn(dst)) contents.push_back(bytes);
        EXPECT_THAT(contents, UnorderedElementsAreArray(expected));
        if (kudaHoldsTheName) {
            EXPECT_EQ(TempDir::ReadFile(dst + "/x.txt"), "the user's");
        }

        EXPECT_THAT(Plan(), IsEmpty());
    }
}

}  // namespace
}  // namespace twinfold::testing
