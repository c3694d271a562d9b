// Restores from previous versions on real folders: back to the source, into another folder,
// around or over an entry in the way, everything a run deleted, and a folder as of a run; with
// times, bits and attributes kept, links never followed, and names the drive refuses refused.

#include "versions/restore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "common/language_table.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "support/extended_attributes.h"
#include "support/fault_injecting_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "versions/restore_plan.h"
#include "versions/restore_texts.h"
#include "versions/version_catalog.h"

namespace twinfold::testing {
namespace {

using versions::ExistingEntry;
using versions::RestoreReport;
using versions::RestoreTarget;
using versions::VersionRun;

// Every kept version gets this modification time unless a caller passes another. A restored entry
// that shows it has taken the version's time rather than the time of the copy.
constexpr int64_t kOld = 1600000000;
constexpr std::time_t kRun1 = 1765000000;  // three runs a day apart
constexpr std::time_t kRun2 = kRun1 + 86400;
constexpr std::time_t kRun3 = kRun2 + 86400;

// The three things a restore must carry over: permission bits, and the modification time down to
// the nanosecond.
struct Stat {
    uint32_t mode = 0;
    int64_t mtime = 0;
    int64_t mtimeNsec = 0;
};

// lstat reads a link as itself, so a restored link is checked without following it. The 07777 mask
// drops the file-type bits, so a regular file's 0100640 compares as 0640. A failed lstat fails the
// test, naming the path, and the result is all zeros.
Stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return {info.st_mode & 07777u, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

class RestoreTest : public ::testing::Test {
  protected:
    // HOME and XDG_DATA_HOME point into the temporary folder while the test runs, so the Replace
    // case sends things to dir/home/.local/share/Trash. dir is declared first, so its folders
    // exist before home_, data_ and pair are built.
    RestoreTest()
        : home_("HOME", dir.MakeFolder("home")),
          data_("XDG_DATA_HOME", dir.MakeFolder("home/.local/share")),
          pair(dir.MakeFolder("src/Docs"), dir.MakeFolder("dst")) {
        // dst/Docs is the mirror of src/Docs. The as-of test fills it with the current state.
        dir.MakeFolder("dst/Docs");
    }

    // Writes a version of `relative` into the run of that time.
    std::string Kept(std::time_t run, const std::string& relative, const std::string& bytes,
                     int64_t mtime = kOld) {
        // The version lands at dst/.versions/Docs/<run folder>/relative, with the given
        // modification time passed along.
        return dir.WriteFile("dst/.versions/Docs/" + versions::RunFolderName(run) + "/" + relative,
                             bytes, mtime);
    }
    // The stamp is turned into a folder name and parsed back, the same way a run is read off disk.
    // This makes the test's run match one the catalogue lists. An unparsable name fails the test
    // and returns a default run.
    VersionRun Run(std::time_t stamp) {
        VersionRun run;
        EXPECT_TRUE(versions::ParseRunFolderName(versions::RunFolderName(stamp), run));
        return run;
    }
    // The as-of test relies on these coming oldest first: it passes index 0 for kRun1 and index 1
    // for kRun2.
    std::vector<VersionRun> Runs() {
        std::vector<VersionRun> runs;
        EXPECT_TRUE(versions::ListVersionRuns(fs, pair.Versions(), runs).ok());
        return runs;
    }
    std::string Src(const std::string& relative) { return pair.source + "/" + relative; }
    // Each call makes a fresh Restorer over the real file system. The default target restores into
    // the source and keeps an entry in the way beside it.
    RestoreReport RestoreOne(std::time_t run, const std::string& relative,
                             const RestoreTarget& target = {}) {
        RestoreReport report;
        versions::Restorer(fs, language).RestoreVersion(pair, Run(run), relative, target, report);
        return report;
    }

    TempDir dir;
    ScopedEnv home_;
    ScopedEnv data_;
    platform::FileSystem& fs = platform::RealFileSystem();
    LanguageTable language;
    versions::VersionedPair pair;
};

// The kept file gets 0640 bits, a nanosecond time and an extended attribute. The kept folder holds
// a file and a relative link, so both kinds of restore are checked.
TEST_F(RestoreTest, AFileAndAFolderGoBackToTheSourceWithTimesBitsAndAttributes) {
    const std::string file = Kept(kRun1, "letters/2026/a.txt", "old letter");
    TempDir::SetMode(file, 0640);
    TempDir::SetMtime(file, kOld, 123456789);
    SetAttribute(file, "user.note", "kept");
    const std::string folder =
        dir.MakeFolder("dst/.versions/Docs/" + versions::RunFolderName(kRun1) + "/photos");
    Kept(kRun1, "photos/p.jpg", "jpeg");
    dir.MakeLink("dst/.versions/Docs/" + versions::RunFolderName(kRun1) + "/photos/link", "p.jpg");
    TempDir::SetMode(folder, 0750);
    TempDir::SetMtime(folder, kOld + 60);

    RestoreReport report = RestoreOne(kRun1, "letters/2026/a.txt");
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.entries, 1);
    EXPECT_EQ(TempDir::ReadFile(Src("letters/2026/a.txt")), "old letter");
    const Stat restored = StatOf(Src("letters/2026/a.txt"));
    EXPECT_EQ(restored.mode, 0640u);
    EXPECT_EQ(restored.mtime, kOld);
    EXPECT_EQ(restored.mtimeNsec, 123456789);
    EXPECT_EQ(AttributeOf(Src("letters/2026/a.txt"), "user.note"), "kept");
    EXPECT_TRUE(TempDir::Exists(file)) << "a restore copies; the version stays";

    // entries counts the folder as well as its children: photos, photos/p.jpg and photos/link make
    // 3.
    report = RestoreOne(kRun1, "photos");
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.entries, 3);
    EXPECT_EQ(TempDir::ReadFile(Src("photos/p.jpg")), "jpeg");
    // readlink writes no terminating NUL. The zeroed buffer and the size minus one leave room for
    // it. The 5 is the length of "p.jpg", so the link was copied as a link, not resolved.
    char target[16] = {};
    ASSERT_EQ(readlink(Src("photos/link").c_str(), target, sizeof target - 1), 5);
    EXPECT_STREQ(target, "p.jpg");
    EXPECT_EQ(StatOf(Src("photos")).mode, 0750u);
    // Writing p.jpg and link into photos would change the folder's time. The time only holds if it
    // is set after them.
    EXPECT_EQ(StatOf(Src("photos")).mtime, kOld + 60) << "the folder's time is set last";
}

// Report.txt has an extension; notes has none. So both ways of building the beside name are
// covered.
TEST_F(RestoreTest, AnEntryInTheWayIsKeptOrSentToTheTrash) {
    Kept(kRun1, "report.txt", "old");
    Kept(kRun1, "notes", "old notes");
    dir.WriteFile("src/Docs/report.txt", "current");
    dir.WriteFile("src/Docs/notes", "current notes");
    const std::string stamp = versions::RunFolderName(kRun1);

    // Kept: the restored one takes the name before the extension, then a numbered one.
    for (const std::string& name :
         {"report (restored " + stamp + ").txt", "report (restored " + stamp + ", 2).txt"}) {
        // First pass: the free name "report (restored STAMP).txt" is taken. Second pass: that name
        // now exists, so ", 2" goes inside the parentheses. The current report.txt is untouched
        // both times.
        const RestoreReport report = RestoreOne(kRun1, "report.txt");
        EXPECT_TRUE(report.failures.empty());
        EXPECT_THAT(report.keptBeside, ::testing::ElementsAre(Src(name)));
        EXPECT_EQ(TempDir::ReadFile(Src(name)), "old");
        EXPECT_EQ(TempDir::ReadFile(Src("report.txt")), "current");
    }
    RestoreOne(kRun1, "notes");
    EXPECT_EQ(TempDir::ReadFile(Src("notes (restored " + stamp + ")")), "old notes")
        << "no extension: the words go at the end";

    // Replaced: the current file goes to the Trash, whole, and the version takes its place.
    RestoreTarget replace;
    // Replace only moves the entry in the way. The Trash it lands in is under the XDG_DATA_HOME
    // set by the constructor.
    replace.existing = ExistingEntry::Replace;
    const RestoreReport report = RestoreOne(kRun1, "report.txt", replace);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_THAT(report.trashed, ::testing::ElementsAre(Src("report.txt")));
    EXPECT_EQ(TempDir::ReadFile(Src("report.txt")), "old");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("home/.local/share/Trash/files/report.txt")), "current");
}

