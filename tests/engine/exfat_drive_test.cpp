// Mirrors onto a real exFAT file system, as on a USB drive: a 64 MiB image on a loop device,
// mounted with exfat-fuse once for all tests here. Needs root, /dev/fuse, a loop device and the
// exfatprogs and exfat-fuse tools; without them the tests are skipped, saying why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "engine_fixture.h"
#include "platform/clock.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;

// Runs a shell command; its exit status, and its first line of output in `line`.
int Shell(const std::string& command, std::string* line = nullptr) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string first;
    char buffer[512];
    // All of it: a command stopped by a closed pipe would fail.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        if (first.empty()) first = buffer;
    }
    const int status = pclose(pipe);
    while (!first.empty() && first.back() == '\n') first.pop_back();
    if (line != nullptr) *line = first;
    return status;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

class ExfatDriveTest : public EngineTest {
  public:
    static void SetUpTestSuite() {
        if (geteuid() != 0) return Skip("mounting an exFAT image needs root");
        if (access("/dev/fuse", R_OK | W_OK) != 0) return Skip("no /dev/fuse");
        if (Shell("command -v mkfs.exfat && command -v mount.exfat-fuse && command -v losetup") !=
            0) {
            return Skip("mkfs.exfat, mount.exfat-fuse or losetup missing (exfatprogs, exfat-fuse)");
        }
        image_ = std::make_unique<TempDir>();
        const std::string file = image_->Path("drive.img");
        std::ofstream(file).close();
        std::filesystem::resize_file(file, 64 << 20);
        if (Shell("mkfs.exfat " + Quoted(file)) != 0) return Skip("mkfs.exfat failed");
        if (Shell("losetup -f --show " + Quoted(file), &loop_) != 0 || loop_.empty()) {
            loop_.clear();
            return Skip("no loop device to be had");
        }
        const std::string point = image_->MakeFolder("drive");
        if (Shell("mount.exfat-fuse " + loop_ + " " + Quoted(point)) != 0) {
            return Skip("mount.exfat-fuse refused to mount");
        }
        mountPoint_ = point;
    }

    static void TearDownTestSuite() {
        if (!mountPoint_.empty() && Shell("umount " + Quoted(mountPoint_)) != 0) {
            Shell("umount -l " + Quoted(mountPoint_));
        }
        if (!loop_.empty()) Shell("losetup -d " + loop_);
        mountPoint_.clear();
        loop_.clear();
        image_.reset();
    }

    void SetUp() override {
        if (mountPoint_.empty()) GTEST_SKIP() << skipReason_;
        // Each test has a folder of its own on the drive.
        dst = mountPoint_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(mkdir(dst.c_str(), 0777), 0);
        mirror = dst + "/src";
        NewTask();
    }

    // Unmounts and mounts the drive again, as a stick pulled out and put back: the driver then
    // reads every time from the drive, no longer from what it was told.
    static bool Remount() {
        return Shell("umount " + Quoted(mountPoint_)) == 0 &&
               Shell("mount.exfat-fuse " + loop_ + " " + Quoted(mountPoint_)) == 0;
    }

    std::string FirstListed(const std::set<std::string>& among) {
        std::vector<platform::EntryInfo> entries;
        EXPECT_TRUE(platform::RealFileSystem().ListFolder(src, entries).ok());
        for (const auto& entry : entries) {
            if (among.count(entry.name)) return entry.name;
        }
        return {};
    }

  private:
    static void Skip(const std::string& reason) {
        skipReason_ = "no exFAT drive to test on: " + reason;
        TearDownTestSuite();
    }

    static inline std::unique_ptr<TempDir> image_;
    static inline std::string loop_;
    static inline std::string mountPoint_;
    static inline std::string skipReason_;
};

TEST_F(ExfatDriveTest, TheDriveIsKnownWithoutWritingToIt) {
    Src("Report.txt");
    const platform::VolumeTraits traits = fs.DescribeVolume(mirror);
    EXPECT_TRUE(traits.ignoresCase);
    EXPECT_TRUE(traits.windowsNames);
    EXPECT_TRUE(traits.localTime);
    EXPECT_FALSE(traits.keepsPermissionBits);
    EXPECT_FALSE(traits.keepsLinks);
    EXPECT_EQ(traits.maxFileSize, -1) << "exFAT has no 4 GiB limit";
    Analyse();
    EXPECT_EQ(task->kei, 1);
    EXPECT_TRUE(NamesIn(dst).empty()) << "the analysis left something behind";
    // Linux's own file system keeps letter case.
    EXPECT_FALSE(fs.DescribeVolume(src).ignoresCase);
}

