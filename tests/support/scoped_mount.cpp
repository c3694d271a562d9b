#include "support/scoped_mount.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace twinfold::testing {

namespace {

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool Run(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

bool MayMount(std::string& why) {
    if (geteuid() != 0) {
        why = "mounting needs root";
        return false;
    }
    if (!Run("command -v mount && command -v umount")) {
        why = "mount or umount missing";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ScopedMount> ScopedMount::Ext4(const std::string& at, std::string& why) {
    if (!MayMount(why)) return nullptr;
    if (!Run("command -v mkfs.ext4")) {
        why = "mkfs.ext4 missing (e2fsprogs)";
        return nullptr;
    }
    char pattern[] = "/tmp/twinfold-drive-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        why = "no image file";
        return nullptr;
    }
    close(fd);
    const std::string image = pattern;
    if (!Run("truncate -s 8M " + Quoted(image) + " && mkfs.ext4 -q -F " + Quoted(image))) {
        unlink(image.c_str());
        why = "mkfs.ext4 failed";
        return nullptr;
    }
    if (!Run("mount -o loop " + Quoted(image) + " " + Quoted(at))) {
        unlink(image.c_str());
        why = "no loop device could be mounted";
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(at, image));
}

std::unique_ptr<ScopedMount> ScopedMount::Bind(const std::string& folder, const std::string& at,
                                               std::string& why) {
    if (!MayMount(why)) return nullptr;
    if (!Run("mount --bind " + Quoted(folder) + " " + Quoted(at))) {
        why = "a bind mount was refused";
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(at, std::string()));
}

ScopedMount::~ScopedMount() {
    Run("umount " + Quoted(at_));
    if (!image_.empty()) unlink(image_.c_str());
}

}  // namespace twinfold::testing
