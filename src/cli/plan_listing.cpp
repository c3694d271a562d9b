/*
 * Turns one planned entry of a dry run into a text line in the language in force, or into a JSON
 * object line. The text line shows only the side that matters to the action: the mirror for a
 * deletion or for an entry absent from the source, the source otherwise. The JSON line gives the
 * size and time of both sides, with null where a side is absent.
 */
#include "cli/plan_listing.h"

#include "cli/display_text.h"
#include "notify/json_line.h"

namespace twinfold::cli {

namespace {

std::string ActionWord(const LanguageTable& language, PlanAction action) {
    switch (action) {
        case PlanAction::Delete:
            return RowPart(language.LangText(kPlanActionRow), 0);
        case PlanAction::New:
            return RowPart(language.LangText(kPlanActionRow), 1);
        case PlanAction::Replace:
            return RowPart(language.LangText(kPlanActionRow), 2);
        case PlanAction::Skipped:
            return language.LangText(kSkippedWordRow);
        case PlanAction::LeftOut:
            return language.LangText(kLeftOutWordRow);
    }
    // This is reached only for a value outside the enum's cases, which then prints as "?".
    return "?";
}

// The side whose size the action is about: what is deleted, else what is copied.
const PlanSide& SideThatMatters(const PlannedEntry& entry) {
    // For example, a New entry present in the source reports the source's size, and a Delete
    // reports the size of what the mirror holds.
    if (entry.action == PlanAction::Delete || !entry.source.present) return entry.mirror;
    return entry.source;
}

JsonValue SizeOf(const PlanSide& side) {
    // A negative size is written as null, the same as a side with no entry.
    if (!side.present || side.size < 0) return JsonValue{};
    return JsonValue::Of(side.size);
}

JsonValue TimeOf(const PlanSide& side) {
    return side.present ? JsonValue::Of(side.time) : JsonValue{};
}

}  // namespace

std::string PlanListLine(const LanguageTable& language, const PlannedEntry& entry) {
    const PlanSide& side = SideThatMatters(entry);
    // A trailing '/' marks a folder, and the size column then shows "-".
    const bool folder = !entry.path.empty() && entry.path.back() == '/';
    std::string line = ActionWord(language, entry.action);
    line += ' ';
    line += folder || !side.present ? std::string("-") : std::to_string(side.size);
    line += ' ';
    line += EscapeForDisplay(std::string(entry.path));
    if (entry.reason != PlanReason::None) {
        // The reasons' row lists them in PlanReason's order from Time.
        const auto index = static_cast<size_t>(entry.reason) - 1;
        line += " (" + RowPart(language.LangText(kPlanReasonRow), index) + ")";
    }
    return line;
}

std::string PlanJsonLine(const PlannedEntry& entry) {
    JsonValue object = JsonValue::Object();
    object.fields["action"] = JsonValue::Of(PlanActionKey(entry.action));
    // The reason is written as an explicit null rather than left out, so every line carries the
    // same keys.
    object.fields["reason"] =
        entry.reason == PlanReason::None ? JsonValue{} : JsonValue::Of(PlanReasonKey(entry.reason));
    object.fields["path"] = JsonValue::Of(std::string(entry.path));
    object.fields["source_size"] = SizeOf(entry.source);
    object.fields["mirror_size"] = SizeOf(entry.mirror);
    object.fields["source_time"] = TimeOf(entry.source);
    object.fields["mirror_time"] = TimeOf(entry.mirror);
    return WriteJson(object);
}

}  // namespace twinfold::cli
