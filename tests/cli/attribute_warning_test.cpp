// An extended attribute the mirror's drive refuses on its own does not fail its file: a 30 KB
// user.* attribute kept by the source (tmpfs) is more than an ext4 drive keeps in the block of
// a file's attributes. The file is mirrored with the attributes that fit, and the refused one is
// named as a warning, in this run and the next. Needs root for the ext4 image; skipped elsewhere.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "cli/cli_runner.h"
#include "support/extended_attributes.h"
#include "support/scoped_mount.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using testing::TempDir;

TEST(AttributeWarning, AnAttributeTheDriveRefusesIsAWarningNotTheFilesFailure) {
    TempDir dir;
    TempDir shm("/dev/shm");
    std::string why;
    auto stick = testing::ScopedMount::Ext4(dir.MakeFolder("stick"), why);
    if (!stick) GTEST_SKIP() << why;
    const std::string file = shm.WriteFile("Scans/page.pdf", "page data");
    shm.WriteFile("Scans/plain.txt", "plain");
    const std::string big(30 * 1024, 'b');
    if (lsetxattr(file.c_str(), "user.big", big.data(), big.size(), 0) != 0)
        GTEST_SKIP() << "/dev/shm keeps no large user attributes here";
    testing::SetAttribute(file, "user.small", "kept");

    const std::string mirrored = stick->at() + "/Scans/page.pdf";
    const std::string warning =
        "twinfold: " + mirrored + ": Диск назначения не сохранил расширенный атрибут: user.big (";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const testing::CliResult result =
            RunCli({"sync", shm.Path("Scans"), stick->at(), "--yes"}, dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr(warning));
        EXPECT_THAT(result.err, Not(HasSubstr("user.small")));
        EXPECT_EQ(TempDir::ReadFile(mirrored), "page data");
        EXPECT_EQ(testing::AttributeOf(mirrored, "user.small"), "kept");
        EXPECT_EQ(testing::AttributeOf(mirrored, "user.big"), "(none)");
        EXPECT_EQ(TempDir::ReadFile(stick->at() + "/Scans/plain.txt"), "plain");
    }
}

}  // namespace
}  // namespace twinfold
