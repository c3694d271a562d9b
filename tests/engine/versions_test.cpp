// Runs that keep previous versions: what a run deletes or replaces in the mirror moves, whole and
// untouched, into the run's folder beside the mirror.

#include <sys/stat.h>

#include "engine_fixture.h"
#include "platform/clock.h"
#include "versions/version_layout.h"

namespace twinfold::testing {
namespace {

struct Looked {
    bool exists = false;
    std::string bytes;
    int64_t mtime = 0;
    uint32_t mode = 0;
    bool folder = false;
};

Looked Look(const std::string& path) {
    Looked looked;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return looked;
    looked.exists = true;
    looked.mtime = st.st_mtim.tv_sec;
    looked.mode = st.st_mode & 07777;
    looked.folder = S_ISDIR(st.st_mode);
    if (!looked.folder) looked.bytes = TempDir::ReadFile(path);
    return looked;
}

class VersionsTest : public EngineTest {
  public:
    VersionsTest() {
        state.settings.Versions.enabled = true;
        clock.SetNow(EncodeDateTime({{2026, 5, 4}, {13, 2, 1, 0}}));
    }

    std::string VersionsOfSource() const { return dst + "/.versions/src"; }
    std::vector<versions::VersionRun> Runs() {
        std::vector<versions::VersionRun> runs;
        EXPECT_TRUE(versions::ListVersionRuns(fs, VersionsOfSource(), runs).ok());
        return runs;
    }
};

TEST_F(VersionsTest, ReplacedAndDeletedEntriesLandInTheRunFolderUntouched) {
    Src("kept.txt", "same");
    Mir("kept.txt", "same");
    Src("docs/report.txt", "new text", kTime + 100);
    const std::string oldReport = Mir("docs/report.txt", "old text of the report", kTime);
    TempDir::SetMode(oldReport, 0640);
    const std::string gone = Mir("docs/gone.txt", "deleted file", kTime - 500);
    TempDir::SetMode(gone, 0600);
    Mir("old/a.txt", "in a deleted folder", kTime - 900);
    Mir("old/deep/b.txt", "deeper", kTime - 800);
    const std::string oldFolder = dst + "/src/old";
    TempDir::SetMode(oldFolder + "/deep", 0750);
    TempDir::SetMtime(oldFolder + "/deep", kTime - 700);

    Run();
    EXPECT_TRUE(ui.failures.empty());
    const std::string run = VersionsOfSource() + "/2026-05-04 130201";
    const struct {
        std::string path;
        std::string bytes;
        int64_t mtime;
        uint32_t mode;
    } expected[] = {
        {"docs/report.txt", "old text of the report", kTime, 0640},
        {"docs/gone.txt", "deleted file", kTime - 500, 0600},
        {"old/a.txt", "in a deleted folder", kTime - 900, 0644},
        {"old/deep/b.txt", "deeper", kTime - 800, 0644},
        {"old/deep", "", kTime - 700, 0750},
    };
    for (const auto& want : expected) {
        const Looked got = Look(run + "/" + want.path);
        ASSERT_TRUE(got.exists) << want.path;
        EXPECT_EQ(got.bytes, want.bytes) << want.path;
        EXPECT_EQ(got.mtime, want.mtime) << want.path;
        if (want.path != "old/a.txt" && want.path != "old/deep/b.txt") {
            EXPECT_EQ(got.mode, want.mode) << want.path;
        }
    }
    // The mirror follows the source; the unchanged file was never touched.
    EXPECT_EQ(TempDir::ReadFile(mirror + "/docs/report.txt"), "new text");
    EXPECT_FALSE(TempDir::Exists(mirror + "/old"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/docs/gone.txt"));
    EXPECT_FALSE(TempDir::Exists(run + "/kept.txt"));
    // Deletions count as they always have: the folder with its three entries, and the file.
    EXPECT_EQ(task->kud, 5);
    EXPECT_EQ(task->kzm, 1);
    EXPECT_EQ(task->versionsKept, 6);
    EXPECT_EQ(NamesIn(dst), (std::set<std::string>{".versions", "src"}));
}

TEST_F(VersionsTest, EveryRunGetsAFolderOfItsOwnAndOneWithNothingToKeepNone) {
    Src("a.txt", "1", kTime);
    Mir("a.txt", "0", kTime - 10);
    Run();
    // The next run in the same second.
    NewTask();
    Src("a.txt", "2", kTime + 10);
    Run();
    // A run that only adds keeps nothing and makes no folder.
    NewTask();
    Src("b.txt", "new");
    Run();
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].name, "2026-05-04 130201");
    EXPECT_EQ(runs[1].name, "2026-05-04 130201_2");
    EXPECT_EQ(TempDir::ReadFile(VersionsOfSource() + "/" + runs[0].name + "/a.txt"), "0");
    EXPECT_EQ(TempDir::ReadFile(VersionsOfSource() + "/" + runs[1].name + "/a.txt"), "1");
}

TEST_F(VersionsTest, AFileWhoseReplacementFailsStaysInTheMirror) {
    Src("a.txt", "new", kTime + 10);
    Mir("a.txt", "old", kTime);
    Src("b.txt", "new", kTime + 10);
    Mir("b.txt", "old", kTime);
    fs.Fail(FsOp::Copy, "/a.txt", ENOSPC, PathMatch::Suffix);
    // The versions folder refuses the second: it is then neither replaced nor lost.
    fs.Fail(FsOp::Rename, "/b.txt", EACCES, PathMatch::Suffix);
    Run();
    EXPECT_EQ(TempDir::ReadFile(mirror + "/a.txt"), "old");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/b.txt"), "old");
    EXPECT_EQ(task->versionsKept, 0);
    EXPECT_EQ(ui.failures.size(), 2u);
}

TEST_F(VersionsTest, TheVersionsFolderIsNeverPartOfAMirror) {
    Src("a.txt", "1", kTime);
    Mir("a.txt", "0", kTime - 10);
    Mir("extra.txt", "x");
    Run();
    ASSERT_EQ(Runs().size(), 1u);
    // A later run that deletes for good leaves the versions alone.
    state.settings.Versions.enabled = false;
    NewTask();
    Mir("extra2.txt", "x");
    Run();
    EXPECT_FALSE(TempDir::Exists(mirror + "/extra2.txt"));
    EXPECT_EQ(Runs().size(), 1u);
    EXPECT_FALSE(TempDir::Exists(mirror + "/.versions"));

    // Sources that hold the versions, or would be mirrored into them, are refused.
    state.settings.Versions.enabled = true;
    const std::string named = dir.MakeFolder("elsewhere/.versions");
    for (const std::string& source : {dst, dst + "/.versions/src", named}) {
        NewTask();
        task->Otkuda = source;
        std::string reason;
        EXPECT_FALSE(ValidateTask(ctx, *task, reason)) << source;
    }
}

}  // namespace
}  // namespace twinfold::testing
