#pragma once
// The plan of a dry run, written out whole: one entry a line for people (--list) or as JSON
// lines for scripts (--json).

#include <string>

#include "common/language_table.h"
#include "engine/plan.h"

namespace twinfold::cli {

// "new 1234 /mirror/path (why)": the action's word in the language in force, the size of the
// entry that matters to it ("-" for a folder), the path quoted where it holds odd bytes, and
// why for a replaced or skipped entry.
std::string PlanListLine(const LanguageTable& language, const PlannedEntry& entry);

// One JSON object: action, reason (null when none), path, and each side's size and time (null
// where the side has no entry; a folder's size is null too). Bytes of a path that are not
// UTF-8 are written as escapes the run log's reader takes back, so the line stays valid JSON.
std::string PlanJsonLine(const PlannedEntry& entry);

}  // namespace twinfold::cli
