#pragma once
// The side file Posl.toml beside the data file: the settings the data file's fixed layout has no
// room for, as TOML. Program-wide keys are nested tables ("versions.keep_days" is
// [versions] keep_days); a task's own keys sit under [tasks."<its mirror folder>"], so the
// top-level name "tasks" is not a program-wide key.

#include <string>
#include <string_view>

#include "common/side_settings.h"
#include "platform/file_io.h"
#include "platform/status.h"

namespace twinfold {

inline constexpr char kSideFileName[] = "Posl.toml";
// Far beyond any real settings; a larger file is damage, not data.
inline constexpr size_t kMaxSideFileBytes = 16u << 20;

// The side file beside the data file at `dataPath`.
std::string SideFilePath(const std::string& dataPath);

// Reads TOML text into `settings` (replacing what it held). False with the reason (and line)
// when the text is not TOML; `settings` is then left as it was.
bool ParseSideText(std::string_view text, SideSettings& settings, std::string& reason);
// The TOML text of all the values.
std::string SideText(const SideSettings& settings);

enum class SideFileResult { Loaded, Missing, Damaged };
// Reads the side file. Missing or damaged: the settings are left at their defaults (empty) and,
// when damaged, `reason` says why.
SideFileResult LoadSideFile(const std::string& path, SideSettings& settings, std::string& reason);
// Replaces the side file atomically with all the values and marks them saved.
platform::Status SaveSideFile(const std::string& path, SideSettings& settings,
                              const platform::WriteFault& fault = nullptr);

}  // namespace twinfold
