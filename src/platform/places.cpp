/*
 * Finds the folders the program reads and writes: the user's home and config base, the running
 * executable, the shared data folder of an installed copy, and the per-user program folder.
 * ProgramDir picks between the executable's folder and a folder under the config base.
 * FindProgramFile looks in ProgramDir first and in InstalledDataDir second.
 */
#include "platform/places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/path_walk.h"

namespace twinfold::platform {

namespace {

// Creates the folder and its missing parents; failures show later when files are written.
void MakeFolders(const std::string& path) {
    std::string prefix;
    for (const std::string& part : SplitComponents(path)) {
        // Prefixes are built from the root: "/a/b" makes "/a" and then "/a/b". Existing folders
        // and errors are passed over.
        prefix += "/" + part;
        mkdir(prefix.c_str(), 0700);
    }
}

}  // namespace

std::string HomeDir() {
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0') return StripTrailingSlashes(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 when there is no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return StripTrailingSlashes(found->pw_dir);
    }
    return "/";
}

std::string ConfigHomeDir() {
    const char* config = getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative value.
    if (config != nullptr && config[0] == '/') return StripTrailingSlashes(config);
    const std::string home = HomeDir();
    // A home of "/" gives "/.config" rather than "//.config".
    return (home == "/" ? "" : home) + "/.config";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink does not end the text with a NUL. A result that fills the whole buffer may be
        // cut short, so the buffer is doubled and the link read again.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string InstalledDataDir() {
    const std::string executable = ExecutablePath();
    if (executable.empty()) return "/usr/share/velmor-twinfold";
    // For example, "/usr/bin/prog" gives "/usr" followed by the share subfolder.
    return ParentOf(ParentOf(executable)) + "/share/velmor-twinfold";
}

std::string FindProgramFile(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    // ProgramDir may create its folder under the config base while it answers.
    const std::string beside = ProgramDir() + "/" + name;
    if (access(beside.c_str(), F_OK) == 0) return beside;
    const std::string installed = InstalledDataDir() + "/" + name;
    if (access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
}

std::string ProgramDir() {
    // A build or an unpacked copy keeps its data beside itself. An installed copy never does,
    // even where its bin folder is writable (root): its data belongs to the user.
    const std::string executable = ExecutablePath();
    if (!executable.empty()) {
        const std::string folder = ParentOf(executable);
        struct stat info;
        const bool installed =
            stat(InstalledDataDir().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        // An existing installed data folder marks the copy as installed. access checks W_OK with
        // the real user and group ids.
        if (!installed && access(folder.c_str(), W_OK) == 0) return folder;
    }
    const std::string folder = ConfigHomeDir() + "/velmor-twinfold";
    MakeFolders(folder);
    return folder;
}

}  // namespace twinfold::platform