TEST_F(ExfatDriveTest, NamesDifferingOnlyInCaseKeepTheFirstAndSettle) {
    Src("Name.txt", "upper");
    Src("name.txt", "lower");
    Src("Docs/a.txt", "a");
    Src("DOCS/b.txt", "b");
    const std::string keptFile = FirstListed({"Name.txt", "name.txt"});
    const std::string keptFolder = FirstListed({"Docs", "DOCS"});
    Run();
    EXPECT_EQ(task->kei, 3) << "one file, one folder and its file";
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{keptFile, keptFolder}));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/" + keptFile),
              keptFile == "Name.txt" ? "upper" : "lower");
    ASSERT_EQ(ui.failures.size(), 2u);
    for (const auto& failure : ui.failures) {
        const bool file = failure.path.find("ame.txt") != std::string::npos;
        EXPECT_THAT(failure.reason, HasSubstr("не может храниться на этом диске рядом с " +
                                              (file ? keptFile : keptFolder) +
                                              ": имена различаются только регистром букв"));
    }
    ui.failures.clear();
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "the second run copies nothing";
    EXPECT_EQ(ui.failures.size(), 2u) << "and tells the clashes again";
}

TEST_F(ExfatDriveTest, ARenameOnlyInCaseRenamesTheMirrorsEntry) {
    Src("Report.txt", "report");
    Src("Photos/a.jpg", "jpeg");
    Run();
    ASSERT_EQ(NamesIn(mirror), (std::set<std::string>{"Report.txt", "Photos"}));
    ASSERT_EQ(rename((src + "/Report.txt").c_str(), (src + "/REPORT.txt").c_str()), 0);
    ASSERT_EQ(rename((src + "/Photos").c_str(), (src + "/photos").c_str()), 0);
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{0, 0, 0, 0, 2, 0})) << "renamed, nothing copied";
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{"REPORT.txt", "photos"}));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/photos/a.jpg"), "jpeg");
    EXPECT_TRUE(ui.failures.empty());
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// The drive folds letter case in every script: each pair is one name there.
TEST_F(ExfatDriveTest, NamesOfOtherScriptsDifferingInCaseClashAndRenamesFollow) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"λόγος.txt", "ΛΌΓΟΣ.txt"},
        {"Việt.txt", "VIỆT.txt"},
        {"ａｂｃ.txt", "ＡＢＣ.txt"},
        {"Արամ.txt", "ԱՐԱՄ.txt"},
    };
    for (const auto& [lower, upper] : pairs) {
        Src(lower, "lower");
        Src(upper, "upper");
    }
    Run();
    EXPECT_EQ(task->kei, 4) << "one of each pair";
    EXPECT_EQ(ui.failures.size(), 4u);
    EXPECT_EQ(NamesIn(mirror).size(), 4u);
    ui.failures.clear();
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "the second run copies nothing";
    EXPECT_EQ(ui.failures.size(), 4u) << "and tells the clashes again";

    // With one spelling left in the source, a rename to it renames the mirror's entry.
    std::set<std::string> expected;
    for (const auto& [lower, upper] : pairs) {
        const bool lowerKept = NamesIn(mirror).count(lower) == 1;
        ASSERT_EQ(std::remove((src + "/" + (lowerKept ? upper : lower)).c_str()), 0);
        const std::string renamed = lowerKept ? upper : lower;
        ASSERT_EQ(rename((src + "/" + (lowerKept ? lower : upper)).c_str(),
                         (src + "/" + renamed).c_str()),
                  0);
        expected.insert(renamed);
    }
    ui.failures.clear();
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{0, 0, 0, 0, 4, 0})) << "renamed, nothing copied";
    EXPECT_EQ(NamesIn(mirror), expected);
    EXPECT_TRUE(ui.failures.empty());
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// Letters that fold equal but that the drive's own up-case table keeps apart are two names
// there, and both are mirrored; a pair it takes for one stays a clash. What the drive does is
// asked of it here with plain files, not through the program.
TEST_F(ExfatDriveTest, LettersTheDriveKeepsApartAreNoClash) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"ß", "ẞ"}, {"µ", "Μ"}, {"ſ", "S"}, {"ϑ", "Θ"}, {"ǅ", "Ǆ"}, {"a", "A"},
    };
    const std::string scratch = dst + "/scratch";
    ASSERT_EQ(mkdir(scratch.c_str(), 0777), 0);
    std::set<std::string> expected;
    int clashes = 0;
    for (const auto& [one, other] : pairs) {
        const std::string first = "x" + one + ".txt";
        const std::string second = "x" + other + ".txt";
        std::ofstream(scratch + "/" + first) << "probe";
        const bool merged = TempDir::Exists(scratch + "/" + second);
        ASSERT_EQ(std::remove((scratch + "/" + first).c_str()), 0);
        SCOPED_TRACE(first + " " + second + (merged ? " merged" : " kept apart"));
        Src(first, one);
        Src(second, other);
        clashes += merged ? 1 : 0;
        if (!merged) expected.insert({first, second});
    }
    ASSERT_EQ(rmdir(scratch.c_str()), 0);
    EXPECT_GE(clashes, 1) << "a and A are one name on every such drive";
    Run();
    EXPECT_EQ(ui.failures.size(), static_cast<size_t>(clashes));
    for (const std::string& name : expected) {
        EXPECT_TRUE(NamesIn(mirror).count(name)) << name;
        EXPECT_EQ(TempDir::ReadFile(mirror + "/" + name), TempDir::ReadFile(src + "/" + name));
    }
    EXPECT_EQ(NamesIn(mirror).size(), expected.size() + static_cast<size_t>(clashes));
    ui.failures.clear();
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "the second run copies nothing";
    EXPECT_EQ(ui.failures.size(), static_cast<size_t>(clashes));
}

