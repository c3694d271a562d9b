#pragma once
// Everything two trees on disk differ in that a mirror must keep: names, kinds, contents, link
// targets, permission bits, owners and groups, extended attributes (ACLs among them) and
// modification times to the nanosecond, folders and their own top included. Each difference
// is one line naming the path below the top.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/temp_dir.h"

namespace twinfold::testing {

struct TreeDifferenceOptions {
    bool owners = true;
    // Special files (FIFOs, sockets, devices) are left out on both sides: a mirror never
    // holds them, while a source or another tool's mirror may.
    bool skipSpecial = false;
    // Times to the whole second, as rsync compares them: it leaves a folder made within the
    // second of its source's time as it is.
    bool wholeSeconds = false;
    // Folder times by two-second steps, as a run compares them: a folder whose time moved
    // within its step while nothing in it needed work keeps its mirror's time.
    bool folderTimesByTwoSeconds = false;
};

inline std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> out;
    char names[65536];
    const ssize_t listed = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < listed;) {
        const std::string name(names + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        char value[65536];
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        if (got >= 0) out[name] = std::string(value, static_cast<size_t>(got));
    }
    return out;
}

inline bool IsSpecialMode(mode_t mode) {
    return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode);
}

inline void CompareEntries(const std::string& left, const std::string& right,
                           const std::string& relative, const TreeDifferenceOptions& options,
                           std::vector<std::string>& out) {
    struct stat a;
    struct stat b;
    if (lstat(left.c_str(), &a) != 0 || lstat(right.c_str(), &b) != 0) {
        out.push_back(relative + ": unreadable");
        return;
    }
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) {
        out.push_back(relative + ": kind");
        return;
    }
    if (S_ISREG(a.st_mode) && TempDir::ReadFile(left) != TempDir::ReadFile(right)) {
        out.push_back(relative + ": contents");
    }
    if (S_ISLNK(a.st_mode)) {
        char ta[4096] = {};
        char tb[4096] = {};
        if (readlink(left.c_str(), ta, sizeof ta - 1) !=
                readlink(right.c_str(), tb, sizeof tb - 1) ||
            std::string(ta) != std::string(tb)) {
            out.push_back(relative + ": link target");
        }
    } else if ((a.st_mode & 07777) != (b.st_mode & 07777)) {
        out.push_back(relative + ": bits");
    }
    if (options.owners && (a.st_uid != b.st_uid || a.st_gid != b.st_gid)) {
        out.push_back(relative + ": owner");
    }
    if (!S_ISLNK(a.st_mode) && AttributesOf(left) != AttributesOf(right)) {
        out.push_back(relative + ": extended attributes");
    }
    const bool byStep = options.folderTimesByTwoSeconds && S_ISDIR(a.st_mode);
    if (byStep ? a.st_mtim.tv_sec / 2 != b.st_mtim.tv_sec / 2
               : a.st_mtim.tv_sec != b.st_mtim.tv_sec ||
                     (!options.wholeSeconds && a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)) {
        out.push_back(relative + ": time " + std::to_string(a.st_mtim.tv_sec) + "." +
                      std::to_string(a.st_mtim.tv_nsec) + " against " +
                      std::to_string(b.st_mtim.tv_sec) + "." + std::to_string(b.st_mtim.tv_nsec));
    }
    if (!S_ISDIR(a.st_mode)) return;
    std::set<std::string> leftNames = NamesIn(left);
    std::set<std::string> rightNames = NamesIn(right);
    if (options.skipSpecial) {
        for (auto* names : {&leftNames, &rightNames}) {
            const std::string& folder = names == &leftNames ? left : right;
            for (auto it = names->begin(); it != names->end();) {
                struct stat st;
                const bool special =
                    lstat((folder + "/" + *it).c_str(), &st) == 0 && IsSpecialMode(st.st_mode);
                it = special ? names->erase(it) : std::next(it);
            }
        }
    }
    for (const std::string& name : leftNames) {
        const std::string below = relative + "/" + name;
        if (!rightNames.count(name)) {
            out.push_back(below + ": only left");
            continue;
        }
        CompareEntries(left + "/" + name, right + "/" + name, below, options, out);
    }
    for (const std::string& name : rightNames) {
        if (!leftNames.count(name)) out.push_back(relative + "/" + name + ": only right");
    }
}

inline std::vector<std::string> TreeDifferences(const std::string& left, const std::string& right,
                                                const TreeDifferenceOptions& options = {}) {
    std::vector<std::string> out;
    CompareEntries(left, right, ".", options, out);
    return out;
}

}  // namespace twinfold::testing