TEST_F(RestoreTest, IntoAnotherFolderAnEntryGoesUnderItsOwnName) {
    Kept(kRun2, "a/b/c.txt", "c");
    // out/new does not exist before the restore.
    const std::string out = dir.Path("out/new");  // made when missing
    RestoreTarget target;
    target.folder = out;
    // With a folder target, only the last part of the path goes under it: a/b/c.txt becomes
    // out/new/c.txt. Restoring "a" rebuilds a/b/c.txt below it.
    RestoreReport report = RestoreOne(kRun2, "a/b/c.txt", target);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(TempDir::ReadFile(out + "/c.txt"), "c");
    report = RestoreOne(kRun2, "a", target);
    EXPECT_EQ(TempDir::ReadFile(out + "/a/b/c.txt"), "c");
    EXPECT_FALSE(TempDir::Exists(Src("a"))) << "the source is left alone";
}

TEST_F(RestoreTest, LinksAreNeverFollowedOnEitherSide) {
    const std::string outside = dir.MakeFolder("outside");
    const std::string run = "dst/.versions/Docs/" + versions::RunFolderName(kRun1);
    dir.WriteFile("outside/secret.txt", "not a version");
    // run/out is a link to a folder outside the versions. outside/secret.txt is reachable only
    // through it.
    dir.MakeLink(run + "/out", outside);
    Kept(kRun1, "sub/x.txt", "x");
    // A version path through a link of the run is no version.
    EXPECT_TRUE(RestoreOne(kRun1, "out/secret.txt").nothingFound);
    EXPECT_FALSE(TempDir::Exists(Src("out")));
    // A link in the source where a folder belongs is not written through.
    dir.MakeLink("src/Docs/sub", outside);
    // src/Docs/sub is a link, so writing sub/x.txt would land in outside. The restore instead
    // writes nothing and reports a failure.
    const RestoreReport report = RestoreOne(kRun1, "sub/x.txt");
    EXPECT_EQ(report.entries, 0);
    EXPECT_FALSE(report.failures.empty());
    EXPECT_FALSE(TempDir::Exists(outside + "/x.txt"));
    // A link is restored as a link.
    EXPECT_TRUE(RestoreOne(kRun1, "out").failures.empty());
    char target[256] = {};
    // The link's absolute target comes back as written, pointing at outside.
    ASSERT_GT(readlink(Src("out").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), outside);
}

