#pragma once
// A fresh engine over real temporary folders: the source <tmp>/src, the destination
// <tmp>/dst (mirror <tmp>/dst/src), the failing file-system double in front of the real one,
// a recording user interface and a stepping clock.

#include <dirent.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "common/program_state.h"
#include "engine/analysis.h"
#include "engine/engine_context.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/validation.h"
#include "support/fault_injecting_file_system.h"
#include "support/recording_ui.h"
#include "support/step_clock.h"
#include "support/temp_dir.h"

namespace twinfold::testing {

constexpr int64_t kTime = 1700000000;  // an even second

// The names in a folder as the disk holds them, read raw; empty when it cannot be read.
inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* item = readdir(d)) {
            const std::string name = item->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// A table case's test name: its `what` with every character but letters and digits as "_".
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    }
};

class EngineTest : public ::testing::Test {
  public:  // the table cases reach in through lambdas
    EngineTest() {
        src = dir.MakeFolder("src");
        dst = dir.MakeFolder("dst");
        mirror = dst + "/src";
        NewTask();
    }

    void NewTask() {
        task = std::make_shared<AListZadan>();
        task->Otkuda = src;
        task->Kuda = dst;
    }

    // Source and mirror files, relative to their folders.
    std::string Src(const std::string& relative, const std::string& bytes = "data",
                    int64_t mtime = kTime) {
        return dir.WriteFile("src/" + relative, bytes, mtime);
    }
    std::string Mir(const std::string& relative, const std::string& bytes = "data",
                    int64_t mtime = kTime) {
        return dir.WriteFile("dst/src/" + relative, bytes, mtime);
    }

    void Analyse() {
        state.progress.Reset(0);
        message.clear();
        AnalyseTask(ctx, *task, PairText(task->Otkuda, task->Kuda, true), message);
    }
    // Analyses and executes in the main-thread mode, as a hand-started run would.
    void Run() {
        Analyse();
        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        ui.RunQueuedCalls();
    }
    // Counts of a fresh analysis (what a next run would do).
    std::array<int64_t, 6> Counts() const {
        return {task->kud, task->kudRzm, task->kei, task->keiRzm, task->kzm, task->kzmRzm};
    }

    TempDir dir;
    std::string src, dst, mirror;
    FaultInjectingFileSystem fs{platform::RealFileSystem()};
    StepClock clock;
    RecordingUserInterface ui;
    ProgramState state;
    EngineContext ctx{state, fs, clock, ui};
    TaskPtr task;
    std::string message;
};

}  // namespace twinfold::testing
