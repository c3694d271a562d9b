#include "panes/cross_drive_move.h"

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/file_list.h"
#include "common/hard_link_groups.h"
#include "common/paths.h"
#include "engine/destination_rules.h"

namespace twinfold::panes {

namespace {

using platform::EntryInfo;
using platform::EntryKind;
using platform::SpecialKind;
using platform::Status;

// One entry of the moved folder as listed before the copy.
struct Planned {
    std::string relative;  // below the moved folder; empty for the folder itself
    EntryInfo info;
    std::string linkOf;  // an earlier entry this file is a hard link of
};

std::string Below(const std::string& top, const std::string& relative) {
    return relative.empty() ? top : JoinPath(top, relative);
}

std::string Reasoned(const std::string& path, const std::string& reason) {
    return path + " — " + reason;
}

// The moved folder listed once, folders before their entries, with everything that could not
// arrive as it is.
class MovePlan {
  public:
    MovePlan(platform::FileSystem& fs, const LanguageTable& language,
             const platform::VolumeTraits& traits)
        : fs_(fs), language_(language), traits_(traits), rules_(traits) {}

    std::vector<Planned> entries;
    std::vector<std::string> refusals;

    void Top(const std::string& from) {
        EntryInfo self;
        if (const Status st = fs_.Lstat(from, self); !st.ok()) {
            refusals.push_back(Reasoned(from, st.Message()));
            return;
        }
        self.name = LastName(from);
        Check(from, self);
        entries.push_back({std::string(), self, std::string()});
        Walk(from, std::string());
    }

  private:
    static std::string LastName(const std::string& path) {
        const std::string trimmed = RemoveTrailingSlash(path);
        return trimmed.substr(trimmed.rfind('/') + 1);
    }

    void Walk(const std::string& from, const std::string& relative) {
        std::vector<EntryInfo> listed;
        platform::ListOptions options;
        options.includeSpecial = true;
        const std::string folder = Below(from, relative);
        if (const Status st = fs_.ListFolder(folder, listed, options); !st.ok()) {
            refusals.push_back(Reasoned(folder, st.Message()));
            return;
        }
        std::unordered_map<std::string, std::string> taken;  // the drive's key → name
        for (EntryInfo& entry : listed) {
            const std::string inner = relative.empty() ? entry.name : relative + "/" + entry.name;
            const std::string path = Below(from, inner);
            if (rules_.IgnoresCase()) {
                const auto [kept, fresh] = taken.emplace(rules_.Key(entry.name), entry.name);
                if (!fresh) {
                    refusals.push_back(Reasoned(path, CaseClashReason(kept->second, language_)));
                    continue;
                }
            }
            if (!Check(path, entry)) continue;
            Planned planned{inner, entry, std::string()};
            // Hard links among the moved files stay one file with several names.
            if (entry.kind == EntryKind::File && entry.links > 1) {
                if (const auto first = firstLinks_.FirstOrNote(entry.device, entry.inode, inner))
                    planned.linkOf = *first;
            }
            const bool folderEntry = entry.kind == EntryKind::Folder;
            entries.push_back(std::move(planned));
            if (folderEntry) Walk(from, inner);
        }
    }

    // False (and the reason noted) when the entry cannot arrive as it is.
    bool Check(const std::string& path, const EntryInfo& entry) {
        std::string reason;
        if (entry.mountPoint) {
            refusals.push_back(path + " " + language_.LangText(kMountedDriveRow));
            return false;
        }
        if (entry.kind == EntryKind::Other) {
            const SpecialKind kind = platform::SpecialKindOf(entry);
            const bool device = kind == SpecialKind::CharDevice || kind == SpecialKind::BlockDevice;
            if (kind == SpecialKind::Socket || kind == SpecialKind::None) {
                reason = language_.LangText(kSocketRow);
            } else if (!traits_.keepsLinks) {
                // A drive without links (FAT, exFAT) keeps no FIFOs or devices either.
                reason = language_.LangText(kNoSpecialFilesRow);
            } else if (device && !fs_.MayMakeDevices()) {
                reason = language_.LangText(kDeviceNeedsAdminRow);
            }
        } else {
            AListFiles record;
            record.Name = entry.name;
            record.Size = entry.kind == EntryKind::Folder ? -1 : entry.size;
            record.IsLink = entry.kind == EntryKind::Link;
            reason = rules_.RefusalOf(record, language_);
        }
        if (reason.empty()) return true;
        refusals.push_back(Reasoned(path, reason));
        return false;
    }