TEST_F(RestoreTest, NamesTheTargetDriveRefusesAreRefusedWithItsReason) {
    Kept(kRun1, "pics/a:b.txt", "colon");
    Kept(kRun1, "pics/fine.txt", "fine");
    // The real file system is wrapped and reports a vfat volume that takes Windows names and keeps
    // no links. Only name checks change; the files are still written for real.
    FaultInjectingFileSystem fat(platform::RealFileSystem());
    platform::VolumeTraits traits;
    traits.type = "vfat";
    traits.windowsNames = true;
    traits.keepsLinks = false;
    fat.SetVolume(traits);
    RestoreReport report;
    versions::Restorer(fat, language).RestoreVersion(pair, Run(kRun1), "pics", {}, report);
    // Failures are per entry. The colon name fails with its source path and a reason, while
    // fine.txt beside it is still restored.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, Src("pics/a:b.txt"));
    EXPECT_FALSE(report.failures[0].reason.empty());
    EXPECT_FALSE(TempDir::Exists(Src("pics/a:b.txt")));
    EXPECT_EQ(TempDir::ReadFile(Src("pics/fine.txt")), "fine");
}

TEST_F(RestoreTest, RestoreDeletedBringsBackOnlyWhatTheSourceNoLongerHas) {
    Kept(kRun2, "gone.txt", "gone");
    Kept(kRun2, "changed.txt", "older");         // replaced: the source still has it
    Kept(kRun2, "kept/inner/lost.txt", "lost");  // deleted inside a folder still there
    Kept(kRun2, "kept/here.txt", "older here");
    Kept(kRun2, "wholly/d.txt", "d");  // a folder deleted whole
    dir.WriteFile("src/Docs/changed.txt", "newer");
    dir.WriteFile("src/Docs/kept/here.txt", "newer here");
    RestoreReport report;
    // An empty target restores into the source. Only paths the source lacks come back: gone.txt,
    // kept/inner/lost.txt and the whole wholly folder. changed.txt and kept/here.txt keep their
    // newer contents, and nothing is put beside.
    versions::Restorer(fs, language).RestoreDeleted(pair, Run(kRun2), {}, report);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(TempDir::ReadFile(Src("gone.txt")), "gone");
    EXPECT_EQ(TempDir::ReadFile(Src("kept/inner/lost.txt")), "lost");
    EXPECT_EQ(TempDir::ReadFile(Src("wholly/d.txt")), "d");
    EXPECT_EQ(TempDir::ReadFile(Src("changed.txt")), "newer");
    EXPECT_EQ(TempDir::ReadFile(Src("kept/here.txt")), "newer here");
    EXPECT_TRUE(report.keptBeside.empty());
}

