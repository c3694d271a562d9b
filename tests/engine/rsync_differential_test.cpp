// Random trees mirrored by a run and by `rsync -aAXH --delete` must come out the same, over
// rounds of random changes. The accepted differences are the design's own:
//   - a change within one two-second step at the same size is not copied (never generated
//     for files here: every change moves the time by whole steps or changes the size);
//     folders, which hold no data, take their source's exact time whatever moved it;
//   - the mirror is the nested destination (rsync is asked for the same: SOURCE without "/");
//   - hard links stay hard links: the names of each file form the same groups as rsync -H
//     makes (compared apart from the entries);
//   - holes of sparse files are kept (rsync without -S fills them; contents compare equal);
//   - FIFOs of the source are not copied (left out of the comparison);
//   - rsync compares times to the whole second and leaves a folder it made within the second
//     of its source's time as it is: times are compared with its mirror to the second, and
//     with the source to the nanosecond.
// After every round a fresh analysis must plan nothing.
//
// Seeded and bounded in time: TWINFOLD_DIFFERENTIAL_SECONDS (default 2) and
// TWINFOLD_DIFFERENTIAL_SEED (default 1); bench/differential_bench.py runs it for longer.
// With TWINFOLD_DIFFERENTIAL_KEEP set, the trees of a failing seed stay in /tmp.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine_fixture.h"
#include "support/as_user.h"
#include "tree_differences.h"

