/*
 * Sets up real mounts for single tests: a loop-mounted ext4 image or a bind mount. Each factory
 * returns null with a reason on any refusal, undoing what it had made so far. The destructor
 * unmounts and deletes the image file if there is one.
 */
#include "support/scoped_mount.h"

#include "support/shell_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace twinfold::testing {

namespace {

// Shared precondition for both kinds of mount: effective root and both mount tools on PATH.
bool MayMount(std::string& why) {
    if (geteuid() != 0) {
        why = "mounting needs root";
        return false;
    }
    if (!RunQuietly("command -v mount && command -v umount")) {
        why = "mount or umount missing";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ScopedMount> ScopedMount::Ext4(const std::string& at, std::string& why) {
    if (!MayMount(why)) return nullptr;
    if (!RunQuietly("command -v mkfs.ext4")) {
        why = "mkfs.ext4 missing (e2fsprogs)";
        return nullptr;
    }
    char pattern[] = "/tmp/twinfold-drive-XXXXXX";
    // mkstemp creates a uniquely named empty file; only its name is needed, so the descriptor is
    // closed at once.
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        why = "no image file";
        return nullptr;
    }
    close(fd);
    const std::string image = pattern;
    // truncate gives the file an 8 MiB size, and -F makes mkfs.ext4 format a regular file without
    // asking.
    if (!RunQuietly("truncate -s 8M " + ShellQuoted(image) + " && mkfs.ext4 -q -F " +
                    ShellQuoted(image))) {
        unlink(image.c_str());
        why = "mkfs.ext4 failed";
        return nullptr;
    }
    if (!RunQuietly("mount -o loop " + ShellQuoted(image) + " " + ShellQuoted(at))) {
        // The image is deleted on every failure after it was made, since no object exists yet
        // whose destructor would do it.
        unlink(image.c_str());
        why = "no loop device could be mounted";
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(at, image));
}

std::unique_ptr<ScopedMount> ScopedMount::Bind(const std::string& folder, const std::string& at,
                                               std::string& why) {
    if (!MayMount(why)) return nullptr;
    if (!RunQuietly("mount --bind " + ShellQuoted(folder) + " " + ShellQuoted(at))) {
        why = "a bind mount was refused";
        return nullptr;
    }
    // An empty image name tells the destructor there is no file to delete.
    return std::unique_ptr<ScopedMount>(new ScopedMount(at, std::string()));
}

ScopedMount::~ScopedMount() {
    // The unmount's result is ignored; the image is deleted regardless.
    RunQuietly("umount " + ShellQuoted(at_));
    if (!image_.empty()) unlink(image_.c_str());
}

}  // namespace twinfold::testing