// The story: before run 1 the folder held f1 = v1, f2, dir/d1 and a file g. Run 1 replaced f1
// (v1 kept); run 2 deleted dir, replaced f1 again (v2 kept) and g by a folder (file g kept);
// run 3 deleted f2. The mirror now holds f1 = v3, g/h, and n, new since run 3.
TEST_F(RestoreTest, AFolderAsOfARunIsWhatTheMirrorHeldWhenTheRunBegan) {
    Kept(kRun1, "f1", "v1");
    Kept(kRun2, "f1", "v2");
    Kept(kRun2, "dir/d1", "d1");
    Kept(kRun2, "g", "file g");
    Kept(kRun3, "f2", "f2");
    dir.WriteFile("dst/Docs/f1", "v3");
    dir.WriteFile("dst/Docs/g/h", "h");
    dir.WriteFile("dst/Docs/n", "n");

    using Tree = std::map<std::string, std::string>;
    // Folders map to "/" and files to their contents. Comparing two trees therefore checks both
    // kind and bytes.
    const auto treeOf = [](const std::string& root) {
        std::vector<versions::VersionEntry> entries;
        versions::ListTree(platform::RealFileSystem(), root, entries);
        Tree tree;
        for (const auto& entry : entries)
            tree[entry.path] = entry.kind == platform::EntryKind::Folder
                                   ? "/"
                                   : TempDir::ReadFile(root + "/" + entry.path);
        return tree;
    };
    // Each path takes its version from the earliest run at or after the moment that kept it, else
    // the mirror. At kRun2: f1 is v2 and dir/d1 and the file g come from run 2. f2 comes from run
    // 3, and n from the mirror. At kRun1, run 1's v1 wins over v2. Past the last run, the mirror
    // is returned as it is.
    const struct {
        std::time_t moment;
        Tree expected;
    } cases[] = {
        {kRun1,
         {{"dir", "/"}, {"dir/d1", "d1"}, {"f1", "v1"}, {"f2", "f2"}, {"g", "file g"}, {"n", "n"}}},
        {kRun2,
         {{"dir", "/"}, {"dir/d1", "d1"}, {"f1", "v2"}, {"f2", "f2"}, {"g", "file g"}, {"n", "n"}}},
        {kRun3, {{"f1", "v3"}, {"f2", "f2"}, {"g", "/"}, {"g/h", "h"}, {"n", "n"}}},
        {kRun3 + 1, {{"f1", "v3"}, {"g", "/"}, {"g/h", "h"}, {"n", "n"}}},
    };
    const std::vector<VersionRun> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    // The whole folder (path "") is restored into its own as-of/<stamp> folder. It lands under
    // Docs, the source folder's own name.
    for (const auto& c : cases) {
        const std::string stamp = versions::RunFolderName(c.moment);
        SCOPED_TRACE(stamp);
        RestoreTarget target;
        target.folder = dir.Path("as-of/" + stamp);
        RestoreReport report;
        versions::Restorer(fs, language)
            .RestoreAsOf(pair, runs, versions::FirstRunFrom(runs, c.moment), "", stamp, target,
                         report);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(treeOf(target.folder + "/Docs"), c.expected);
    }

    // One path as of a run; over the source the whole folder goes beside it, never to the Trash.
    RestoreTarget replace;
    // With Replace over the whole source, the current folder is renamed to "<source> (restored
    // STAMP)" instead of going to the Trash.
    replace.existing = ExistingEntry::Replace;
    RestoreReport report;
    versions::Restorer(fs, language)
        .RestoreAsOf(pair, runs, 0, "", versions::RunFolderName(kRun1), replace, report);
    EXPECT_TRUE(report.trashed.empty());
    EXPECT_THAT(report.keptBeside, ::testing::ElementsAre(pair.source + " (restored " +
                                                          versions::RunFolderName(kRun1) + ")"));
    // A fresh report, so the next restore is checked on its own.
    report = {};
    // Restoring just "dir" from index 1 (kRun2) with the default target puts dir/d1 back into the
    // source.
    versions::Restorer(fs, language)
        .RestoreAsOf(pair, runs, 1, "dir", versions::RunFolderName(kRun2), {}, report);
    EXPECT_EQ(TempDir::ReadFile(Src("dir/d1")), "d1");
}