    platform::FileSystem& fs_;
    const LanguageTable& language_;
    const platform::VolumeTraits traits_;
    const DestinationRules rules_;
    HardLinkGroups firstLinks_;
};

Status CopyEntry(platform::FileSystem& fs, const Planned& entry, const std::string& from,
                 const std::string& to, const std::string& within) {
    const std::string source = Below(from, entry.relative);
    const std::string target = Below(to, entry.relative);
    const EntryInfo& info = entry.info;
    switch (info.kind) {
        case EntryKind::Folder:
            return fs.MakeFolder(target, within);
        case EntryKind::File:
            if (!entry.linkOf.empty())
                return fs.MakeHardLink(Below(to, entry.linkOf), target, within);
            return fs.CopyFile(source, target, within, false);
        case EntryKind::Link:
            return fs.CopyFile(source, target, within, false);
        case EntryKind::Other:
            break;
    }
    if (const Status made =
            fs.MakeSpecial(target, within, info.fileType, info.mode, info.specialDevice);
        !made.ok()) {
        return made;
    }
    return fs.CopyEntryAttributes(source, target, within, true);
}

// Copies every planned entry; on failure the copy is taken away again.
Status CopyPlanned(platform::FileSystem& fs, const std::vector<Planned>& entries,
                   const std::string& from, const std::string& to, const std::string& within,
                   std::string& failed) {
    // The folder is made new here: one that appeared meanwhile is neither merged with nor
    // taken away again.
    std::unique_ptr<platform::FolderHandle> parent;
    bool created = false;
    Status made = fs.OpenFolder(within, within, parent);
    if (made.ok()) made = fs.MakeSubfolder(*parent, to.substr(to.rfind('/') + 1), created);
    if (made.ok() && !created) made = Status::Fail(EEXIST);
    parent.reset();
    if (!made.ok()) {
        failed = to;
        return made;
    }
    for (const Planned& entry : entries) {
        if (entry.relative.empty()) continue;  // made above
        const Status copied = CopyEntry(fs, entry, from, to, within);
        if (!copied.ok()) {
            failed = Below(from, entry.relative);
            fs.DeleteFolderTree(to, within);
            return copied;
        }
    }
    // Folders' own attributes (bits, owner, extended attributes, ACLs, time) last, deepest
    // first: their entries would change the times.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->info.kind != EntryKind::Folder) continue;
        fs.CopyEntryAttributes(Below(from, it->relative), Below(to, it->relative), within, true);
    }
    return Status::Ok();
}

// Whether the entry at the path is still the one listed, as it was listed. Size and time may be
// kept by a rewrite (`touch -r`) and the inode by a change of bits or attributes; the change
// time moves with all of these and cannot be set back. `withChangeTime` false leaves it out, for
// a hard link whose other name was deleted (which moves it too).
bool Unchanged(platform::FileSystem& fs, const std::string& path, const EntryInfo& before,
               bool withChangeTime = true) {
    EntryInfo now;
    if (!fs.Lstat(path, now).ok()) return false;
    return now.fileType == before.fileType && now.mode == before.mode &&
           now.device == before.device && now.inode == before.inode && now.size == before.size &&
           now.mtimeSec == before.mtimeSec && now.mtimeNsec == before.mtimeNsec &&
           (!withChangeTime ||
            (now.ctimeSec == before.ctimeSec && now.ctimeNsec == before.ctimeNsec));
}

using Identity = std::pair<uint64_t, uint64_t>;

// Whether the copied files may go: each unchanged. The names of one file with several hard
// links are weighed together, before the first of them is deleted: deleting a name moves the
// change time of the others.
class DeleteDecisions {
  public:
    DeleteDecisions(platform::FileSystem& fs, const std::vector<Planned>& entries,
                    const std::string& from)
        : fs_(fs), from_(from) {
        for (const Planned& entry : entries) {
            if (entry.info.kind == EntryKind::File && entry.info.links > 1)
                names_[{entry.info.device, entry.info.inode}].push_back(&entry);
        }
    }

