#pragma once
// Which file system each mirror was made on, kept per pair of folders in the program's state
// folder (never in the data file, whose layout is fixed), and which source each mirror folder
// was made from. An unattended run whose destination has moved to another file system is
// refused: that is how an empty mount folder looks when its drive is unplugged, and mirroring
// into it would fill the system disk. One whose mirror folder was made from another source is
// refused too: it would delete another task's backup.

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace twinfold {

class MirrorIdentities {
  public:
    static constexpr char kFileName[] = "mirrors.jsonl";

    explicit MirrorIdentities(std::string folder) : folder_(std::move(folder)) {}

    // The identity remembered for the pair into `identity` (empty when none is). Fails, with
    // the path that failed in `where`, when the file cannot be read or the folder cannot be
    // made or written in (so this run could not be remembered either): a guard that cannot
    // remember must never pass for one that found nothing.
    platform::Status Recorded(const std::string& Otkuda, const std::string& Kuda,
                              std::optional<std::string>& identity, std::string& where) const;
    // Remembers the identity for the pair (the file is replaced atomically, under a lock shared
    // with the other programs). Nothing is written when it is already so. A failure names the
    // path that failed in `where`.
    platform::Status Remember(const std::string& Otkuda, const std::string& Kuda,
                              const std::string& identity, std::string& where) const;
    // The source the mirror folder was last made from, if any.
    std::optional<std::string> SourceOf(const std::string& mirrorFolder) const;
    // Remembers the source of the mirror folder, as Remember does.
    platform::Status RememberSource(const std::string& mirrorFolder,
                                    const std::string& Otkuda) const;

    std::string Folder() const { return folder_; }
    std::string Path() const { return folder_ + "/" + kFileName; }

    struct Records;

  private:
    // Makes the folder, takes the file's lock and reads it; a failure names its path in `where`.
    platform::Status ReadLocked(platform::FileLock& lock, Records& all, std::string& where) const;
    platform::Status WriteLocked(const Records& all, std::string& where) const;

    std::string folder_;
};

}  // namespace twinfold
