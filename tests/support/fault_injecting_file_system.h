#pragma once
// A FileSystem that passes every call to another one, except the calls a test tells it to
// fail. A rule names the operation, which path it applies to, and the errno to return:
//
//     FaultInjectingFileSystem fs(platform::RealFileSystem());
//     fs.Fail(FsOp::DeleteFile, "/mirror/locked.txt", EACCES);
//     fs.Fail(FsOp::Copy, "big.iso", ENOSPC, PathMatch::Suffix).AfterBytes(1 << 20);
//     fs.Fail(FsOp::List, "/src/sub", EIO).Once();
//     fs.SetFreeSpace(1000);
//     fs.SetVolume(platform::TraitsOfType("vfat"));   // a FAT drive's rules over any folder
//
// A rule applies when any path argument of the call matches (CopyFile: source or target;
// Rename: from or to). A failed call does nothing, except a Copy rule with AfterBytes: the
// copy really runs and is cancelled once that many bytes are written, so it fails midway like
// a full disk and leaves no temporary file; a file smaller than that is copied normally.
// Rules are checked in the order they were added; the first match decides. Safe to use from
// several threads.

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace twinfold::testing {

enum class FsOp {
    List,
    Lstat,
    Copy,
    MakeFolder,
    SetAttributes,
    DeleteFile,
    RemoveFolder,
    DeleteFolderTree,
    Trash,
    Rename,
    FreeSpace,
};

// Trailing slashes are ignored on both sides.
enum class PathMatch {
    Exact,      // the whole path
    Suffix,     // the path ends with the text ("big.iso", "/sub/big.iso")
    Substring,  // the text appears anywhere in the path
};

struct FaultRule {
    FsOp op = FsOp::List;
    std::string path;
    PathMatch match = PathMatch::Exact;
    int error = EIO;
    int64_t afterBytes = -1;  // Copy only: fail once this many bytes are written
    bool oneShot = false;
    int hits = 0;  // times the rule made a call fail

    FaultRule& Once() {
        oneShot = true;
        return *this;
    }
    FaultRule& AfterBytes(int64_t bytes) {
        afterBytes = bytes;
        return *this;
    }
    bool Matches(FsOp call, const std::string& candidate) const;
};

class FaultInjectingFileSystem : public platform::FileSystem {
  public:
    explicit FaultInjectingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

    // Adds a rule; the reference stays valid while the double lives (until Clear).
    FaultRule& Fail(FsOp op, std::string path, int error, PathMatch match = PathMatch::Exact);
    // Removes every rule and the free-space and volume answers.
    void Clear();
    // FreeSpace then reports these bytes for every path (nullopt: ask the inner one).
    void SetFreeSpace(std::optional<int64_t> bytes);
    // DescribeVolume then reports these traits for every folder (nullopt: ask the inner one).
    void SetVolume(std::optional<platform::VolumeTraits> traits);
    // Calls of an operation so far, failed ones included.
    int Calls(FsOp op) const;
    // Runs before every copy (source, target), on the copying thread: the copy waits for it, so
    // a test can change the disk while a copy is under way without sleeping.
    void OnCopy(std::function<void(const std::string&, const std::string&)> hook);
    // Runs before every DeleteFile, DeleteFolderTree and MoveToTrash (the path), so a test can
    // change the disk between a delete's look at an entry and the delete itself.
    void OnDelete(std::function<void(const std::string&)> hook);

    platform::Status ListFolder(const std::string& path, std::vector<platform::EntryInfo>& out,
                                const platform::ListOptions& options = {}) override;
    platform::Status Lstat(const std::string& path, platform::EntryInfo& out) override;
    platform::Status Stat(const std::string& path, platform::EntryInfo& out) override;
    std::vector<std::string> MountPointsWithin(const std::string& folder) override;
    platform::Status MakeSpecial(const std::string& path, const std::string& within,
                                 uint32_t fileType, uint32_t mode, uint64_t device) override;
    platform::Status MakeHardLink(const std::string& existing, const std::string& path,
                                  const std::string& within) override;
    bool MayMakeDevices() override;
    platform::Status CopyFile(const std::string& source, const std::string& target,
                              const std::string& within, bool replace,
                              const platform::CopyProgress& progress = nullptr,
                              platform::RefusedAttributes* refused = nullptr) override;
    platform::Status MakeFolder(const std::string& path, const std::string& within) override;
    // Checked as MakeFolder of the path.
    platform::Status CheckFolderCreatable(const std::string& path) override;
    platform::Status SetAttributes(const std::string& path, const std::string& within,
                                   uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) override;
    // Checked as SetAttributes of the target.
    platform::Status CopyEntryAttributes(const std::string& source, const std::string& target,
                                         const std::string& within, bool withTime,
                                         platform::RefusedAttributes* refused = nullptr) override;
    // Checked as Lstat.
    platform::Status ReadExtendedAttributes(const std::string& path,
                                            platform::ExtendedAttributes& out) override;
    platform::Status ReadLink(const std::string& path, std::string& target) override;
    void KeepOwners(bool keep) override { inner_.KeepOwners(keep); }
    void VerifyCopies(bool verify) override { inner_.VerifyCopies(verify); }
    platform::ReadBackWay ReadBackWayOf(const std::string& folder) override {
        return inner_.ReadBackWayOf(folder);
    }
    // The hook reaches the copies of the inner file system; the double takes it away again
    // when it goes.
    void OnCopyWritten(std::function<void(int fd)> hook) override {
        inner_.OnCopyWritten(std::move(hook));
    }
    ~FaultInjectingFileSystem() override { inner_.OnCopyWritten(nullptr); }
    platform::Status DeleteFile(const std::string& path, const std::string& within) override;
    platform::Status RemoveFolder(const std::string& path, const std::string& within) override;
    platform::Status DeleteFolderTree(const std::string& path, const std::string& within) override;
    platform::Status MoveToTrash(const std::string& path) override;
    platform::Status Rename(const std::string& from, const std::string& to,
                            const std::string& within) override;
    // Folder handles come from the inner file system; a copy into one is checked as a Copy of
    // the entry's whole path.
    platform::Status OpenFolder(const std::string& path, const std::string& within,
                                std::unique_ptr<platform::FolderHandle>& out) override;
    platform::Status OpenSubfolder(const platform::FolderHandle& parent, const std::string& name,
                                   std::unique_ptr<platform::FolderHandle>& out) override;
    platform::Status CopyFileInto(const std::string& source, const platform::FolderHandle& folder,
                                  const std::string& name, bool replace,
                                  const platform::CopyProgress& progress = nullptr,
                                  platform::RefusedAttributes* refused = nullptr) override;
    // Checked as MakeFolder and SetAttributes of the entry's whole path.
    platform::Status MakeSubfolder(const platform::FolderHandle& parent, const std::string& name,
                                   bool& created) override;
    platform::Status SetAttributesIn(const platform::FolderHandle& folder, const std::string& name,
                                     uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) override;
    platform::Status FreeSpace(const std::string& path, int64_t& bytes) override;
    platform::Status DriveCapacity(const std::string& path, int64_t& bytes) override {
        return inner_.DriveCapacity(path, bytes);
    }
    std::string MountPointOf(const std::string& path) override;
    platform::VolumeTraits DescribeVolume(const std::string& folder) override;

  private:
    // The rule that fails this call (its hit already counted), or null.
    FaultRule* Check(FsOp op, const std::string& path, const std::string& other = {});
    // Runs a copy under the Copy rules for its source and target paths.
    platform::Status CheckedCopy(
        const std::string& source, const std::string& target,
        const std::function<platform::Status(const platform::CopyProgress&)>& copy,
        const platform::CopyProgress& progress);

    platform::FileSystem& inner_;
    mutable std::mutex mutex_;
    std::deque<FaultRule> rules_;
    std::optional<int64_t> freeSpace_;
    std::optional<platform::VolumeTraits> volume_;
    std::function<void(const std::string&, const std::string&)> onCopy_;
    std::function<void(const std::string&)> onDelete_;
    void BeforeDelete(const std::string& path);
    int calls_[static_cast<int>(FsOp::FreeSpace) + 1] = {};
};

}  // namespace twinfold::testing
