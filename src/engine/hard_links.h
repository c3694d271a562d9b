#pragma once
// Hard links of the source kept in the mirror, on drives that have them (not FAT or exFAT):
// a source file with several names is copied once, and its other names in the mirror become
// links to that copy, also where the mirror holds them as separate copies.

#include <string>

#include "common/file_list.h"
#include "common/hard_link_groups.h"
#include "common/user_interface.h"
#include "engine/destination_rules.h"
#include "engine/engine_context.h"

namespace twinfold {

enum class LinkStep {
    Copy,           // no other name of the file was copied: copy it (it stands for its group now)
    Linked,         // made a link to the group's copy
    AlreadyLinked,  // was one already
    Failed,         // the link could not be made (reported)
};

// For the source file `source` (`entry`, a file with other names) about to become `target` in
// the mirror: links `target` to the copy standing for its group, replacing what is there,
// when that copy holds what the source holds. Otherwise `target` stands for the group.
LinkStep LinkLikeSource(const EngineContext& ctx, HardLinkGroups& groups,
                        const DestinationRules& rules, const AListFiles& entry,
                        const std::string& source, const std::string& target,
                        const std::string& within, FailedAction action);

// Count mode: whether the mirror file `target` is still to be made a link to its group's copy
// (a copy the run is yet to make counts as not there), noting the group's copy as
// LinkLikeSource does.
bool LinkDue(const EngineContext& ctx, HardLinkGroups& groups, const DestinationRules& rules,
             const AListFiles& entry, const std::string& source, const std::string& target);

// Whether the file's other names are kept as links on this drive.
inline bool KeepsLinksOf(const DestinationRules& rules, const AListFiles& entry) {
    return rules.KeepsLinks() && !entry.IsLink && !entry.IsFolder() && entry.Links > 1;
}

}  // namespace twinfold