// The drive keeps dates from 1980 to 2107: a file of 1975 comes back as the first moment of
// 1980 once the drive is read anew, and one of 2150 with its year counted modulo 128 (2022).
// Neither is copied again.
TEST_F(ExfatDriveTest, FilesDatedOutsideTheDrivesYearsSettleAfterARemount) {
    const int64_t in1975 = 170856000;   // 1975-06-01 12:00 UTC
    const int64_t in2150 = 5693371200;  // 2150-06-01 12:00 UTC
    Src("1975.txt", "old", in1975);
    Src("2150.txt", "future", in2150);
    Run();
    EXPECT_EQ(task->kei, 2);
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    ASSERT_TRUE(Remount());
    struct stat st;
    ASSERT_EQ(stat((mirror + "/1975.txt").c_str(), &st), 0);
    // 1980-01-01 00:00 local time, give or take the summer hour the driver may count.
    const int64_t first1980 = 315532800 - platform::LocalOffsetSeconds(315532800);
    EXPECT_LE(std::llabs(st.st_mtime - first1980), 3600) << "what the drive stores";
    ASSERT_EQ(stat((mirror + "/2150.txt").c_str(), &st), 0);
    EXPECT_LT(st.st_mtime, in2150 - 100LL * 365 * 86400) << "what the drive stores";
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "nothing copied again";
    EXPECT_EQ(TempDir::ReadFile(mirror + "/2150.txt"), "future");
    ASSERT_TRUE(Remount());
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// A link the drive cannot hold takes no name there: a file whose name differs from it only in
// case is stored, and only the link is told.
TEST_F(ExfatDriveTest, ALinkTheDriveCannotHoldTakesNoPartInACaseClash) {
    Src("Notes.txt", "the file");
    dir.MakeLink("src/notes.txt", "elsewhere");
    Run();
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{"Notes.txt"}));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/Notes.txt"), "the file");
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0].path, mirror + "/notes.txt");
    EXPECT_THAT(ui.failures[0].reason, HasSubstr("символических ссылок"));
}

