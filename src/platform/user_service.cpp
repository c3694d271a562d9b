/*
 * Checks whether the unit is enabled by looking for a link to it in any "*.wants" folder, first in
 * the user's systemd config and then in the system-wide one.
 */
#include "platform/user_service.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/places.h"

namespace twinfold::platform {

namespace {

// A "<target>.wants/<unit>" link in one of the unit folders.
bool WantedIn(const std::string& folder, const std::string& unit) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool wanted = false;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // stat follows the link, so a link whose unit file is missing does not count as enabled.
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".wants") != 0) continue;
        struct stat info;
        if (stat((folder + "/" + name + "/" + unit).c_str(), &info) == 0) {
            wanted = true;
            break;
        }
    }
    closedir(dir);
    return wanted;
}

}  // namespace

bool UserServiceEnabled(const std::string& unit) {
    return WantedIn(ConfigHomeDir() + "/systemd/user", unit) || WantedIn("/etc/systemd/user", unit);
}

}  // namespace twinfold::platform
