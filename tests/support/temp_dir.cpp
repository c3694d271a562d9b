/*
 * Gives each test its own temporary folder and removes it, contents and all, when the object is
 * destroyed. Instance helpers take paths relative to the folder, create missing parents through
 * MakeParents, and return the full path. Static helpers act on any path, and RemoveTree does the
 * recursive deletion for the destructor too. Failed system calls are reported with ADD_FAILURE,
 * which fails the test without stopping it, so callers still get a path back.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace twinfold::testing {

namespace {

// Reads errno, so it must be called before anything else can change it.
std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
    std::string pattern = parent + "/twinfold-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp in " << parent << ": " << Reason();
        // On failure path_ stays empty, and the destructor then removes nothing.
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

std::string TempDir::Path(const std::string& relative) const {
    return path_ + "/" + relative;
}

void TempDir::MakeParents(const std::string& relative) {
    // Each prefix before a slash is created in turn: "a/b/c.txt" makes "a" and then "a/b". The
    // part after the last slash is never created here.
    size_t slash = relative.find('/');
    while (slash != std::string::npos) {
        const std::string folder = Path(relative.substr(0, slash));
        // EEXIST is accepted, so existing folders and repeated calls are fine.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            ADD_FAILURE() << "mkdir " << folder << ": " << Reason();
        }
        slash = relative.find('/', slash + 1);
    }
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& bytes,
                               int64_t mtimeSec, int32_t mtimeNsec) {
    MakeParents(relative);
    const std::string full = Path(relative);
    // O_TRUNC replaces an existing file's contents rather than appending.
    const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "open " << full << ": " << Reason();
        return full;
    }
    // A short write counts as a failure; the file is still closed and its path returned.
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "write " << full << ": " << Reason();
    }
    close(fd);
    if (mtimeSec >= 0) SetMtime(full, mtimeSec, mtimeNsec);
    return full;
}

std::string TempDir::MakeFolder(const std::string& relative) {
    // The trailing slash makes the last component a parent too: "x/y" becomes "x/y/", which
    // creates "x" and "x/y".
    MakeParents(relative + "/");
    return Path(relative);
}

std::string TempDir::MakeLink(const std::string& relative, const std::string& target) {
    MakeParents(relative);
    const std::string full = Path(relative);
    // The target is stored as given and is not checked, so dangling links can be made on purpose.
    if (symlink(target.c_str(), full.c_str()) != 0) {
        ADD_FAILURE() << "symlink " << full << ": " << Reason();
    }
    return full;
}

std::string TempDir::MakeFifo(const std::string& relative) {
    MakeParents(relative);
    const std::string full = Path(relative);
    if (mkfifo(full.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << full << ": " << Reason();
    return full;
}

std::string TempDir::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened yields an empty string rather than an error.
    bytes << in.rdbuf();
    return bytes.str();
}

bool TempDir::Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void TempDir::SetMtime(const std::string& path, int64_t sec, int32_t nsec) {
    // UTIME_OMIT leaves the access time as it is. AT_SYMLINK_NOFOLLOW sets a link's own time
    // instead of its target's.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), nsec}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        ADD_FAILURE() << "utimensat " << path << ": " << Reason();
    }
}

void TempDir::SetMode(const std::string& path, uint32_t mode) {
    if (chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "chmod " << path << ": " << Reason();
}

void TempDir::RemoveTree(const std::string& path) {
    struct stat st;
    // lstat never follows links. A link is unlinked as a file and its target is left alone, and a
    // missing path is silently skipped.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // Adding owner rwx lets the folder be listed and its entries removed even if a test made
        // it read-only.
        chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);  // read-only folders too
        // Names are collected and the directory closed before any recursion, so deleting entries
        // never disturbs an open readdir.
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (const dirent* item = readdir(dir)) {
                const std::string name = item->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        for (const std::string& name : names) RemoveTree(path + "/" + name);
        // Errors from rmdir and unlink are ignored, so the removal does as much as it can.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace twinfold::testing
