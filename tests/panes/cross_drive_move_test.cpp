// A move to another drive deletes from the source only what it copied as it was: a file changed
// right after its copy stays, even when the change kept its size and time.

#include "panes/cross_drive_move.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "support/extended_attributes.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using testing::TempDir;

// Changes a source file right after its copy is made, before the move deletes the source.
class ChangingAfterCopy : public testing::FaultInjectingFileSystem {
  public:
    using FaultInjectingFileSystem::FaultInjectingFileSystem;
    std::map<std::string, std::function<void(const std::string&)>> changes;

    platform::Status CopyFile(const std::string& source, const std::string& target,
                              const std::string& within, bool replace,
                              const platform::CopyProgress& progress,
                              platform::RefusedAttributes* refused) override {
        const platform::Status copied =
            FaultInjectingFileSystem::CopyFile(source, target, within, replace, progress, refused);
        if (const auto change = changes.find(source); change != changes.end())
            change->second(source);
        return copied;
    }
};

constexpr int64_t kTime = 1700000000;

// Where the kernel stamps changes from a coarse clock, a change made within the same tick as
// the file's last one keeps its change time: the test waits for the tick to pass (at most a few
// milliseconds) by touching a probe until its change time is later.
void LetTheChangeClockTick(TempDir& dir, const std::string& written) {
    struct stat before {};
    ASSERT_EQ(::stat(written.c_str(), &before), 0);
    for (int i = 0; i < 1000000; ++i) {
        struct stat probe {};
        dir.WriteFile("probe", "p");
        ASSERT_EQ(::stat(dir.Path("probe").c_str(), &probe), 0);
        if (probe.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            probe.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
    }
    ::unlink(dir.Path("probe").c_str());
}

TEST(CrossDriveMove, AFileChangedAfterItsCopyStaysWhateverTheChangeKept) {
    TempDir dir;
    TempDir shm("/dev/shm");
    const std::string from = dir.MakeFolder("a");
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        // Rewritten in place and stamped with the old time, as `touch -r` does.
        {"rewritten.txt",
         [](const std::string& path) {
             FILE* file = fopen(path.c_str(), "r+");
             ASSERT_NE(file, nullptr);
             fputs("NEW", file);
             fclose(file);
             TempDir::SetMtime(path, kTime, 5);
         }},
        {"bits.txt", [](const std::string& path) { TempDir::SetMode(path, 0600); }},
        {"attribute.txt",
         [](const std::string& path) { testing::SetAttribute(path, "user.tag", "new"); }},
        // Saved anew under another name and renamed over it: another inode, same size and time.
        {"replaced.txt",
         [&dir](const std::string& path) {
             const std::string fresh = dir.WriteFile("fresh.txt", "NEW", kTime, 5);
             ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
         }},
    };
    ChangingAfterCopy fs(platform::RealFileSystem());
    for (const auto& c : cases) {
        dir.WriteFile(std::string("a/") + c.name, "old", kTime, 5);
        fs.changes[dir.Path(std::string("a/") + c.name)] = c.change;
    }
    dir.WriteFile("a/untouched.txt", "same", kTime);
    LetTheChangeClockTick(dir, dir.Path("a/untouched.txt"));
    const LanguageTable language;

    const CrossDriveMoveResult result =
        MoveAcrossDrives(fs, language, from, shm.Path("a"), shm.path());
    ASSERT_TRUE(result.Copied());
    EXPECT_FALSE(TempDir::Exists(dir.Path("a/untouched.txt")));
    EXPECT_EQ(TempDir::ReadFile(shm.Path("a/untouched.txt")), "same");
    ASSERT_EQ(result.stayed.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string("a/") + c.name);
        EXPECT_TRUE(TempDir::Exists(path));
        EXPECT_EQ(TempDir::ReadFile(shm.Path(std::string("a/") + c.name)), "old");
        EXPECT_NE(std::find(result.stayed.begin(), result.stayed.end(),
                            path + " — " + language.LangText(kChangedDuringMoveRow)),
                  result.stayed.end());
    }
    EXPECT_EQ(TempDir::ReadFile(dir.Path("a/rewritten.txt")), "NEW");
    EXPECT_EQ(testing::AttributeOf(dir.Path("a/attribute.txt"), "user.tag"), "new");
}

}  // namespace
}  // namespace twinfold::panes
