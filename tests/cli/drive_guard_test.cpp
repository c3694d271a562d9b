// An unplugged backup drive never makes the system disk its mirror: a real ext4 image on a loop
// device is mirrored onto, unmounted with its mount folder left behind, and an unattended run
// into that empty folder is refused with nothing written; on a terminal the run asks instead,
// No being the default. Needs root and a loop device; skipped with a message elsewhere.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::RunCli;
using testing::RunCliOnTerminal;
using testing::TempDir;

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class DriveGuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a drive image needs root";
        if (Shell("command -v mkfs.ext4") != 0) GTEST_SKIP() << "mkfs.ext4 missing (e2fsprogs)";
        image_ = dir.Path("drive.img");
        point_ = dir.MakeFolder("media/STICK");
        if (Shell("truncate -s 8M " + image_ + " && mkfs.ext4 -q " + image_) != 0)
            GTEST_SKIP() << "could not make an ext4 image";
        if (!Mount()) GTEST_SKIP() << "no loop device to mount the image on";
    }
    void TearDown() override {
        if (mounted_) Shell("umount " + point_);
    }
    bool Mount() {
        mounted_ = Shell("mount -o loop " + image_ + " " + point_) == 0;
        return mounted_;
    }
    void Unmount() {
        ASSERT_EQ(Shell("umount " + point_), 0);
        mounted_ = false;
    }

    TempDir dir;
    testing::ScopedEnv state_{"XDG_STATE_HOME", dir.Path("state")};
    std::string image_;
    std::string point_;
    bool mounted_ = false;
};

TEST_F(DriveGuardTest, AnEmptyMountFolderIsNeverMirroredIntoUnattended) {
    dir.WriteFile("Documents/a.txt", "a");
    const std::string source = dir.Path("Documents");
    testing::CliResult first = RunCli({"sync", source, point_, "--yes"}, dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(TempDir::Exists(point_ + "/Documents/a.txt"));

    Unmount();  // the stick is pulled: its mount folder stays behind, empty
    const testing::CliResult refused = RunCli({"sync", source, point_, "--yes"}, dir.path());
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE((refused.out + refused.err).find("другой файловой системе"), std::string::npos)
        << refused.out << refused.err;
    EXPECT_NE((refused.out + refused.err).find("Подключите диск"), std::string::npos);
    EXPECT_FALSE(TempDir::Exists(point_ + "/Documents"));

    // By hand on a terminal the run asks in a person's words first, the reason after, and the
    // default answer writes nothing.
    const testing::CliResult asked = RunCliOnTerminal({"sync", source, point_}, dir.path(), "\n");
    const size_t plain = asked.out.find("флешка (или диск) с этой резервной копией не подключена");
    const size_t reason = asked.out.find("другой файловой системе");
    EXPECT_NE(plain, std::string::npos) << asked.out;
    EXPECT_LT(plain, reason) << asked.out;
    EXPECT_NE(asked.out.find("Всё равно запустить?"), std::string::npos) << asked.out;
    EXPECT_FALSE(TempDir::Exists(point_ + "/Documents"));

    // The drive is back: the run goes ahead.
    ASSERT_TRUE(Mount());
    dir.WriteFile("Documents/b.txt", "b");
    const testing::CliResult back = RunCli({"sync", source, point_, "--yes"}, dir.path());
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(TempDir::Exists(point_ + "/Documents/b.txt"));
}

}  // namespace
}  // namespace twinfold
