/*
 * Checks how Prune removes old version runs of one mirrored folder: by age, by a count of runs to
 * keep, and by a free-space floor, while sparing the newest run. The fixture builds run folders
 * under dst/.versions/src whose names encode a time relative to the fixed kNow. It lists them back
 * through ListVersionRuns and calls Prune against a FaultInjectingFileSystem whose reported free
 * space each test sets. Tests about age or count set the free space to 2^40 bytes so the space
 * rule never acts.
 */
#include "versions/retention.h"

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_dir.h"

namespace twinfold::versions {
namespace {

using testing::FaultInjectingFileSystem;
using testing::TempDir;

// Fixed clock for every Prune call, so a run's age is an exact offset in seconds.
constexpr std::time_t kNow = 1780000000;
constexpr std::time_t kDay = 86400;

class RetentionTest : public ::testing::Test {
  public:
    // A run folder `age` seconds before now holding one file of `bytes` bytes.
    std::string MakeRun(std::time_t age, size_t bytes = 100) {
        // The name carries the run's time, so Prune sees an age of exactly `age` seconds relative
        // to kNow.
        const std::string name = RunFolderName(kNow - age);
        dir.WriteFile("dst/.versions/src/" + name + "/sub/file.bin", std::string(bytes, 'x'));
        return name;
    }
    std::vector<std::string> RunNames() {
        std::vector<VersionRun> runs;
        EXPECT_TRUE(ListVersionRuns(fs, folder, runs).ok());
        std::vector<std::string> names;
        for (const VersionRun& run : runs) names.push_back(run.name);
        return names;
    }
    PruneResult PruneWith(VersionSettings rules, bool dryRun = false) {
        return Prune(fs, folder, dir.Path("dst"), rules, kNow, dryRun);
    }

