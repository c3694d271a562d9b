#pragma once
// How much room the previous versions take on each drive that holds a mirror, for the settings
// page. Measuring walks every versions folder, so it runs on a helper thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace twinfold::versions {

struct DriveVersions {
    std::string drive;  // the mount point of the drive
    int64_t bytes = 0;
};

// The versions kept below DEST/.versions of each destination, summed by drive in the order the
// drives first appear; drives without versions are left out. Stops early once `stop` is set.
std::vector<DriveVersions> VersionsOnDrives(platform::FileSystem& fs,
                                            const std::vector<std::string>& destinations,
                                            const std::atomic<bool>& stop);

}  // namespace twinfold::versions
