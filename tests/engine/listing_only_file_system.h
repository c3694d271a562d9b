/*
 * Serves folder listings from an in-memory table filled through Add, File and Folder. Lists come
 * back in the order entries were added, so the scan can be given any order and any size without
 * touching a disk. ListFolder is the only operation that succeeds. Every other operation fails
 * with ENOSYS, and every path reports "/" as its mount point, so only the scan can run against it.
 */
#pragma once
// A file system that only lists folders from a table held in memory: enough to drive the scan
// with sizes and enumeration orders that real disks cannot give cheaply (a 5 GB file, say).

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace twinfold::testing {

class ListingOnlyFileSystem : public platform::FileSystem {
  public:
    // Adds an entry to a folder ("/src/" style path with the trailing slash).
    ListingOnlyFileSystem& Add(const std::string& folder, const std::string& name,
                               platform::EntryKind kind, int64_t size = 0,
                               int64_t mtimeSec = 1700000000) {
        platform::EntryInfo info;
        info.name = name;
        info.kind = kind;
        info.size = size;
        info.mtimeSec = mtimeSec;
        // A name beginning with a dot is hidden; an empty name is not.
        info.hidden = !name.empty() && name[0] == '.';
        folders_[folder].push_back(info);
        // Creates an empty list for a new subfolder, so listing it returns no entries rather than
        // ENOENT. The key is folder + name + "/", so the folder passed in needs its trailing
        // slash.
        if (kind == platform::EntryKind::Folder) folders_[folder + name + "/"];
        return *this;
    }
    // Files default to a size of 1 byte.
    ListingOnlyFileSystem& File(const std::string& folder, const std::string& name,
                                int64_t size = 1, int64_t mtimeSec = 1700000000) {
        return Add(folder, name, platform::EntryKind::File, size, mtimeSec);
    }
    ListingOnlyFileSystem& Folder(const std::string& folder, const std::string& name) {
        return Add(folder, name, platform::EntryKind::Folder);
    }

    // The path must match a key exactly, trailing slash included. ListOptions is ignored, so
    // hidden entries are always listed.
    platform::Status ListFolder(const std::string& path, std::vector<platform::EntryInfo>& out,
                                const platform::ListOptions&) override {
        auto found = folders_.find(path);
        if (found == folders_.end()) return platform::Status::Fail(ENOENT);
        // Replaces whatever out held, in the order the entries were added.
        out = found->second;
        return {};
    }
    platform::Status Lstat(const std::string&, platform::EntryInfo&) override { return No(); }
    platform::Status CopyFile(const std::string&, const std::string&, const std::string&, bool,
                              const platform::CopyProgress&,
                              platform::RefusedAttributes*) override {
        return No();
    }
    platform::Status MakeFolder(const std::string&, const std::string&) override { return No(); }
    platform::Status SetAttributes(const std::string&, const std::string&, uint32_t, int64_t,
                                   int32_t) override {
        return No();
    }
    platform::Status DeleteFile(const std::string&, const std::string&) override { return No(); }
    platform::Status RemoveFolder(const std::string&, const std::string&) override { return No(); }
    platform::Status DeleteFolderTree(const std::string&, const std::string&) override {
        return No();
    }
    platform::Status MoveToTrash(const std::string&) override { return No(); }
    platform::Status Rename(const std::string&, const std::string&, const std::string&) override {
        return No();
    }
    platform::Status FreeSpace(const std::string&, int64_t&) override { return No(); }
    // Every path reports the same mount point.
    std::string MountPointOf(const std::string&) override { return "/"; }

  private:
    static platform::Status No() { return platform::Status::Fail(ENOSYS); }
    std::map<std::string, std::vector<platform::EntryInfo>> folders_;
};

}  // namespace twinfold::testing
