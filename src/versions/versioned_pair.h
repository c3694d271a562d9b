#pragma once
// A source and destination pair seen from its previous versions: where its mirror and its run
// folders are, and how a path inside the mirror is checked and looked up without following a
// link anywhere below the folder it starts from.

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"
#include "versions/version_layout.h"

namespace twinfold::versions {

struct VersionedPair {
    std::string source;       // SOURCE, without a trailing slash
    std::string destination;  // DEST, without a trailing slash

    VersionedPair() = default;
    VersionedPair(const std::string& sourceFolder, const std::string& destinationFolder);

    // The last component of the source: the mirror's name in the destination.
    std::string SourceName() const;
    // DEST/<source name>.
    std::string Mirror() const;
    // DEST/.versions/<source name>.
    std::string Versions() const;
    // The folder of one run.
    std::string RunFolder(const VersionRun& run) const;
};

// Whether `path` is a path inside a folder as the versions keep them: relative, components
// separated by one "/", none empty, "." or "..". The empty path is the folder itself.
bool IsPlainRelativePath(std::string_view path);

// `folder` joined with a relative path ("" gives the folder itself).
std::string Below(const std::string& folder, const std::string& relative);

// The entry at `relative` below `root`, looked at without following any link: every folder on
// the way must be a real folder (ELOOP when one is a link, ENOTDIR when it is something else).
// The entry itself is reported as it is (a link as a link).
platform::Status LstatBelow(platform::FileSystem& fs, const std::string& root,
                            const std::string& relative, platform::EntryInfo& out);

// The name of a path's last component, and the path of the folder holding it ("" at the top).
std::string LastName(const std::string& path);
std::string ParentOf(const std::string& relative);

}  // namespace twinfold::versions