TEST_F(ExfatDriveTest, FilesOnlyModeNumbersANameTakenInAnotherCase) {
    state.settings.CopyOnlyFiles = true;
    Src("one/A.txt", "first");
    Src("two/a.txt", "second");
    const bool oneFirst = FirstListed({"one", "two"}) == "one";
    Run();
    EXPECT_EQ(task->kei, 2);
    EXPECT_EQ(NamesIn(dst), oneFirst ? (std::set<std::string>{"A.txt", "a_1.txt"})
                                     : (std::set<std::string>{"a.txt", "A_1.txt"}));
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

TEST_F(ExfatDriveTest, NamesAndLinksTheDriveRefusesAreToldAndTheRestGoesOn) {
    Src("a:b.txt");
    Src("why?");
    Src("fine.txt", "fine");
    dir.MakeLink("src/link", "fine.txt");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ui.failures.clear();
        Run();
        EXPECT_EQ(task->kei, round == 1 ? 1 : 0);
        std::set<std::string> reasons;
        for (const auto& failure : ui.failures) reasons.insert(failure.reason);
        EXPECT_EQ(reasons, (std::set<std::string>{
                               "не может храниться на этом диске: его файловая система не "
                               "допускает в именах символ :",
                               "не может храниться на этом диске: его файловая система не "
                               "допускает в именах символ ?",
                               "не может храниться на этом диске: в его файловой системе нет "
                               "символических ссылок",
                           }));
    }
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{"fine.txt"}));
}

TEST_F(ExfatDriveTest, PermissionBitsTheDriveCannotKeepAreNoFailure) {
    TempDir::SetMode(Src("private.txt", "p"), 0600);
    TempDir::SetMode(Src("run.sh", "r"), 0755);
    TempDir::SetMode(dir.MakeFolder("src/closed"), 0700);
    Run();
    EXPECT_EQ(task->kei, 3);
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_EQ(TempDir::ReadFile(mirror + "/private.txt"), "p");
    const int attributesSet = fs.Calls(FsOp::SetAttributes);
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    EXPECT_EQ(fs.Calls(FsOp::SetAttributes), attributesSet) << "no bits to fix";
    EXPECT_TRUE(ui.failures.empty());
}

// What the drive cannot keep is skipped quietly: extended attributes of files and folders, and
// FIFOs of the source are no failures, and the mirror settles.
TEST_F(ExfatDriveTest, ExtendedAttributesAndSpecialFilesAreSkippedQuietly) {
    const std::string file = Src("tagged/a.txt", "a");
    ASSERT_EQ(lsetxattr(file.c_str(), "user.tag", "1", 1, 0), 0);
    ASSERT_EQ(lsetxattr((src + "/tagged").c_str(), "user.tag", "2", 1, 0), 0);
    dir.MakeFifo("src/pipe");
    Run();
    EXPECT_EQ(task->kei, 2);
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_EQ(NamesIn(mirror), std::set<std::string>{"tagged"});
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    EXPECT_TRUE(ui.failures.empty());
}

// Previous versions on the stick: run folders named without colons, two in one second apart,
// the kept files whole, and the mirror settled after a remount.
TEST_F(ExfatDriveTest, PreviousVersionsGetNamesTheDriveTakesAndSettle) {
    state.settings.Versions.enabled = true;
    clock.SetNow(EncodeDateTime({{2026, 5, 4}, {13, 2, 1, 0}}));
    Src("docs/a.txt", "first", kTime);
    Src("gone.txt", "soon deleted", kTime);
    Run();
    ASSERT_TRUE(ui.failures.empty());
    Src("docs/a.txt", "second", kTime + 10);
    TempDir::RemoveTree(src + "/gone.txt");
    Run();
    Src("docs/a.txt", "third", kTime + 20);
    Run();
    EXPECT_TRUE(ui.failures.empty());
    ASSERT_TRUE(Remount());
    const std::string versions = dst + "/.versions/src";
    std::set<std::string> names = NamesIn(versions);
    names.erase(".twinfold.lock");  // the lock runs and prunes of the pair take turns by
    EXPECT_EQ(names, (std::set<std::string>{"2026-05-04 130201", "2026-05-04 130201_2"}));
    EXPECT_EQ(TempDir::ReadFile(versions + "/2026-05-04 130201/docs/a.txt"), "first");
    EXPECT_EQ(TempDir::ReadFile(versions + "/2026-05-04 130201/gone.txt"), "soon deleted");
    EXPECT_EQ(TempDir::ReadFile(versions + "/2026-05-04 130201_2/docs/a.txt"), "second");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/docs/a.txt"), "third");
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

}  // namespace
}  // namespace twinfold::testing
