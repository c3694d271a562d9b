/*
 * Checks the mount-table code on a fixed table in the /proc/mounts line format and on the live
 * table. ParseMountTable turns each line into an entry with escapes undone, VolumesOf picks the
 * real file systems from those entries, and LongestMountPoint finds which mount point holds a
 * path.
 */
#include "platform/mounts.h"

#include <gtest/gtest.h>

namespace twinfold::platform {
namespace {

// Ten lines, with /home mounted twice; \040 and \134 are the table's octal escapes for a space and
// a backslash.
constexpr char kTable[] =
    "proc /proc proc rw,relatime 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/sda2 / ext4 rw 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "tmpfs /dev/shm tmpfs rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/sdc1 /mnt/back\\134slash xfs rw 0 0\n"
    "/dev/sdd1 /home ext4 rw 0 0\n";

TEST(Mounts, ParsesAndUnescapesEveryLine) {
    const auto table = ParseMountTable(kTable);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[2].device, "/dev/sdb1");
    EXPECT_EQ(table[2].mountPoint, "/media/user/My Disk");
    EXPECT_EQ(table[2].type, "vfat");
    EXPECT_EQ(table[8].mountPoint, "/mnt/back\\slash");
}

TEST(Mounts, VolumesStartWithRootAndLeavePseudoFileSystemsOut) {
    std::vector<std::string> points;
    for (const auto& volume : VolumesOf(ParseMountTable(kTable))) {
        points.push_back(volume.mountPoint);
    }
    // Root comes first even though it is the fifth line; the others keep table order. proc, sysfs,
    // tmpfs and cgroup2 are left out, and /home is listed only once.
    EXPECT_EQ(points,
              (std::vector<std::string>{"/", "/media/user/My Disk", "/home", "/mnt/back\\slash"}));
}

TEST(Mounts, LongestMountPointHoldingAPath) {
    const auto table = ParseMountTable(kTable);
    const struct {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/", "/"},
        {"/home", "/home"},
        {"/home/user/file", "/home"},
        {"/homework", "/"},
        {"/media/user/My Disk/photos", "/media/user/My Disk"},
        {"/media/user/My", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(LongestMountPoint(table, c.path), c.mountPoint) << c.path;
}

TEST(Mounts, TheLiveTableHasTheRootFirst) {
    const auto volumes = ListVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mountPoint, "/");
    // On a live system /proc is its own mount, so the lookup returns it rather than "/".
    EXPECT_EQ(MountPointOfPath("/proc/self"), "/proc");
}

}  // namespace
}  // namespace twinfold::platform
