#pragma once
// How the mirror's file system judges names, times and sizes. A removable drive formatted FAT
// or exFAT ignores letter case, refuses some names, links and (FAT) files of 4 GiB, keeps no
// permission bits and keeps local time; the walks compare and write by its rules, so that a
// mirror on such a drive settles instead of being copied again on every run.

#include <string>
#include <string_view>
#include <vector>

#include "common/file_list.h"
#include "platform/status.h"
#include "platform/volume_traits.h"

namespace twinfold {

class LanguageTable;

class DestinationRules {
  public:
    DestinationRules() = default;
    explicit DestinationRules(const platform::VolumeTraits& traits) : traits_(traits) {}

    bool IgnoresCase() const { return traits_.ignoresCase; }

    // The name as the file system files it: the name itself, or its letters in one case.
    std::string Key(std::string_view name) const;

    // Whether a mirror file holds what its source holds: equal size and time, and equal
    // permission bits where the file system keeps them.
    bool SameFile(const AListFiles& source, const AListFiles& copy) const;
    // Whether the copy's two-second time `DT` is the source's as the drive keeps it: the same
    // step; an hour apart where times are kept in local time (a change of daylight saving time
    // or of zone moves every stored time by that hour); and for a source time the drive cannot
    // hold, the time it stores instead.
    bool SameTime(int64_t source, int64_t copy) const;
    // Whether a mirror folder has its source folder's own time, bits and owner, as the drive
    // keeps them (its entries aside).
    bool SameFolder(const AListFiles& source, const AListFiles& copy) const;
    // Whether a mirror folder's exact time is its source folder's, to the step in which the
    // drive keeps times. Folders hold no data that a coarser rule would spare copying again,
    // so a time moved within two seconds is carried too; on FAT and exFAT as SameTime has it,
    // at the drive's own step.
    bool SameFolderTime(int64_t sourceSec, int32_t sourceNsec, int64_t copySec,
                        int32_t copyNsec) const;
    bool KeepsExtendedAttributes() const { return traits_.keepsExtendedAttributes; }
    bool KeepsLinks() const { return traits_.keepsLinks; }
    // Where the drive cannot set a link's own time, links are compared by their target alone.
    bool KeepsLinkTimes() const { return traits_.keepsLinkTimes; }
    // What the mirror cannot hold on this drive, in words, one line each (empty on a drive
    // that keeps all a mirror keeps).
    std::vector<std::string> Notices(const LanguageTable& language) const;

    // Why the file system cannot store this new entry of the source, known before writing
    // anything; empty when it can. The reasons are texts of the language in force.
    std::string RefusalOf(const AListFiles& entry, const LanguageTable& language) const;
    // Why the file system cannot store a source file of this size there; empty when it can.
    std::string SizeRefusal(int64_t size, const LanguageTable& language) const;
    // The reason to report when writing `name` there failed: the system's own, explained where
    // it stands for a name, a link or a size the file system cannot hold.
    std::string FailureReason(const std::string& name, bool link, platform::Status status,
                              const LanguageTable& language) const;

  private:
    bool SameStep(int64_t source, int64_t copy) const;

    platform::VolumeTraits traits_;
};

// The reason for the second of two source entries whose names differ only in letter case.
std::string CaseClashReason(const std::string& keptName, const LanguageTable& language);

// On a destination that ignores case, marks every entry of a source level whose name another
// entry of the level already takes there (NameClash). The one kept is the one the mirror level
// already holds under its exact name, else the first in the level's order; so a mirror stays as
// it is from run to run, also when the order changes.
void MarkNameClashes(FileList& level, const FileList* mirror, const DestinationRules& rules);

}  // namespace twinfold
