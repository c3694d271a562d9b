#include "engine/hard_links.h"

#include <cerrno>
#include <optional>

#include "common/paths.h"
#include "engine/file_ops.h"
#include "platform/clock.h"
#include "platform/temporary_name.h"

namespace twinfold {

namespace {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

// The source file's identity, when it is a file with other names.
std::optional<EntryInfo> Linked(const EngineContext& ctx, const std::string& source) {
    EntryInfo from;
    if (!ctx.fs.Lstat(source, from).ok() || from.kind != EntryKind::File || from.links < 2) {
        return std::nullopt;
    }
    return from;
}

// Whether the mirror file `copy` holds what the source `from` holds, as the run compares files.
bool Holds(const DestinationRules& rules, const EntryInfo& copy, const EntryInfo& from) {
    return copy.kind == EntryKind::File && copy.size == from.size &&
           rules.SameTime(platform::TwoSecondTime(from.mtimeSec),
                          platform::TwoSecondTime(copy.mtimeSec));
}

}  // namespace

LinkStep LinkLikeSource(const EngineContext& ctx, HardLinkGroups& groups,
                        const DestinationRules& rules, const AListFiles& entry,
                        const std::string& source, const std::string& target,
                        const std::string& within, FailedAction action) {
    if (!KeepsLinksOf(rules, entry)) return LinkStep::Copy;
    const std::optional<EntryInfo> from = Linked(ctx, source);
    if (!from) return LinkStep::Copy;
    const std::optional<std::string> first = groups.FirstOrNote(from->device, from->inode, target);
    if (!first || *first == target) return LinkStep::Copy;
    EntryInfo anchor;
    // The group's copy failed, or no longer holds the source's data: this name is copied and
    // stands for the group instead.
    if (!ctx.fs.Lstat(*first, anchor).ok() || !Holds(rules, anchor, *from)) {
        groups.Note(from->device, from->inode, target);
        return LinkStep::Copy;
    }
    EntryInfo present;
    Status status = ctx.fs.Lstat(target, present);
    if (status.ok() && present.device == anchor.device && present.inode == anchor.inode) {
        return LinkStep::AlreadyLinked;
    }
    if (status.ok()) {
        // The old entry is replaced in one step: the link is made under a temporary name first.
        const std::string folder = target.substr(0, target.rfind('/') + 1);
        std::string temporary;
        status = platform::CreateTemporary(temporary, [&](const std::string& candidate) {
            return ctx.fs.MakeHardLink(*first, folder + candidate, within).error;
        });
        if (status.ok()) {
            status = ctx.fs.DeleteFile(target, within);
            if (status.error == ENOENT) status = Status::Ok();
            if (status.ok()) status = ctx.fs.Rename(folder + temporary, target, within);
            if (!status.ok()) ctx.fs.DeleteFile(folder + temporary, within);
        }
    } else {
        status = ctx.fs.MakeHardLink(*first, target, within);
    }
    if (!status.ok()) {
        ReportFailure(ctx, action, target, status);
        return LinkStep::Failed;
    }
    return LinkStep::Linked;
}

bool LinkDue(const EngineContext& ctx, HardLinkGroups& groups, const DestinationRules& rules,
             const AListFiles& entry, const std::string& source, const std::string& target) {
    if (!KeepsLinksOf(rules, entry)) return false;
    const std::optional<EntryInfo> from = Linked(ctx, source);
    if (!from) return false;
    const std::optional<std::string> first = groups.FirstOrNote(from->device, from->inode, target);
    if (!first || *first == target) return false;
    EntryInfo anchor;
    EntryInfo present;
    if (!ctx.fs.Lstat(*first, anchor).ok() || !ctx.fs.Lstat(target, present).ok()) return true;
    return present.device != anchor.device || present.inode != anchor.inode;
}

}  // namespace twinfold
