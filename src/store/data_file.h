#pragma once
// The data file Posl.ofs: the tasks, the settings and the window state, laid out as below and
// packed as one LZSS stream at level 4. Integers little-endian, Booleans one byte (0/1 written,
// non-zero read as true).
//
//   6, 5, "2.26a"                                   version: length + 1, length, text
//   SkinIndex u8, UseSound, PopupSeconds i32, StartInTray, AutoStart, RunAllAtStart
//   number of tasks - 1, i32 (-1 for none)
//   per task: text Otkuda, text Kuda, text Prim, Time f64, Date i32, weekday byte, NaPause
//   LanguageIndex u8, text LanguageFile, DeletePassedTasks, NoDelete, UseRecycleBin,
//   PanelCopy1Width i32, text EditCopyBtn1, text EditCopyBtn2, PopupIfIdentical, ShowPopups,
//   RunTodaysPassed, active page u8, LimitFileSize, FileSizeLimitMb i32, MainThreadCopy,
//   ShowWarnings, WarnIfIdentical, CloseAfterSync, IncludeHidden, CopyRandomly, CopyOnlyFiles,
//   RandomIncludesFolders, 42 reserved zero bytes, text "2.26a" four times, 6
//
// A text is a u16 length L = 4 * n followed by L bytes: the n UTF-16LE code units, one zero unit
// and zero filler. An empty text is L = 0 alone. Texts are cut to 299 units before writing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "platform/file_io.h"

namespace twinfold {

inline constexpr char kDataFileName[] = "Posl.ofs";
inline constexpr char kDataFileVersion[] = "2.26a";
inline constexpr size_t kMaxTextUnits = 299;
// Far beyond any real task list; a larger file or announced size is damage, not data.
inline constexpr size_t kMaxDataFileBytes = 64u << 20;

// The texts of the data file's failures are rows of the language table: kDataFileDamagedRow
// ("Не могу открыть фаил данных."), kDataFileNotSavedRow and kDataFileUnreadableRow (followed by
// the path and the reason), kDataFilePlaceRow (what is in its place), kDataFileKeptUnreadRow,
// kDataDoesNotPackRow.

// ProgramDir + "/Posl.ofs" (the program folder as the platform layer finds it).
std::string DataFilePath(const std::string& programDir);

// Where a data file's bytes are. Only a plain file, or a link to one, is a data file: a link is
// read and saved through (the replacement happens beside its target), anything else in its
// place is refused and never replaced.
struct DataFilePlace {
    // What stands in the place instead of a plain file: the parts of kDataFilePlaceRow.
    enum class Obstacle { None = -1, Folder = 0, Special = 1, LinkToNothing = 2 };
    std::string file;     // the plain file itself (a link followed), or the path when missing
    bool exists = false;  // there is a plain file
    std::string problem;  // the system's reason the path cannot be looked at
    Obstacle obstacle = Obstacle::None;
    bool usable() const { return problem.empty() && obstacle == Obstacle::None; }
    // Why the path cannot be used, in the language in force; empty when it can.
    std::string Problem(const LanguageTable& language) const;
};
DataFilePlace FindDataFile(const std::string& path);

// The unpacked layout of the state. Cuts the tasks' texts and LanguageFile to 299 UTF-16 units
// in memory too, so what the program shows is what the file keeps.
std::vector<uint8_t> BuildDataLayout(ProgramState& state);

enum class DataFileResult {
    Loaded,
    Missing,       // no file, or it cannot be opened: nothing loaded, nothing shown
    OtherVersion,  // written by another version: ignored silently, replaced on the next save
    Damaged,       // bad signature, damaged stream, layout cut short: nothing loaded
    Unreadable,    // there, but not readable or no plain file: nothing loaded, never written
};

// Reads an unpacked layout into the state. Anything but Loaded leaves the state untouched.
// Tasks are appended to TaskList.
DataFileResult ParseDataLayout(std::span<const uint8_t> layout, ProgramState& state);

// Packs the layout and replaces the file atomically, then clears Modified. Returns false when
// the file could not be written (or the layout would not pack, or something other than a plain
// file is in its place): the user has been told why with the system's reason, the old file is
// intact and Modified stays set. A file the load of this state found unreadable is never
// written (its tasks are not in memory). `fault` is a test seam for the file writing.
bool SaveDataFile(ProgramState& state, UserInterface& ui, const std::string& path,
                  const platform::WriteFault& fault = nullptr);

// SaveDataFile without a word to the user: false with the reason in `reason`.
bool SaveDataFileQuietly(ProgramState& state, const std::string& path, std::string& reason,
                         const platform::WriteFault& fault = nullptr);

// The file beside the data file that keeps the changes a session's end could not save there.
std::string RecoveryFilePath(const std::string& dataPath);
// Writes the state, packed as the data file is, to the recovery file; the data file is left as
// it is. Modified stays set.
platform::Status SaveRecoveryFile(ProgramState& state, const std::string& dataPath);

// "<path>.<label>-<YYYY-MM-DD>": the name SetFileAside gives when it is free.
std::string AsideFileName(const std::string& path, const std::string& label, TDateTime now);
// Moves a file out of the way under "<path>.<label>-<YYYY-MM-DD>" (a number added when that
// name is taken), never replacing anything; the name it now has goes to `keptAs`.
platform::Status SetFileAside(const std::string& path, const std::string& label, TDateTime now,
                              std::string& keptAs);

// Reads the file into the state at start. A damaged file is reported with kDataFileDamagedRow
// (a suppressible warning); one that cannot be read with kDataFileUnreadableRow, the path and
// the reason (always shown); a missing file or another version is not reported. Without
// `tellDamaged` the caller reports a damaged file itself.
DataFileResult LoadDataFile(ProgramState& state, UserInterface& ui, const std::string& path,
                            bool tellDamaged = true);

// Unpacks and parses file contents without touching the disk or the user.
DataFileResult ParseDataFile(std::span<const uint8_t> packed, ProgramState& state);

}  // namespace twinfold
