#pragma once
// The typed settings kept in the side file, and their keys there. Only a value that differs from
// its default is written, so the side file names what the user changed and nothing else.

#include "common/program_state.h"

namespace twinfold {

inline constexpr char kVersionsEnabledKey[] = "versions.enabled";
inline constexpr char kVersionsKeepDaysKey[] = "versions.keep_days";
inline constexpr char kVersionsKeepRunsKey[] = "versions.keep_runs";
inline constexpr char kVersionsFreeFloorKey[] = "versions.free_floor_bytes";
inline constexpr char kGuardSharePercentKey[] = "guard.max_delete_percent";
inline constexpr char kGuardCountKey[] = "guard.max_delete_count";

// The side file's values into the typed settings (a value out of range keeps the default).
void TakeSideValues(ProgramState& state);
// The typed settings into the side file's values.
void KeepSideValues(ProgramState& state);

}  // namespace twinfold
