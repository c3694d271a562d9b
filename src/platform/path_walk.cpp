/*
 * Resolves paths to an open folder plus a last name, so that later *at calls act on the very
 * folder that was checked. String helpers trim and split paths. LocatePath walks from its start
 * folder one component at a time through Enter, with O_NOFOLLOW when confined, and compares the
 * mount identities of the first and last folder. OpenFolderPath builds on LocatePath by entering
 * the last name as well, and OpenSubfolderAt takes one more step from an open folder, with the
 * same link and mount checks.
 */
#include "platform/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/mount_boundary.h"

namespace twinfold::platform {

namespace {

#ifdef O_PATH
// Enough to walk through a folder, even one we may not read.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH, a folder must be readable to be walked through.
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

bool IsLinkAt(int folder, const std::string& name) {
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Enters one folder below `current`, creating it when asked.
Status Enter(UniqueFd& current, const std::string& name, bool confined, bool makeFolders) {
    // Confined walks refuse links at every step; unconfined ones follow them.
    const int flags = kWalkFlags | (confined ? O_NOFOLLOW : 0);
    int fd = OpenAt(current.get(), name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && makeFolders) {
        // Created with 0777, which the process umask narrows. EEXIST means another process made it
        // in between, and it is opened all the same.
        if (mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            return Status::Fail(errno);
        }
        fd = OpenAt(current.get(), name.c_str(), flags);
    }
    if (fd < 0) {
        const int error = errno;
        // With O_DIRECTORY and O_NOFOLLOW, a link may come back as ENOTDIR or ELOOP. Looking at
        // the entry tells a link from a plain file, so a link always reports ELOOP.
        if (confined && (error == ENOTDIR || error == ELOOP) && IsLinkAt(current.get(), name)) {
            return Status::Fail(ELOOP);
        }
        return Status::Fail(error);
    }
    current.Reset(fd);
    return Status::Ok();
}

// Below `within` the walk stays on the mount it starts on: a drive (or bind mount) that is
// mounted inside it, even one that appeared a moment ago, is never written into. Read from the
// open folders themselves, so what is checked is what is used.
Status IdentityOf(int folder, MountIdentity& out) {
    return MountIdentityAt(folder, "", out) ? Status::Ok() : Status::Fail(errno);
}

// Compares the folder reached with the identity taken at the start; a different device or mount id
// gives kMountedDriveError.
Status StaysOnMount(const MountIdentity& start, int reached) {
    MountIdentity here;
    if (!MountIdentityAt(reached, "", here)) return Status::Fail(errno);
    return SameMount(start, here) ? Status::Ok() : Status::Fail(kMountedDriveError);
}

}  // namespace

int OpenAt(int folder, const char* name, int flags, unsigned mode) {
    int fd;
    do {
        fd = openat(folder, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string StripTrailingSlashes(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

std::string ParentOf(const std::string& path) {
    const std::string p = StripTrailingSlashes(path);
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    size_t end = slash;
    while (end > 0 && p[end - 1] == '/') --end;
    return end == 0 ? "/" : p.substr(0, end);
}

std::string LastNameOf(const std::string& path) {
    const std::string p = StripTrailingSlashes(path);
    const size_t slash = p.find_last_of('/');
    // For "/" this yields an empty name.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a final part without a slash be taken: "/a//./b/" gives a and b. ".." is kept
    // for the callers to judge.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

Status LocatePath(const std::string& path, const std::string& within, bool makeFolders,
                  LocatedPath& out) {
    const std::string p = StripTrailingSlashes(path);
    if (p.empty()) return Status::Fail(ENOENT);
    const bool confined = !within.empty();

    std::vector<std::string> steps;
    std::string start;
    if (confined) {
        const std::string w = StripTrailingSlashes(within);
        std::string rest;
        // Below "/", any absolute path qualifies. Otherwise the path must go on past within with a
        // slash, so "/m" does not hold "/mx". A path equal to within fails with EXDEV too.
        if (w == "/") {
            if (p[0] != '/') return Status::Fail(EXDEV);
            rest = p.substr(1);
        } else {
            if (p.size() <= w.size() || p.compare(0, w.size(), w) != 0 || p[w.size()] != '/') {
                return Status::Fail(EXDEV);
            }
            rest = p.substr(w.size() + 1);
        }
        steps = SplitComponents(rest);
        if (steps.empty()) return Status::Fail(EXDEV);
        for (const std::string& step : steps) {
            if (step == "..") return Status::Fail(EXDEV);
        }
        start = w;
    } else {
        steps = SplitComponents(p);
        if (steps.empty() || steps.back() == "..") return Status::Fail(EINVAL);
        if (!makeFolders) {
            // The caller named the whole path: let the kernel resolve the folder part at once.
            const int fd = OpenAt(AT_FDCWD, ParentOf(p).c_str(), kWalkFlags);
            if (fd < 0) return Status::Fail(errno);
            out.folder.Reset(fd);
            out.name = steps.back();
            return Status::Ok();
        }
        start.assign(1, p[0] == '/' ? '/' : '.');
    }

    UniqueFd current(OpenAt(AT_FDCWD, start.c_str(), kWalkFlags));
    if (!current.valid()) return Status::Fail(errno);
    out.name = steps.back();
    steps.pop_back();
    // With no folder to enter, the start folder itself holds the name, and no mount can be
    // crossed.
    const bool checkMount = confined && !steps.empty();
    MountIdentity top;
    if (checkMount) {
        const Status status = IdentityOf(current.get(), top);
        if (!status) return status;
    }
    for (const std::string& step : steps) {
        const Status status = Enter(current, step, confined, makeFolders);
        if (!status) return status;
    }
    // Only the first and last folder are compared: a walk from "/m" through "a" to "b" fails when
    // "b" lies on another mount.
    if (checkMount) {
        const Status status = StaysOnMount(top, current.get());
        if (!status) return status;
    }
    out.folder = std::move(current);
    return Status::Ok();
}

Status OpenFolderPath(const std::string& path, const std::string& within, UniqueFd& out) {
    // A path naming within itself is opened without O_NOFOLLOW, so a link the user gave as within
    // is followed.
    if (!within.empty() && StripTrailingSlashes(path) == StripTrailingSlashes(within)) {
        out.Reset(OpenAt(AT_FDCWD, StripTrailingSlashes(within).c_str(), kWalkFlags));
        return out.valid() ? Status::Ok() : Status::Fail(errno);
    }
    LocatedPath located;
    const Status status = LocatePath(path, within, false, located);
    if (!status) return status;
    if (located.name == "..") return Status::Fail(EINVAL);
    MountIdentity parent;
    if (!within.empty()) {
        const Status status = IdentityOf(located.folder.get(), parent);
        if (!status) return status;
    }
    // The last step is always entered with O_NOFOLLOW, with or without within.
    const Status entered = Enter(located.folder, located.name, true, false);
    if (!entered) return entered;
    if (!within.empty()) {
        const Status status = StaysOnMount(parent, located.folder.get());
        if (!status) return status;
    }
    out = std::move(located.folder);
    return Status::Ok();
}

Status OpenSubfolderAt(int parent, const std::string& name, UniqueFd& out) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Status::Fail(EINVAL);
    }
    const int fd = OpenAt(parent, name.c_str(), kWalkFlags | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if ((error == ENOTDIR || error == ELOOP) && IsLinkAt(parent, name)) {
            return Status::Fail(ELOOP);
        }
        return Status::Fail(error);
    }
    // out is set before the mount check, so the returned status, not out.valid(), tells the caller
    // whether the folder may be used.
    out.Reset(fd);
    MountIdentity holder;
    const Status status = IdentityOf(parent, holder);
    if (!status) return status;
    return StaysOnMount(holder, out.get());
}

}  // namespace twinfold::platform