namespace twinfold::testing {
namespace {

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An access ACL (the kernel's form) that keeps the bits and grants the user 1234 read rights.
std::string AclGranting1234(uint32_t bits) {
    std::string acl;
    const auto put = [&acl](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto entry = [&](uint16_t tag, uint32_t perm, uint32_t id) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    };
    put(2, 4);                                       // version
    entry(0x01, (bits >> 6) & 7, 0xffffffff);        // owner
    entry(0x02, 4, 1234);                            // user 1234 r
    entry(0x04, (bits >> 3) & 7, 0xffffffff);        // group
    entry(0x10, ((bits >> 3) & 7) | 4, 0xffffffff);  // mask
    entry(0x20, bits & 7, 0xffffffff);               // others
    return acl;
}

// Builds and changes a random tree under `top`.
class RandomTree {
  public:
    RandomTree(std::string top, uint64_t seed, bool privileged)
        : top_(std::move(top)), random_(seed), privileged_(privileged) {}

    void Build() {
        mkdir(top_.c_str(), 0755);
        NewFile(top_);  // never empty: an empty source is a case of its own
        Fill(top_, 0);
        StampFolders(top_);
    }

    // One round of changes, then new times for the folders it touched.
    void Change() {
        const int changes = 1 + Pick(6);
        for (int i = 0; i < changes; ++i) ChangeOne();
        StampFolders(top_);
    }

  private:
    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::string Name() {
        static const char* const kStems[] = {"a",   "report",   ".hidden", "with space",
                                             "Ünï", "x.tar.gz", "b"};
        std::string name = kStems[Pick(7)];
        name += "-" + std::to_string(counter_++);
        return name;
    }

    // A time in whole two-second steps, with nanoseconds, so that every change of time is seen.
    void Stamp(const std::string& path) {
        const int64_t sec = kTime - 2 * static_cast<int64_t>(Pick(500000)) + 2 * (++stamps_);
        TempDir::SetMtime(path, sec, Pick(1000000000));
    }

    void Attributes(const std::string& path, bool folder) {
        static const uint32_t kFileBits[] = {0644, 0600, 0755, 0444, 0640, 0000};
        static const uint32_t kFolderBits[] = {0755, 0700, 0750, 0555};
        // User attributes and ACLs before the bits, so that read-only entries carry them too.
        struct stat st;
        const uint32_t bits = lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0644;
        if (Chance(30)) {
            const std::string value = "v" + std::to_string(Pick(1000));
            lsetxattr(path.c_str(), ("user.k" + std::to_string(Pick(3))).c_str(), value.data(),
                      value.size(), 0);
        }
        if (Chance(20)) {
            const std::string acl = AclGranting1234(bits);
            lsetxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
        } else if (Chance(10)) {
            lremovexattr(path.c_str(), "system.posix_acl_access");
        }
        // A default ACL hands itself to what is made in the folder, on both sides.
        if (folder && Chance(15)) {
            const std::string acl = AclGranting1234(0750);
            lsetxattr(path.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0);
        }
        // A folder keeps its owner's write right while it is filled; StampFolders sets the rest.
        // rsync as an ordinary user cannot give a file without the owner's read right its
        // attributes: such files are left to the mirror's own tests there.
        if (!folder) chmod(path.c_str(), kFileBits[Pick(privileged_ ? 6 : 5)]);
        // An ordinary user's rsync cannot write into a read-only folder it made (mkstemp fails):
        // such folders are left to the mirror's own tests there.
        if (folder) folderBits_.emplace_back(path, kFolderBits[Pick(privileged_ ? 4 : 3)]);
        if (privileged_ && Chance(25)) {
            const uid_t owners[] = {0, 1000, 1234};
            lchown(path.c_str(), owners[Pick(3)], owners[Pick(3)]);
        }
    }

    void NewFile(const std::string& folder) {
        const std::string path = folder + "/" + Name();
        const int kind = Pick(100);
        if (kind < 8) {
            symlink(Chance(50) ? "a-0" : "../elsewhere", path.c_str());
            if (privileged_ && Chance(30)) lchown(path.c_str(), 1234, 1234);
            struct timespec times[2] = {{0, UTIME_OMIT}, {kTime - Pick(100000), 0}};
            utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
            return;
        }
        if (kind < 12 && !files_.empty()) {  // a hard link to a file of the tree
            link(files_[static_cast<size_t>(Pick(static_cast<int>(files_.size())))].c_str(),
                 path.c_str());
            return;
        }
        if (kind < 15) {
            mkfifo(path.c_str(), 0644);
            return;
        }
        std::string bytes(static_cast<size_t>(Pick(3000)), '\0');
        for (char& c : bytes) c = static_cast<char>('a' + Pick(26));
        Put(path, bytes);
        if (kind < 20) truncate(path.c_str(), 1 << 20);  // a hole at the end
        Attributes(path, false);
        Stamp(path);
        files_.push_back(path);
    }

    void Fill(const std::string& folder, int depth) {
        const int files = Pick(6);
        for (int i = 0; i < files; ++i) NewFile(folder);
        if (depth >= 3) return;
        const int folders = Pick(depth == 0 ? 4 : 3);
        for (int i = 0; i < folders; ++i) {
            const std::string path = folder + "/" + Name();
            mkdir(path.c_str(), 0755);
            Attributes(path, true);
            Fill(path, depth + 1);
        }
    }

    // Every entry of the tree, the top left out.
    void Collect(const std::string& folder, std::vector<std::string>& out) {
        for (const std::string& name : NamesIn(folder)) {
            const std::string path = folder + "/" + name;
            out.push_back(path);
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Collect(path, out);
        }
    }

    void ChangeOne() {
        std::vector<std::string> entries;
        Collect(top_, entries);
        const std::string path =
            entries.empty() ? top_
                            : entries[static_cast<size_t>(Pick(static_cast<int>(entries.size())))];
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return;
        const bool folder = S_ISDIR(st.st_mode);
        const bool file = S_ISREG(st.st_mode);
        switch (Pick(8)) {
            case 0:  // new entries
                NewFile(folder ? path : top_);
                break;
            case 1:  // gone
                if (path != top_) TempDir::RemoveTree(path);
                break;
            case 2:  // new contents, same size, another time
                if (file && st.st_nlink == 1 && st.st_size > 0 && st.st_size < 100000) {
                    std::string bytes = TempDir::ReadFile(path);
                    bytes[0] = bytes[0] == 'z' ? 'y' : 'z';
                    chmod(path.c_str(), 0644);
                    Put(path, bytes);
                    Attributes(path, false);
                    Stamp(path);
                }
                break;
            case 3:  // another size
                if (file && st.st_nlink == 1) {
                    chmod(path.c_str(), 0644);
                    Put(path, "resized " + std::to_string(Pick(1000)));
                    Stamp(path);
                }
                break;
            case 4:  // attributes alone
                if (!S_ISLNK(st.st_mode)) Attributes(path, folder);
                break;
            case 5:  // a file becomes a folder, or a folder a file
                if (path == top_) break;
                TempDir::RemoveTree(path);
                if (folder) {
                    Put(path, "was a folder");
                    Stamp(path);
                } else {
                    mkdir(path.c_str(), 0755);
                    NewFile(path);
                }
                break;
            case 6:  // a folder's time alone
                if (folder) touchedFolders_.push_back(path);
                break;
            default:  // a whole new subtree
                if (folder) {
                    const std::string sub = path + "/" + Name();
                    chmod(path.c_str(), (st.st_mode & 07777) | 0700);
                    mkdir(sub.c_str(), 0755);
                    Attributes(sub, true);
                    Fill(sub, 2);
                }
                break;
        }
    }

    // Folders get their bits and times once filled, deepest first; so do folders whose
    // contents changed (their time is then the time of the change, which both tools copy).
    void StampFolders(const std::string& top) {
        for (auto it = folderBits_.rbegin(); it != folderBits_.rend(); ++it) {
            chmod(it->first.c_str(), it->second);
        }
        folderBits_.clear();
        for (const std::string& folder : touchedFolders_) {
            struct stat st;
            if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Stamp(folder);
        }
        touchedFolders_.clear();
        (void)top;
    }

    std::string top_;
    std::mt19937_64 random_;
    bool privileged_;
    int counter_ = 0;
    int64_t stamps_ = 0;
    std::vector<std::string> files_;
    std::vector<std::pair<std::string, uint32_t>> folderBits_;
    std::vector<std::string> touchedFolders_;
};

// The names of each file of the tree that has several, relative to `top`: one set per file.
std::set<std::set<std::string>> LinkGroupsOf(const std::string& top) {
    std::map<std::pair<dev_t, ino_t>, std::set<std::string>> names;
    const std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        const std::string folder = relative.empty() ? top : top + "/" + relative;
        for (const std::string& name : NamesIn(folder)) {
            const std::string inner = relative.empty() ? name : relative + "/" + name;
            struct stat st;
            if (lstat((top + "/" + inner).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) walk(inner);
            if (S_ISREG(st.st_mode) && st.st_nlink > 1) names[{st.st_dev, st.st_ino}].insert(inner);
        }
    };
    walk("");
    std::set<std::set<std::string>> groups;
    for (const auto& [file, group] : names) {
        if (group.size() > 1) groups.insert(group);
    }
    return groups;
}

// The groups of `a` that `b` lacks, one line each.
std::string GroupsMissing(const std::set<std::set<std::string>>& a,
                          const std::set<std::set<std::string>>& b) {
    std::string lines;
    for (const auto& group : a) {
        if (b.count(group)) continue;
        lines += "links";
        for (const std::string& name : group) lines += " " + name;
        lines += "\n";
    }
    return lines;
}

int64_t EnvOr(const char* name, int64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

class RsyncDifferentialTest : public EngineTest {
  public:
    // Rounds of seeds until the time budget is spent (two seeds at least); what went wrong,
    // one line each, with the seed and round.
    std::string RunSeeds(bool privileged) {
        const auto start = std::chrono::steady_clock::now();
        const int64_t budget = EnvOr("TWINFOLD_DIFFERENTIAL_SECONDS", 2);
        const int64_t first = EnvOr("TWINFOLD_DIFFERENTIAL_SEED", 1);
        std::string wrong;
        int seeds = 0;
        for (int64_t seed = first;; ++seed, ++seeds) {
            const auto spent = std::chrono::steady_clock::now() - start;
            if (seeds >= 2 && spent > std::chrono::seconds(budget)) break;
            wrong += OneSeed(static_cast<uint64_t>(seed), privileged);
            if (wrong.size() > 4000) break;
        }
        return wrong;
    }

  private:
    std::string OneSeed(uint64_t seed, bool privileged) {
        const std::string base = dir.path() + "/seed" + std::to_string(seed);
        const std::string source = base + "/src";
        const std::string ours = base + "/ours";
        const std::string theirs = base + "/rsync";
        mkdir(base.c_str(), 0755);
        mkdir(ours.c_str(), 0755);
        mkdir(theirs.c_str(), 0755);
        RandomTree tree(source, seed, privileged);
        tree.Build();
        std::string wrong;
        TreeDifferenceOptions options;
        options.skipSpecial = true;
        options.owners = privileged;
        for (int round = 0; round < 3; ++round) {
            const std::string where =
                "seed " + std::to_string(seed) + " round " + std::to_string(round) + ": ";
            if (round > 0) tree.Change();
            ui.failures.clear();
            NewTask();
            task->Otkuda = source;
            task->Kuda = ours;
            Run();
            for (const std::string& path : ui.FailedPaths())
                wrong += where + "failed " + path + "\n";
            const std::string command = "rsync -aAXH --delete '" + source + "' '" + theirs + "'";
            if (std::system(command.c_str()) != 0) wrong += where + "rsync failed\n";
            TreeDifferenceOptions againstRsync = options;
            againstRsync.wholeSeconds = true;
            for (const std::string& line :
                 TreeDifferences(ours + "/src", theirs + "/src", againstRsync)) {
                wrong += where + "against rsync " + line + "\n";
            }
            for (const std::string& line : TreeDifferences(source, ours + "/src", options)) {
                wrong += where + "against the source " + line + "\n";
            }
            const auto ourLinks = LinkGroupsOf(ours + "/src");
            const auto theirLinks = LinkGroupsOf(theirs + "/src");
            const std::string linkDifferences =
                GroupsMissing(ourLinks, theirLinks) + GroupsMissing(theirLinks, ourLinks);
            if (!linkDifferences.empty()) wrong += where + "against rsync -H " + linkDifferences;
            NewTask();
            task->Otkuda = source;
            task->Kuda = ours;
            Analyse();
            if (Counts() != std::array<int64_t, 6>{}) wrong += where + "a second run has work\n";
        }
        if (!wrong.empty() && std::getenv("TWINFOLD_DIFFERENTIAL_KEEP") != nullptr) {
            const std::string kept = "/tmp/twinfold-differential-seed" + std::to_string(seed);
            TempDir::RemoveTree(kept);
            rename(base.c_str(), kept.c_str());
        }
        TempDir::RemoveTree(base);
        return wrong;
    }
};

bool HaveRsync() {
    return std::system("rsync --version >/dev/null 2>&1") == 0;
}

TEST_F(RsyncDifferentialTest, RandomTreesMirrorAsRsyncDoes) {
    if (!HaveRsync()) GTEST_SKIP() << "rsync is not installed";
    EXPECT_EQ(RunSeeds(geteuid() == 0), "");
}

TEST_F(RsyncDifferentialTest, RandomTreesMirrorAsRsyncDoesForAnOrdinaryUser) {
    if (!HaveRsync()) GTEST_SKIP() << "rsync is not installed";
    if (!CanRunAsUser()) GTEST_SKIP() << kRunAsUserNeedsRoot;
    EXPECT_EQ(RunAsUser(dir.path(), [this] { return RunSeeds(false); }), "");
}

}  // namespace
}  // namespace twinfold::testing
