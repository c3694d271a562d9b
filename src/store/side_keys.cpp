/*
 * Moves the typed settings in ProgramState, meaning Settings and the deletion limits, to and from
 * the side file's flat values. TakeSideValues reads each key and falls back to a freshly
 * constructed default when the key is absent or its integer lies outside the allowed range.
 * KeepSideValues writes each value back and erases a key whose value equals its default. Both
 * functions cover the same eight keys, so whatever one writes, the other reads.
 */
#include "store/side_keys.h"

#include <cstdint>

namespace twinfold {
namespace {

// Returns fallback when the value lies outside least..most, both ends included. For example, a
// guard.max_delete_percent of 150 checked against 0..100 gives back the default. The range check
// runs on the int64_t before narrowing, so a huge value cannot wrap into range as an int32_t.
template <typename T>
T InRange(const SideSettings& side, const char* key, T fallback, int64_t least, int64_t most) {
    const int64_t value = side.Integer(key, fallback);
    return value < least || value > most ? fallback : static_cast<T>(value);
}

// Erasing instead of writing the default means that setting a value back to its default removes
// the key from the side file.
template <typename T>
void KeepIfChanged(SideSettings& side, const char* key, T value, T fallback) {
    if (value == fallback) {
        side.Erase(key);
    } else {
        side.Set(key, value);
    }
}

}  // namespace

void TakeSideValues(ProgramState& state) {
    const SideSettings& side = state.sideSettings;
    Settings& s = state.settings;
    // Default-constructed settings supply each fallback, so the defaults are defined in one place.
    const Settings defaults;
    s.KeepOwners = side.Flag(kKeepOwnersKey, defaults.KeepOwners);
    s.VerifyCopies = side.Flag(kVerifyCopiesKey, defaults.VerifyCopies);
    VersionSettings& v = s.Versions;
    v.enabled = side.Flag(kVersionsEnabledKey, defaults.Versions.enabled);
    v.keepDays = InRange<int32_t>(side, kVersionsKeepDaysKey, defaults.Versions.keepDays, 0,
                                  VersionSettings::kMostDays);
    v.keepRuns = InRange<int32_t>(side, kVersionsKeepRunsKey, defaults.Versions.keepRuns, 0,
                                  VersionSettings::kMostRuns);
    v.freeFloorBytes = InRange<int64_t>(side, kVersionsFreeFloorKey,
                                        defaults.Versions.freeFloorBytes, -1, INT64_MAX);
    const DeletionLimits limits;
    state.deletionLimits.sharePercent =
        InRange<int32_t>(side, kGuardSharePercentKey, limits.sharePercent, 0, 100);
    state.deletionLimits.count = InRange<int32_t>(side, kGuardCountKey, limits.count, 0, INT32_MAX);
}

void KeepSideValues(ProgramState& state) {
    SideSettings& side = state.sideSettings;
    const Settings& s = state.settings;
    const Settings defaults;
    KeepIfChanged(side, kKeepOwnersKey, s.KeepOwners, defaults.KeepOwners);
    KeepIfChanged(side, kVerifyCopiesKey, s.VerifyCopies, defaults.VerifyCopies);
    KeepIfChanged(side, kVersionsEnabledKey, s.Versions.enabled, defaults.Versions.enabled);
    // The int32_t fields are widened to int64_t for storing, which matches how InRange reads them
    // back.
    KeepIfChanged<int64_t>(side, kVersionsKeepDaysKey, s.Versions.keepDays,
                           defaults.Versions.keepDays);
    KeepIfChanged<int64_t>(side, kVersionsKeepRunsKey, s.Versions.keepRuns,
                           defaults.Versions.keepRuns);
    KeepIfChanged<int64_t>(side, kVersionsFreeFloorKey, s.Versions.freeFloorBytes,
                           defaults.Versions.freeFloorBytes);
    const DeletionLimits limits;
    KeepIfChanged<int64_t>(side, kGuardSharePercentKey, state.deletionLimits.sharePercent,
                           limits.sharePercent);
    KeepIfChanged<int64_t>(side, kGuardCountKey, state.deletionLimits.count, limits.count);
}

}  // namespace twinfold
