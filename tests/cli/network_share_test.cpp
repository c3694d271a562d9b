// Backups onto a NAS: a folder served over SSH by a server of the test's own and mounted with
// sshfs, mirrored by the real program as an unattended run would.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "cli/cli_runner.h"
#include "support/scoped_sshfs.h"
#include "support/temp_dir.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t kTime = 1700000000;

int64_t MtimeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The program's temporary copies in a folder.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.rfind(".twinfold-", 0) == 0) found.push_back(name);
        }
        closedir(listing);
    }
    return found;
}

std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

class NetworkShareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        src = dir.MakeFolder("src");
        served = dir.MakeFolder("served");
        nas = dir.MakeFolder("nas");
    }

    std::unique_ptr<ScopedSshfs> Share(ScopedSshfs::Account account = ScopedSshfs::Account::Root) {
        std::string why;
        auto share = ScopedSshfs::Serve(served, nas, why, account);
        if (!share) skipReason = why;
        return share;
    }

    CliResult Sync(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"sync", src, nas, "--yes"};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args, dir.path());
    }

    TempDir dir;
    std::string src, served, nas, skipReason;
};

// sshfs sets a time given to a link on what the link points to: links settle by their target,
// and a file the link names outside both trees keeps its time.
TEST_F(NetworkShareTest, LinksSettleInOneRunAndNothingOutsideChanges) {
    auto share = Share();
    if (!share) GTEST_SKIP() << skipReason;
    const std::string outside = dir.WriteFile("outside/keep.txt", "keep", kTime);
    dir.WriteFile("src/a.txt", "alpha", kTime);
    dir.MakeLink("src/dangling", "nowhere");
    dir.MakeLink("src/relative", "a.txt");
    dir.MakeLink("src/absolute", outside);

    const CliResult first = Sync();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(LinkTarget(served + "/src/dangling"), "nowhere");
    EXPECT_EQ(LinkTarget(served + "/src/relative"), "a.txt");
    EXPECT_EQ(LinkTarget(served + "/src/absolute"), outside);
    EXPECT_EQ(MtimeOf(outside), kTime);
    EXPECT_EQ(MtimeOf(served + "/src/a.txt"), kTime);

    const CliResult second = Sync();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("Папки идентичны"));
    EXPECT_EQ(MtimeOf(outside), kTime);

    // A link that now points elsewhere is replaced, though its length stays.
    unlink((src + "/relative").c_str());
    dir.MakeLink("src/relative", "b.txt");
    EXPECT_EQ(Sync().status, 0);
    EXPECT_EQ(LinkTarget(served + "/src/relative"), "b.txt");
}

// After a reboot or an automount the share comes back under another anonymous device number:
// it is still the same share, and an unattended run goes ahead.
TEST_F(NetworkShareTest, ARemountedShareIsStillTheMirrorsDrive) {
    auto share = Share();
    if (!share) GTEST_SKIP() << skipReason;
    dir.WriteFile("src/a.txt", "alpha", kTime);
    ASSERT_EQ(Sync().status, 0);
    std::string why;
    ASSERT_TRUE(share->Remount(why)) << why;
    dir.WriteFile("src/b.txt", "beta", kTime);
    const CliResult again = Sync();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(TempDir::Exists(served + "/src/b.txt"));
}

// A NAS account is an ordinary one: it refuses every owner. That is said once, and no file
// fails for it; nor for attributes the share cannot keep.
TEST_F(NetworkShareTest, AnOrdinaryAccountGivesOneNoticeAndNoFailure) {
    auto share = Share(ScopedSshfs::Account::Ordinary);
    if (!share) GTEST_SKIP() << skipReason;
    for (int i = 0; i < 20; ++i) dir.WriteFile("src/f" + std::to_string(i), "data", kTime);
    const std::string tagged = dir.WriteFile("src/tagged.txt", "tagged", kTime);
    ASSERT_EQ(setxattr(tagged.c_str(), "user.colour", "red", 3, 0), 0);

    const CliResult first = Sync();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.err, Not(HasSubstr("Permission denied")));
    const std::string owners = "не принимает владельцев";
    const std::string attributes = "не хранит расширенные атрибуты";
    for (const std::string& notice : {owners, attributes}) {
        const size_t at = first.out.find(notice);
        EXPECT_NE(at, std::string::npos) << first.out;
        EXPECT_EQ(first.out.find(notice, at + 1), std::string::npos) << "said twice";
    }
    const CliResult second = Sync();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("Папки идентичны"));
    EXPECT_THAT(second.out, HasSubstr(owners));
    // The run log keeps what was said.
    EXPECT_THAT(RunCli({"log"}, dir.path()).out, HasSubstr(attributes));
}

