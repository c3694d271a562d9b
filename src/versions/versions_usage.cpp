/*
 * Adds up the size of each destination's versions root and groups the totals by the mount point
 * the file system reports for it.
 */
#include "versions/versions_usage.h"

#include <algorithm>
#include <set>

#include "common/paths.h"
#include "versions/retention.h"
#include "versions/version_layout.h"

namespace twinfold::versions {

std::vector<DriveVersions> VersionsOnDrives(platform::FileSystem& fs,
                                            const std::vector<std::string>& destinations,
                                            const std::atomic<bool>& stop) {
    std::vector<DriveVersions> drives;
    std::set<std::string> measured;  // several tasks share a destination
    for (const std::string& destination : destinations) {
        // stop is checked only between destinations; a measurement already under way runs to its
        // end.
        if (stop.load()) break;
        const std::string root = VersionsRoot(destination);
        // Each versions root is measured only once, however many destinations name it.
        if (!measured.insert(root).second) continue;
        RunSize size;
        // A root that cannot be measured or holds no entries adds nothing and creates no drive
        // entry.
        if (!MeasureFolder(fs, root, size).ok() || size.entries == 0) continue;
        const std::string drive = fs.MountPointOf(root);
        auto found = std::find_if(drives.begin(), drives.end(),
                                  [&](const DriveVersions& d) { return d.drive == drive; });
        if (found == drives.end()) {
            drives.push_back({drive, size.bytes});
        } else {
            found->bytes += size.bytes;
        }
    }
    return drives;
}

}  // namespace twinfold::versions
