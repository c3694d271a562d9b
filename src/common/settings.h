#pragma once
// The program-wide settings with their defaults. All but RememberSyncs live in the data file.

#include <cstdint>
#include <string>

#include "common/version_settings.h"

namespace twinfold {

inline constexpr char kKeepOwnersKey[] = "owners.keep";
inline constexpr char kVerifyCopiesKey[] = "verify.copies";

struct Settings {
    bool UseRecycleBin = false;
    bool IncludeHidden = true;  // dot-files are ordinary data here (.config, .git)
    bool NoDelete = false;
    uint8_t SkinIndex = 81;  // "Windows 10"
    bool UseSound = true;
    bool ShowWarnings = true;
    bool WarnIfIdentical = false;
    bool ShowPopups = true;
    bool PopupIfIdentical = false;
    int32_t PopupSeconds = 60;  // 1 .. 86400
    bool StartInTray = false;
    bool AutoStart = false;
    bool RunAllAtStart = false;
    uint8_t LanguageIndex = 0;  // 0 Russian, 1 Belarusian, 2 Ukrainian
    std::string LanguageFile;   // empty: none
    bool DeletePassedTasks = true;
    bool RunTodaysPassed = true;
    bool CloseAfterSync = false;
    bool LimitFileSize = false;
    int32_t FileSizeLimitMb = 1024;  // 1 .. 1048576
    bool MainThreadCopy = true;      // false: multi-threaded
    bool CopyRandomly = false;
    bool RandomIncludesFolders = false;
    bool CopyOnlyFiles = false;
    bool RememberSyncs = false;  // never stored: every start begins with it off
    // Kept in the side file (off only: kKeepOwnersKey = false). Off, as rsync's `--no-owner`,
    // the copies belong to whoever runs: for a share whose account may not give files away, or
    // a backup meant to belong to whoever restores it. `--no-owner` turns it off for one run.
    bool KeepOwners = true;
    // Kept in the side file (on only: kVerifyCopiesKey = true). Each copied file is read back
    // from the drive past the page cache and compared with its source before it takes its
    // place. `--verify` turns it on for one run.
    bool VerifyCopies = false;
    // Previous versions: kept in the side file beside the data file.
    VersionSettings Versions;

    // The size limit in bytes, taken in 64 bits.
    int64_t FileSizeLimitBytes() const { return static_cast<int64_t>(FileSizeLimitMb) * 1048576; }
};

}  // namespace twinfold
