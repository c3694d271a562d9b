// What the big-deletion guard adds to a run's comparison: the comparison of a large pair (half
// of its folders renamed, the worst case for the rename matching) is timed as a run does it,
// then the guard's own bookkeeping is replayed alone on the same plan and timed.
//
// usage: twinfold-deletion-guard-bench [folders] [filesPerFolder] [rounds]

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/program_state.h"
#include "engine/analysis.h"
#include "engine/deletion_guard.h"
#include "engine/deletion_tally.h"
#include "engine/file_ops.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/silent_ui.h"

using namespace twinfold;
using Clock = std::chrono::steady_clock;

namespace {

// Every file and folder on both sides gets this one modification time, so the two trees differ
// only in the names of the renamed folders.
constexpr int64_t kTime = 1700000000;

// The stream is a temporary, so it is closed at the end of its statement, before utime runs; a
// later write would move the file's modification time off kTime.
void WriteFile(const std::string& path, int size) {
    std::ofstream(path) << std::string(static_cast<size_t>(size), 'x');
    const utimbuf times{kTime, kTime};
    utime(path.c_str(), &times);
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 from atoi; with 0 folders or files the loops below make
    // nothing.
    const int folders = argc > 1 ? std::atoi(argv[1]) : 200;
    const int files = argc > 2 ? std::atoi(argv[2]) : 500;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    char pattern[] = "/tmp/twinfold-guard-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    // The mirror is the folder named after the source inside the destination, so a run of src into
    // dst compares src with dst/src.
    const std::string src = root + "/src", dst = root + "/dst", mirror = dst + "/src";
    for (int f = 0; f < folders; ++f) {
        // Every other folder is renamed in the source since the mirror was made.
        const std::string mirrorFolder = mirror + "/d" + std::to_string(f);
        // Even folders keep their name d<f> and odd ones become renamed<f>, so the default 200
        // folders give 100 renamed ones, each with contents identical to its old mirror copy.
        const std::string sourceFolder = src + (f % 2 == 0 ? "/d" : "/renamed") + std::to_string(f);
        std::filesystem::create_directories(mirrorFolder);
        std::filesystem::create_directories(sourceFolder);
        for (int i = 0; i < files; ++i) {
            const std::string name = "/file" + std::to_string(i) + ".dat";
            // Sizes cycle through 0 to 96 bytes, the same on both sides, so only the folder name
            // tells a pair apart.
            WriteFile(mirrorFolder + name, i % 97);
            WriteFile(sourceFolder + name, i % 97);
        }
        // Folder times are set after their files are written, because creating the files changes
        // the folder's modification time.
        const utimbuf times{kTime, kTime};
        utime(mirrorFolder.c_str(), &times);
        utime(sourceFolder.c_str(), &times);
    }

    ProgramState state;
    testing::SilentUserInterface ui;
    EngineContext ctx{state, platform::RealFileSystem(), platform::SystemClock(), ui};
    // Starts high so the first round's time always wins the min and the best of all rounds is
    // kept.
    double comparison = 1e9;
    AListZadan task;
    for (int round = 0; round < rounds; ++round) {
        // The task is reset each round, so counts from one analysis do not carry into the next.
        InitTask(task, false);
        task.Otkuda = src;
        task.Kuda = dst;
        std::string message;
        const auto start = Clock::now();
        AnalyseTask(ctx, task, PairText(src, dst, true), message);
        comparison = std::min(comparison, Seconds(Clock::now() - start));
    }
    // These counts come from the last round's analysis and are only reported and fed to the
    // replay.
    const int64_t deletions = task.kud, renamed = task.Deletions.renamed;
    const int64_t entries = task.Deletions.mirrorEntries;
    const bool big = IsBigDeletion(state, task);

    // The plan's deletions and new entries, as the count walks hand them to the guard: the
    // top-most deleted folders with what they hold, and every new entry.
    std::vector<std::pair<std::string, AListFiles>> deleted, added;
    // Each odd folder f gives one deleted mirror folder d<f> and one added folder renamed<f> with
    // its files, matching what the disk pair above holds.
    for (int f = 1; f < folders; f += 2) {
        AListFiles gone;
        gone.Name = "d" + std::to_string(f);
        gone.Size = -1;
        gone.DT = kTime;
        // Each pair is the parent path with its trailing slash, then the entry inside it.
        deleted.emplace_back(mirror + "/", std::move(gone));
        const std::string inside = mirror + "/renamed" + std::to_string(f) + "/";
        for (int i = 0; i < files; ++i) {
            AListFiles file;
            file.Name = "file" + std::to_string(i) + ".dat";
            file.Size = i % 97;
            file.DT = kTime;
            added.emplace_back(inside, std::move(file));
        }
        AListFiles folder;
        folder.Name = "renamed" + std::to_string(f);
        folder.Size = -1;
        folder.DT = kTime;
        added.emplace_back(mirror + "/", std::move(folder));
    }
    // Bytes in one folder: with 500 files, five full cycles of 0..96 give 23280, and files 485 to
    // 499 add 0..14, for 23385.
    int64_t folderBytes = 0;
    for (int i = 0; i < files; ++i) folderBytes += i % 97;
    double bookkeeping = 1e9;
    int64_t replayedRenames = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        // The tally is rebuilt each round so every timed round starts from empty, and its root
        // carries the same trailing slash as the folder paths handed to it.
        DeletionTally tally(DestinationRules(task.Destination), mirror + "/");
        tally.AddMirrorEntries(entries);
        for (const auto& [folder, entry] : deleted)
            tally.Deleted(folder, entry, files + 1, folderBytes);
        for (const auto& [folder, entry] : added)
            tally.Added(folder, entry, entry.IsFolder() ? files + 1 : 1,
                        entry.IsFolder() ? folderBytes : entry.Size);
        DeletionPlan plan;
        tally.Finish(plan);
        replayedRenames = plan.renamed;
        bookkeeping = std::min(bookkeeping, Seconds(Clock::now() - start));
    }
    std::printf("pair: %d folders of %d files, every other folder renamed\n", folders, files);
    std::printf("plan: %lld deletions of %lld mirror entries, %lld of them renames; big: %s\n",
                static_cast<long long>(deletions), static_cast<long long>(entries),
                static_cast<long long>(renamed), big ? "yes" : "no");
    std::printf("comparison (best of %d): %.3f s\n", rounds, comparison);
    std::printf("guard bookkeeping alone (best of %d): %.5f s, renames %lld\n", rounds, bookkeeping,
                static_cast<long long>(replayedRenames));
    std::printf("ratio: %.3f %% of the comparison\n", 100.0 * bookkeeping / comparison);
    std::filesystem::remove_all(root);
    // The exit status is 0 only when the bookkeeping takes less than 1 % of the comparison.
    return bookkeeping < comparison / 100 ? 0 : 1;
}