TEST_F(RestoreTest, NothingIsRestoredWhileARunOrAPruneHoldsTheVersions) {
    Kept(kRun1, "a.txt", "old");
    platform::FileLock pruning;
    // The lock is taken at the versions lock path. The restore refuses with one failure whose
    // reason is the language table's busy text, and writes nothing.
    ASSERT_TRUE(
        platform::FileLock::Acquire(versions::VersionsLockPath(pair.Versions()), pruning).ok());
    const RestoreReport busy = RestoreOne(kRun1, "a.txt");
    ASSERT_EQ(busy.failures.size(), 1u);
    EXPECT_EQ(busy.failures[0].reason, language.LangText(versions::kVersionsBusyRow));
    EXPECT_FALSE(TempDir::Exists(Src("a.txt")));

    // Once the lock is released, the same restore goes through.
    pruning.Release();
    EXPECT_TRUE(RestoreOne(kRun1, "a.txt").failures.empty());
    EXPECT_EQ(TempDir::ReadFile(Src("a.txt")), "old");
}

TEST_F(RestoreTest, TheCatalogCountsSearchesAndFindsOnePathsVersions) {
    Kept(kRun1, "a/Report.TXT", "12345");
    Kept(kRun2, "a/report.txt", "123");
    Kept(kRun2, "b.txt", "1");
    std::vector<versions::RunSummary> runs;
    ASSERT_TRUE(versions::SummariseRuns(fs, pair, runs).ok());
    ASSERT_EQ(runs.size(), 2u);
    // Run 1 holds one 5-byte file. Run 2 holds 3 + 1 = 4 bytes in 2 entries.
    EXPECT_EQ(runs[0].entries, 1);
    EXPECT_EQ(runs[0].bytes, 5);
    EXPECT_EQ(runs[1].entries, 2);
    EXPECT_EQ(runs[1].bytes, 4);

    std::vector<versions::FoundVersion> found;
    // "REPORT" matches both Report.TXT and report.txt, so the search ignores case.
    ASSERT_TRUE(versions::SearchVersions(fs, pair, "REPORT", found).ok());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].entry.path, "a/report.txt") << "newest run first";
    EXPECT_EQ(found[1].entry.path, "a/Report.TXT");

    found.clear();
    // Only run 2 kept b.txt, so one version is found.
    ASSERT_TRUE(versions::VersionsOfPath(fs, pair, "b.txt", found).ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].run.stamp, kRun2);
}

}  // namespace
}  // namespace twinfold::testing
