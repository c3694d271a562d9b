#pragma once
// Which file system each mirror was made on, kept per pair of folders in the program's state
// folder (never in the data file, whose layout is fixed). An unattended run whose destination
// has moved to another file system is refused: that is how an empty mount folder looks when its
// drive is unplugged, and mirroring into it would fill the system disk.
// Also which source each mirror folder was made from: a second source mirrored into the same
// folder would delete the first one's files.

#include <optional>
#include <string>

#include "platform/status.h"

namespace twinfold {

class MirrorIdentities {
  public:
    static constexpr char kFileName[] = "mirrors.jsonl";

    explicit MirrorIdentities(std::string folder) : folder_(std::move(folder)) {}

    // The identity remembered for the pair, if any.
    std::optional<std::string> Recorded(const std::string& Otkuda, const std::string& Kuda) const;
    // Remembers the identity for the pair (the file is replaced atomically, under a lock shared
    // with the other programs). Nothing is written when it is already so.
    platform::Status Remember(const std::string& Otkuda, const std::string& Kuda,
                              const std::string& identity) const;

    // The source the mirror folder was last made from, if any.
    std::optional<std::string> SourceOf(const std::string& mirrorFolder) const;
    // Remembers the source of the mirror folder, as Remember does.
    platform::Status RememberSource(const std::string& mirrorFolder,
                                    const std::string& Otkuda) const;

    std::string Path() const { return folder_ + "/" + kFileName; }

  private:
    std::string folder_;
};

}  // namespace twinfold
