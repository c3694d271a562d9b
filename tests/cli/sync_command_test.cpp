// `twinfold sync` end to end, on real temporary folders.

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "cli/sync_folders.h"
#include "support/scoped_env.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A fixed modification time, so repeated runs compare equal times and a second run can find
// nothing to do.
constexpr int64_t kTime = 1700000000;

using SyncCommandTest = SyncFoldersTest;

// UTF-16LE with a byte-order mark.
std::string Utf16Le(const std::string& ascii) {
    // Byte-order mark FF FE, then each ASCII char followed by a zero byte; e.g. "a\r" gives FF FE
    // 61 00 0D 00.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// Runs without the fixture, in its own TempDir, since every case must fail before any folder is
// used.
TEST(SyncUsage, WrongUsageExitsWithTwo) {
    TempDir dir;
    // A language file whose text has an empty line between "a" and "b", and a folder with a .lng
    // name: both must be rejected as usage errors.
    dir.WriteFile("empty-line.lng", Utf16Le("a\r\n\r\nb"));
    dir.MakeFolder("folder.lng");
    // Missing or extra operands, an unknown option, a zero or non-numeric --limit-mb, --lang with
    // no value, and unusable or unknown languages. Each must exit 2 with a message on stderr.
    const std::vector<std::vector<std::string>> cases = {
        {"sync"},
        {"sync", "only-one"},
        {"sync", "a", "b", "c"},
        {"sync", "a", "b", "--bogus"},
        {"sync", "a", "b", "--limit-mb", "0"},
        {"sync", "a", "b", "--limit-mb", "12x"},
        {"sync", "a", "b", "--lang"},
        {"sync", "a", "b", "--lang", dir.Path("no-such.lng")},
        {"sync", "a", "b", "--lang", dir.Path("empty-line.lng")},
        {"sync", "a", "b", "--lang", dir.Path("folder.lng")},
        {"sync", "a", "b", "--lang", "NoSuchLanguage"},
    };
    for (const auto& args : cases) {
        const CliResult result = RunCli(args, dir.path());
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(result.err.empty());
    }
}

TEST_F(SyncCommandTest, MirrorsOnceThenFindsTheFoldersIdentical) {
    // Bytes 0xFF 0xFE make the name invalid UTF-8; it must be copied byte for byte under the same
    // name.
    const std::string odd = std::string("n\xff\xfe") + ".txt";  // not valid UTF-8
    dir.WriteFile("src/" + odd, "odd bytes", kTime);
    dir.WriteFile("src/sub/a.txt", "alpha", kTime);
    // Only in the mirror: the one deletion, 5 bytes.
    dir.WriteFile("dst/src/stale.txt", "stale", kTime);

    CliResult result = Sync({"--yes"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Обнаружено"));
    // Added = 3: the odd file, the folder sub and sub/a.txt. The bytes are 9 ("odd bytes") + 5
    // ("alpha") = 14.
    EXPECT_THAT(result.out, HasSubstr(src + "  ->  " + dst +
                                      "  -  удалено = 1  ( 5 байт ), "
                                      "добавлено = 3  ( 14 байт ), "
                                      "заменено = 0"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/" + odd), "odd bytes");
    EXPECT_FALSE(TempDir::Exists(mirror + "/stale.txt"));

    // The second run copies nothing, so the comparison of names, sizes and times must settle after
    // one run.
    result = Sync({"--yes"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("  -  Папки идентичны"));
}

TEST_F(SyncCommandTest, DryRunPrintsThePlanAndChangesNothing) {
    dir.WriteFile(std::string("src/n\xff.txt"), "n", kTime);
    dir.WriteFile("src/c.txt", "new", kTime);
    // Same time but 3 against 5 bytes, so c.txt is planned as a replacement.
    dir.WriteFile("dst/src/c.txt", "older", kTime);
    dir.WriteFile("dst/src/old.txt", "o", kTime);
    const CliResult result = Sync({"--dry-run"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Each plan line is an action word and the full mirror path; the 0xFF byte is shown escaped as
    // \xFF.
    EXPECT_THAT(result.out, HasSubstr("удалить " + mirror + "/old.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("новый " + mirror + "/n\\xFF.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("заменить " + mirror + "/c.txt\n"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/old.txt"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/c.txt"), "older");
}

// A dry run nobody confirms stands for an unattended run: what that would refuse, it refuses.
TEST_F(SyncCommandTest, AnUnattendedDryRunRefusesAMissingDestination) {
    dir.WriteFile("src/a.txt", "a", kTime);
    // No --yes and no terminal, with a destination that does not exist: exit 1, no plan lines, and
    // the folder is not created.
    const CliResult dry = RunCli({"sync", src, dir.Path("unplugged"), "--dry-run"}, dir.path());
    EXPECT_EQ(dry.status, 1);
    EXPECT_THAT(dry.err, HasSubstr("Резервный диск не существует"));
    EXPECT_THAT(dry.out, Not(HasSubstr("новый ")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("unplugged")));
}

// --no-owner: as root the copies are root's, and owners are neither compared nor fixed; without
// it they are the source's.
TEST_F(SyncCommandTest, NoOwnerLeavesTheCopiesToWhoeverRuns) {
    // Only a process with effective uid 0 can chown a file to another user.
    if (geteuid() != 0) GTEST_SKIP() << "only a privileged process may give files away";
    const std::string file = dir.WriteFile("src/theirs.txt", "data", kTime);
    // Gives the source file a uid and gid other than root's.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    // Returns uid_t(-1) when lstat fails, so a missing copy fails the owner check rather than
    // matching.
    auto ownerOf = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
    };
    CliResult result = Sync({"--yes", "--no-owner"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ownerOf(mirror + "/theirs.txt"), 0u);
    // A second --no-owner run finds nothing to do: the owner mismatch with the source is not
    // counted as a difference.
    result = Sync({"--yes", "--no-owner"});
    EXPECT_THAT(result.out, HasSubstr("Папки идентичны"));
    EXPECT_EQ(ownerOf(mirror + "/theirs.txt"), 0u);
    // Without --no-owner the owner is compared again and the copy is given the source's uid.
    result = Sync({"--yes"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ownerOf(mirror + "/theirs.txt"), 65534u);
}

// --verify: the copies are read back and compared, and the run says how it read them back.
TEST_F(SyncCommandTest, VerifySaysHowTheCopiesWereReadBack) {
    dir.WriteFile("src/a.txt", "data", kTime);
    const CliResult result = Sync({"--yes", "--verify"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(mirror + "/a.txt"), "data");
    EXPECT_THAT(result.out, HasSubstr("копии проверены чтением с диска"));
    // The read-back notice appears only with --verify.
    EXPECT_THAT(Sync({"--yes"}).out, Not(HasSubstr("копии проверены")));
}

// "Do not delete" keeps the user's extra entries, never the temporary copies a killed run left.
TEST_F(SyncCommandTest, DoNotDeleteStillRemovesLeftoverTemporaries) {
    dir.WriteFile("src/sub/a.txt", "a", kTime);
    // A source file whose name looks like a temporary is real data and must be copied.
    dir.WriteFile("src/.twinfold-Src123.part", "a source file of that name", kTime);
    // Two names of the temporary pattern, in the mirror's root and in sub, which the source also
    // has: both go despite --no-delete.
    dir.WriteFile("dst/src/.twinfold-Ab12cd.part", "half", kTime);
    dir.WriteFile("dst/src/sub/.twinfold-Zz99yy.part", "half", kTime);
    dir.WriteFile("dst/src/mine.txt", "mine", kTime);
    // Same prefix but not the pattern, so it counts as the user's own file and stays.
    dir.WriteFile("dst/src/.twinfold-mine.txt", "not our pattern", kTime);
    // A temporary inside a folder that exists only in the mirror stays.
    dir.WriteFile("dst/src/extra/.twinfold-Qq11ww.part", "inside an extra folder", kTime);
    const CliResult result = Sync({"--yes", "--no-delete"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(TempDir::Exists(mirror + "/.twinfold-Ab12cd.part"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/sub/.twinfold-Zz99yy.part"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/.twinfold-Src123.part"), "a source file of that name");
    EXPECT_TRUE(TempDir::Exists(mirror + "/mine.txt"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/.twinfold-mine.txt"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/extra/.twinfold-Qq11ww.part"));
}

TEST_F(SyncCommandTest, RefusalsPrintTheReasonAndExitWithOne) {
    // A missing source is refused with exit 1.
    CliResult result = RunCli({"sync", dir.Path("missing"), dst, "--yes"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Исходная папка не существует"));

    // The mirror would be dir.path() + "/src", which is the source itself, so the run is refused.
    result = RunCli({"sync", src, dir.path(), "--yes"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Нельзя копировать саму в себя"));
}

TEST_F(SyncCommandTest, WithoutATerminalItAsksForYesAndDoesNothing) {
    dir.WriteFile("src/a.txt", "a", kTime);
    const CliResult result = Sync({});
    // No terminal and no --yes: exit 3, --yes named on stderr, and nothing copied.
    EXPECT_EQ(result.status, 3);
    EXPECT_THAT(result.err, HasSubstr("--yes"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/a.txt"));
}

// Marks a file immutable, which no process may replace, not even a privileged one; cleared
// again at the end of the scope.
class Immutable {
  public:
    // Reads the current flags and adds FS_IMMUTABLE_FL. set_ is true only if the kernel accepted
    // it; that needs CAP_LINUX_IMMUTABLE and filesystem support.
    explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0) {
            const int on = flags_ | FS_IMMUTABLE_FL;
            set_ = ioctl(fd_, FS_IOC_SETFLAGS, &on) == 0;
        }
    }
    // Puts back the original flags only if they were changed, so the file can be removed again.
    // The descriptor is closed either way.
    ~Immutable() {
        if (set_) ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) close(fd_);
    }
    bool set() const { return set_; }

  private:
    // -1 when open failed; then no ioctl is attempted.
    int fd_;
    // The flags as they were before, restored by the destructor.
    int flags_ = 0;
    bool set_ = false;
};

TEST_F(SyncCommandTest, EntriesThatFailAreListedAndTheExitIsFour) {
    dir.WriteFile("src/c.txt", "new", kTime);
    // The mirror copy is 60 seconds older, so a replacement is planned, and the immutable flag
    // makes it fail.
    const Immutable locked(dir.WriteFile("dst/src/c.txt", "old!", kTime - 60));
    if (!locked.set()) GTEST_SKIP() << "cannot make a file immutable here";
    dir.WriteFile("src/fine.txt", "f", kTime);
    const CliResult result = Sync({"--yes", "--quiet"});
    // Exit 4: the run finished, but an entry failed. The failure names the path, and the other
    // files are still copied.
    EXPECT_EQ(result.status, 4);
    EXPECT_THAT(result.err, HasSubstr("не удалось заменить " + mirror + "/c.txt: "));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/fine.txt"), "f");
}

TEST_F(SyncCommandTest, OptionsSetTheSettingsOfTheRun) {
    dir.WriteFile("src/deep/f.txt", "f", kTime);
    dir.WriteFile("src/.hidden", "h", kTime);
    dir.WriteFile("dst/src/extra.txt", "e", kTime);
    // --no-delete keeps the mirror's extra.txt, and --hidden copies the dot-file.
    EXPECT_EQ(Sync({"--yes", "--no-delete", "--hidden", "--threads"}).status, 0);
    EXPECT_TRUE(TempDir::Exists(mirror + "/extra.txt"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/.hidden"));
    EXPECT_TRUE(TempDir::Exists(mirror + "/deep/f.txt"));

    // Dot-files are data: in by default, out only with --no-hidden.
    const std::string flat = dir.MakeFolder("flat");
    // --files-only puts deep/f.txt straight into flat as f.txt, with no src or deep folder. "2"
    // picks a language by its number.
    EXPECT_EQ(
        RunCli({"sync", src, flat, "--yes", "--files-only", "--lang", "2"}, dir.path()).status, 0);
    EXPECT_EQ(TempDir::ReadFile(flat + "/f.txt"), "f");
    EXPECT_TRUE(TempDir::Exists(flat + "/.hidden"));
    const std::string other = dir.MakeFolder("other");
    // --no-hidden is the only way the dot-file is left out.
    EXPECT_EQ(RunCli({"sync", src, other, "--yes", "--no-hidden"}, dir.path()).status, 0);
    EXPECT_TRUE(TempDir::Exists(other + "/src/deep/f.txt"));
    EXPECT_FALSE(TempDir::Exists(other + "/src/.hidden"));
}

// rsync's trailing-slash rule does not apply: the mirror is always DEST/<name of SOURCE>.
TEST_F(SyncCommandTest, ASourceEndingInASlashStillMirrorsIntoTheNestedFolder) {
    dir.WriteFile("src/a.txt", "a", kTime);
    // The destination keeps something of its own: an empty one whose mirror is gone is how an
    // unplugged drive's mount folder looks, and an unattended run refuses it.
    dir.WriteFile("dst/own.txt", "own", kTime);
    // Each spelling names the same folder. Removing the mirror first makes each run copy anew; the
    // message then shows src without the trailing part.
    for (const std::string& source : {src + "/", src + "//", src + "/."}) {
        SCOPED_TRACE(source);
        TempDir::RemoveTree(mirror);
        const CliResult result = RunCli({"sync", source, dst, "--yes"}, dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, HasSubstr("зеркалировать " + src + " в " + mirror + "\n"));
        EXPECT_EQ(TempDir::ReadFile(mirror + "/a.txt"), "a");
        // Nothing lands directly in dst.
        EXPECT_FALSE(TempDir::Exists(dst + "/a.txt"));
    }
}

TEST_F(SyncCommandTest, ALanguageFileGivesTheTextsAndAShortOneFallsBackRowByRow) {
    dir.WriteFile("src/a.txt", "a", kTime);
    // Lone CRs end its lines; row 5 on are missing.
    std::string text;
    // Five rows, each ended by a lone CR, so rows 0 to 4 exist and every later row is missing.
    for (int row = 0; row < 5; ++row) text += "row " + std::to_string(row) + "\r";
    const std::string file = dir.WriteFile("short.lng", Utf16Le(text));
    const CliResult result = Sync({"--dry-run", "--lang", file});
    EXPECT_EQ(result.status, 0) << result.err;
    // "Обнаружено", a text of the built-in table, still appears: a missing row falls back to it
    // instead of coming out empty.
    EXPECT_THAT(result.out, HasSubstr("Обнаружено"));

    // A number is accepted in place of a file or a name.
    EXPECT_EQ(Sync({"--dry-run", "--lang", "1"}).status, 0);
}

TEST_F(SyncCommandTest, WithoutLangTheLocaleChoosesUnlessYazikTxtDid) {
    dir.WriteFile("src/a.txt", "a", kTime);
    struct Case {
        const char* locale;
        const char* lang;   // nullptr: no --lang
        const char* yazik;  // nullptr: no yazik.txt
        const char* expected;
    };
    // The locale decides unless yazik.txt exists (its one byte picks "Выяўлена" over an English
    // locale). --lang overrides both, including "0", which gives the Russian text under an English
    // locale.
    const Case cases[] = {
        {"en_GB.UTF-8", nullptr, nullptr, "1  -  new"},
        {"C", nullptr, nullptr, "1  -  new"},
        {"uk_UA.UTF-8", nullptr, nullptr, "Виявлено"},
        {"en_GB.UTF-8", nullptr, "\x01", "Выяўлена"},
        {"ru_RU.UTF-8", "English", nullptr, "1  -  new"},
        {"en_GB.UTF-8", "0", nullptr, "Обнаружено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + (c.lang ? c.lang : "-"));
        ScopedEnv localeEnv("LC_ALL", c.locale);
        if (c.yazik) dir.WriteFile("yazik.txt", c.yazik);
        std::vector<std::string> args{"sync", src, dst};
        if (c.lang) args.insert(args.end(), {"--lang", c.lang});
        const CliResult result = RunCli(args, dir.path());
        // Exit 3 for want of --yes, but the plan is printed first, in the chosen language.
        EXPECT_EQ(result.status, 3) << result.err;  // no terminal: asks for --yes
        EXPECT_THAT(result.out, HasSubstr(c.expected));
        // Removed so that it does not choose for the next case.
        if (c.yazik) unlink(dir.Path("yazik.txt").c_str());
    }
}

TEST_F(SyncCommandTest, TerminationDuringALargeCopyLeavesNoPartialFile) {
    // Space reserved but never written: large to copy (a copy keeps only holes, which this
    // has none of), nothing to write beforehand.
    const std::string huge = dir.WriteFile("src/huge.bin", "");
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CLOEXEC);
        // Reserves 3 << 30 = 3221225472 bytes without writing them. The file has no holes, so the
        // copy must write all of it, which leaves time to stop it mid-copy.
        const bool reserved = fallocate(fd, 0, 0, int64_t{3} << 30) == 0;
        close(fd);
        if (!reserved) GTEST_SKIP() << "cannot reserve space here";
    }
    BackgroundCli run({"sync", src, dst, "--yes"}, dir.path());
    // "Обнаружено" shows the plan is done and copying has begun.
    ASSERT_TRUE(run.WaitForOutput("Обнаружено", 30));
    // SIGTERM makes the run end with exit 3 and say it was interrupted.
    EXPECT_EQ(run.Stop(SIGTERM), 3);
    EXPECT_THAT(run.Output(), HasSubstr("Синхронизация прервана"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/huge.bin"));
    std::vector<std::string> left;
    // If the mirror cannot be opened, left stays empty and the check below fails. Otherwise only
    // "." and ".." may remain: neither the file nor its temporary copy.
    if (DIR* d = opendir(mirror.c_str())) {
        while (dirent* e = readdir(d)) left.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_THAT(left, ::testing::UnorderedElementsAre(".", ".."));
}

}  // namespace
}  // namespace twinfold::testing