    bool MayDelete(const Planned& entry) {
        const std::string path = Below(from_, entry.relative);
        const auto group = names_.find({entry.info.device, entry.info.inode});
        if (entry.info.kind != EntryKind::File || group == names_.end())
            return Unchanged(fs_, path, entry.info);
        const auto [decided, fresh] = decided_.emplace(group->first, true);
        if (fresh) {
            for (const Planned* name : group->second)
                decided->second =
                    decided->second && Unchanged(fs_, Below(from_, name->relative), name->info);
        }
        return decided->second && Unchanged(fs_, path, entry.info, false);
    }

  private:
    platform::FileSystem& fs_;
    const std::string& from_;
    std::map<Identity, std::vector<const Planned*>> names_;
    std::map<Identity, bool> decided_;
};

constexpr uint32_t kOwnerAll = 0700;

// Deletes from the source what was copied and is as it was listed; the rest is noted.
void DeleteCopied(platform::FileSystem& fs, const LanguageTable& language,
                  const std::vector<Planned>& entries, const std::string& from,
                  std::vector<std::string>& stayed) {
    const std::string changed = language.LangText(kChangedDuringMoveRow);
    // A read-only folder cannot lose its entries: opened up for the delete.
    for (const Planned& entry : entries) {
        const EntryInfo& info = entry.info;
        if (info.kind == EntryKind::Folder && (info.mode & kOwnerAll) != kOwnerAll) {
            fs.SetAttributes(Below(from, entry.relative), entry.relative.empty() ? "" : from,
                             info.mode | kOwnerAll, info.mtimeSec, info.mtimeNsec);
        }
    }
    std::set<std::string> planned;
    DeleteDecisions decisions(fs, entries, from);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        planned.insert(it->relative);
        const std::string path = Below(from, it->relative);
        const std::string within = it->relative.empty() ? std::string() : from;
        if (it->info.kind == EntryKind::Folder) {
            // A folder that is not empty holds what stayed, named on its own.
            const Status removed = fs.RemoveFolder(path, within);
            if (removed.ok()) continue;
            if (removed.error != ENOTEMPTY && removed.error != EEXIST)
                stayed.push_back(Reasoned(path, removed.Message()));
            fs.SetAttributes(path, within, it->info.mode, it->info.mtimeSec, it->info.mtimeNsec);
            continue;
        }
        if (!decisions.MayDelete(*it)) {
            EntryInfo now;
            if (fs.Lstat(path, now).ok()) stayed.push_back(Reasoned(path, changed));
            continue;
        }
        if (const Status removed = fs.DeleteFile(path, within); !removed.ok())
            stayed.push_back(Reasoned(path, removed.Message()));
    }
    // What appeared meanwhile was never copied: it stays, and is named.
    std::vector<std::string> folders = {std::string()};
    while (!folders.empty()) {
        const std::string relative = folders.back();
        folders.pop_back();
        std::vector<EntryInfo> listed;
        platform::ListOptions options;
        options.includeSpecial = true;
        if (!fs.ListFolder(Below(from, relative), listed, options).ok()) continue;
        for (const EntryInfo& entry : listed) {
            const std::string inner = relative.empty() ? entry.name : relative + "/" + entry.name;
            if (!planned.contains(inner)) {
                stayed.push_back(Reasoned(Below(from, inner), changed));
            } else if (entry.kind == EntryKind::Folder) {
                folders.push_back(inner);
            }
        }
    }
}

}  // namespace

CrossDriveMoveResult MoveAcrossDrives(platform::FileSystem& fs, const LanguageTable& language,
                                      const std::string& from, const std::string& to,
                                      const std::string& destination) {
    CrossDriveMoveResult result;
    const std::string source = RemoveTrailingSlash(from);
    const std::string within = RemoveTrailingSlash(destination);
    MovePlan plan(fs, language, fs.DescribeVolume(within));
    plan.Top(source);
    if (!plan.refusals.empty()) {
        result.refusals = std::move(plan.refusals);
        return result;
    }
    result.copyFailure = CopyPlanned(fs, plan.entries, source, to, within, result.failedEntry);
    if (!result.copyFailure.ok()) return result;
    DeleteCopied(fs, language, plan.entries, source, result.stayed);
    return result;
}

}  // namespace twinfold::panes
