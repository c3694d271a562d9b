/*
 * Finds out whether a case-insensitive drive treats two letters as one name, by making a file and
 * looking it up under the other letter. CaseMergesIn binds that probe to a folder path. CaseMerges
 * caches each pair's answer for later calls and treats an unknown answer as a merge.
 */
#include "platform/case_merges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temporary_name.h"
#include "platform/unique_fd.h"

namespace twinfold::platform {
namespace {

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

bool CaseMerges::Merges(char32_t letter, char32_t folded) {
    const std::pair<char32_t, char32_t> pair(letter, folded);
    {
        std::lock_guard lock(mutex_);
        const auto it = known_.find(pair);
        if (it != known_.end()) return it->second;
    }
    // Asked outside the lock: two threads may both ask, and agree.
    const bool merges = ask_ ? ask_(letter, folded).value_or(true) : true;
    std::lock_guard lock(mutex_);
    // emplace keeps whichever answer was stored first; this call still returns its own.
    known_.emplace(pair, merges);
    return merges;
}

std::optional<bool> ProbeCaseMerge(int folder, char32_t letter, char32_t folded) {
    struct stat before;
    // Taken first, so the times put back at the end are the ones from before the probe file
    // existed.
    if (fstat(folder, &before) != 0) return std::nullopt;
    std::string base;
    const Status made = CreateTemporary(base, [&](const std::string& candidate) {
        const int fd = openat(folder, (candidate + "-" + Utf8(letter)).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    });
    // No probe file could be made: the answer stays unknown.
    if (!made) return std::nullopt;
    const std::string madeName = base + "-" + Utf8(letter);
    struct stat mine;
    struct stat other;
    std::optional<bool> merges;
    if (fstatat(folder, madeName.c_str(), &mine, AT_SYMLINK_NOFOLLOW) == 0) {
        const int found =
            fstatat(folder, (base + "-" + Utf8(folded)).c_str(), &other, AT_SYMLINK_NOFOLLOW);
        // The base is fresh and random, so whatever answers to it is the file just made (a
        // driver in user space may give it another inode number under another spelling).
        if (found == 0) {
            merges = true;
        } else if (errno == ENOENT) {
            // Any other lookup error, or a failed stat of the file itself, leaves the answer
            // unknown.
            merges = false;
        }
    }
    // Removed whether or not the lookups worked.
    unlinkat(folder, madeName.c_str(), 0);
    // The folder may be a mirror folder whose time is compared with its source's.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    futimens(folder, times);
    return merges;
}

std::shared_ptr<CaseMerges> CaseMergesIn(const std::string& folder) {
    return std::make_shared<CaseMerges>(
        [folder](char32_t letter, char32_t folded) -> std::optional<bool> {
            // The folder is opened anew for each question the cache does not answer; if it cannot
            // be opened, the answer is unknown.
            UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.valid()) return std::nullopt;
            return ProbeCaseMerge(fd.get(), letter, folded);
        });
}

}  // namespace twinfold::platform