    TempDir dir;
    // Wraps the real file system so each test can dictate the free space Prune sees.
    FaultInjectingFileSystem fs{platform::RealFileSystem()};
    const std::string folder = dir.Path("dst/.versions/src");
};

TEST(FreeSpaceFloor, ATenthOfTheDriveUpToOneGibibyte) {
    const VersionSettings defaults;
    // The default floor is a tenth of the drive size, capped at kLargestDefaultFloor:
    // 5,000,000,000 gives 500,000,000.
    EXPECT_EQ(FreeSpaceFloor(defaults, 5'000'000'000), 500'000'000);
    EXPECT_EQ(FreeSpaceFloor(defaults, 10 * kLargestDefaultFloor), kLargestDefaultFloor);
    EXPECT_EQ(FreeSpaceFloor(defaults, 100 * kLargestDefaultFloor), kLargestDefaultFloor);
    EXPECT_EQ(FreeSpaceFloor(defaults, 0), kLargestDefaultFloor);  // size unknown
    VersionSettings set;
    // An explicit setting overrides the drive-based default, so zero yields a zero floor.
    set.freeFloorBytes = 0;
    EXPECT_EQ(FreeSpaceFloor(set, 5'000'000'000), 0);
}

TEST_F(RetentionTest, AgeRemovesRunsThatAreNoLongerYoungerThanTheDays) {
    fs.SetFreeSpace(int64_t{1} << 40);
    const std::string past = MakeRun(40 * kDay);
    MakeRun(30 * kDay);  // exactly the limit: no longer younger
    const std::string younger = MakeRun(30 * kDay - 1);
    const std::string recent = MakeRun(kDay);
    VersionSettings rules;
    // With only one run required to stay, the default day limit decides the rest; the cases show
    // that limit to be thirty days.
    rules.keepRuns = 1;
    const PruneResult pruned = PruneWith(rules);
    ASSERT_TRUE(pruned.failure.ok()) << pruned.failure.Message();
    ASSERT_EQ(pruned.removed.size(), 2u);
    EXPECT_EQ(pruned.removed[0].run.name, past);
    // Two removed runs of 100 bytes each.
    EXPECT_EQ(pruned.bytes, 200);
    EXPECT_EQ(pruned.entries, 4);  // a folder and a file in each
    EXPECT_EQ(RunNames(), (std::vector<std::string>{younger, recent}));
}

TEST_F(RetentionTest, TheLastRunsStayWhateverTheirAgeAndTheNewestAlways) {
    fs.SetFreeSpace(int64_t{1} << 40);
    std::vector<std::string> names;
    // Ages of 500, 400, 300, 200 and 100 days, stored oldest first, all beyond the day limit.
    for (int i = 5; i >= 1; --i) names.push_back(MakeRun(i * 100 * kDay));
    VersionSettings rules;
    rules.keepRuns = 3;
    // keepRuns 3 protects the three newest, so only the two oldest go on age.
    EXPECT_EQ(PruneWith(rules).removed.size(), 2u);
    EXPECT_EQ(RunNames(), (std::vector<std::string>(names.begin() + 2, names.end())));
    rules.keepRuns = 0;
    rules.keepDays = 0;
    EXPECT_EQ(PruneWith(rules).removed.size(), 2u);
    EXPECT_EQ(RunNames(), (std::vector<std::string>{names.back()}));
    // With only the newest run left, another prune removes nothing even with both limits at zero.
    EXPECT_TRUE(PruneWith(rules).removed.empty());
}

TEST_F(RetentionTest, ADriveShortOfSpaceLosesTheOldestRunsFirstButNeverTheNewest) {
    std::vector<std::string> names;
    for (int i = 4; i >= 1; --i) names.push_back(MakeRun(i * 60));  // all young, all kept
    VersionSettings rules;
    // Each run holds 100 bytes, so with 1000 free the two oldest must go: after one, 1100 is still
    // below 1150, and after two, 1200 is not.
    rules.freeFloorBytes = 1150;
    const struct {
        int64_t free;
        size_t removed;
    } cases[] = {
        {1150, 0},  // at the floor: nothing goes
        {1149, 1},  // one byte short: the oldest run frees enough
        {1000, 2},
        {0, 3},  // never enough: all but the newest
    };
    for (const auto& one : cases) {
        fs.SetFreeSpace(one.free);
        // A dry run reports what would go without removing it, so the same four runs serve every
        // case.
        const PruneResult dry = PruneWith(rules, true);
        EXPECT_EQ(dry.removed.size(), one.removed) << one.free;
        for (size_t i = 0; i < dry.removed.size(); ++i) {
            EXPECT_EQ(dry.removed[i].run.name, names[i]);
            EXPECT_TRUE(dry.removed[i].forSpace);
        }
        EXPECT_EQ(RunNames(), names) << "a dry run removes nothing";
    }
    fs.SetFreeSpace(1000);
    EXPECT_EQ(PruneWith(rules).removed.size(), 2u);
    EXPECT_EQ(RunNames(), (std::vector<std::string>{names[2], names[3]}));
}

TEST_F(RetentionTest, NothingIsPrunedWhileARunOfThePairHoldsTheVersions) {
    fs.SetFreeSpace(int64_t{1} << 40);
    MakeRun(400 * kDay);
    MakeRun(300 * kDay);
    platform::FileLock running;
    // Holding the pair's versions lock makes Prune give up with EWOULDBLOCK instead of waiting.
    ASSERT_TRUE(platform::FileLock::Acquire(VersionsLockPath(folder), running).ok());
    VersionSettings rules;
    rules.keepRuns = 1;
    const PruneResult pruned = PruneWith(rules);
    EXPECT_EQ(pruned.failure.error, EWOULDBLOCK);
    EXPECT_TRUE(pruned.removed.empty());
    EXPECT_EQ(RunNames().size(), 2u);
    running.Release();
    // Once the lock is released, keepRuns 1 removes the older of the two runs.
    EXPECT_EQ(PruneWith(rules).removed.size(), 1u);
}

}  // namespace
}  // namespace twinfold::versions