// A copy killed half-way leaves its temporary file on a share (no unnamed files there); the
// next run removes it even under "do not delete", which keeps the user's own extra entries.
TEST_F(NetworkShareTest, DoNotDeleteStillRemovesTheTemporaryOfAKilledCopy) {
    auto share = Share();
    if (!share) GTEST_SKIP() << skipReason;
    dir.WriteFile("src/big.bin", std::string(256 << 20, 'b'), kTime);
    dir.WriteFile("src/small.txt", "small", kTime);
    {
        BackgroundCli run({"sync", src, nas, "--yes", "--quiet"}, dir.path());
        bool partial = false;
        for (int i = 0; i < 3000 && !partial; ++i) {
            partial = !Temporaries(served + "/src").empty();
            if (!partial) usleep(10000);
        }
        ASSERT_TRUE(partial) << "the copy never showed its temporary file";
        run.Stop(SIGKILL);
    }
    dir.WriteFile("served/src/mine.txt", "the user's own", kTime);
    const CliResult again = Sync({"--no-delete"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Temporaries(served + "/src"), std::vector<std::string>{});
    EXPECT_TRUE(TempDir::Exists(served + "/src/mine.txt"));
    EXPECT_EQ(TempDir::ReadFile(served + "/src/big.bin").size(), size_t{256} << 20);
}

// The share going away in the middle of a run stops it with one reason, not one failure per
// entry left.
TEST_F(NetworkShareTest, AShareLostDuringARunEndsItWithOneReason) {
    auto share = Share();
    if (!share) GTEST_SKIP() << skipReason;
    for (int i = 0; i < 3000; ++i)
        dir.WriteFile("src/d" + std::to_string(i % 30) + "/f" + std::to_string(i),
                      std::string(4096, 'x'), kTime);
    BackgroundCli run({"sync", src, nas, "--yes", "--quiet"}, dir.path());
    bool started = false;
    for (int i = 0; i < 3000 && !started; ++i) {
        started = TempDir::Exists(served + "/src/d0");
        if (!started) usleep(10000);
    }
    ASSERT_TRUE(started);
    share->Detach();
    EXPECT_EQ(run.Wait(), 3);
    const std::string errors = run.Errors() + run.Output();
    EXPECT_THAT(errors, HasSubstr("отключились во время синхронизации"));
    size_t failures = 0;
    for (size_t at = errors.find("not connected"); at != std::string::npos;
         at = errors.find("not connected", at + 1))
        ++failures;
    EXPECT_LE(failures, 2u) << errors;
    // The refusal is kept in the log with its reason.
    EXPECT_THAT(RunCli({"log"}, dir.path()).out, HasSubstr("отключились"));
}

// A dry run with the share not mounted reports what the unattended run would refuse, instead
// of planning a full copy into the empty mount folder.
TEST_F(NetworkShareTest, ADryRunReportsTheGuardsOfTheRunItStandsFor) {
    dir.WriteFile("src/a.txt", "alpha", kTime);
    {
        auto share = Share();
        if (!share) GTEST_SKIP() << skipReason;
        ASSERT_EQ(Sync().status, 0);
    }
    const CliResult dry = Sync({"--dry-run"});
    EXPECT_EQ(dry.status, 1) << dry.out;
    EXPECT_THAT(dry.err, HasSubstr("Подключите диск"));
    EXPECT_THAT(dry.out, Not(HasSubstr("новый ")));
}

}  // namespace
}  // namespace twinfold::testing
