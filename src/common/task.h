#pragma once
// The task record: one scheduled synchronisation, also the type of every run-queue entry.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/file_list.h"
#include "platform/volume_traits.h"

namespace twinfold {

class ExclusionRules;

// What an analysis found of the deletions it plans, for the big-deletion guard.
struct DeletionPlan {
    int64_t mirrorEntries = 0;  // entries the mirror holds, its own folder not counted
    // Of the planned deletions, entries the run copies again under another name in the same
    // folder (same size and time): a rename, not a loss.
    int64_t renamed = 0;
    // The top-most entries the run would delete, relative to the mirror folder; folders end
    // with "/" (their contents are not listed apart).
    std::vector<std::string> paths;
};

// Day numbers below this mean a weekday task.
constexpr int32_t kFirstDateTaskDay = 10000;

// The data file keeps at most this many UTF-16 units of a text. A stored path of that length may
// have been cut by a writer that took a longer one (the task would then mirror into a folder the
// user never named), so only shorter paths go into the task list, and a task with a path at the
// limit is never run.
constexpr size_t kStoredTextUnits = 299;
bool PathFitsDataFile(const std::string& path);
// The first path of a task read from the data file that may have been cut, or nullptr.
struct AListZadan;
const std::string* PathMayBeCut(const AListZadan& task);
struct AListZadan {
    std::string Otkuda;             // source folder
    std::string Kuda;               // destination folder; the mirror is Kuda/<name of Otkuda>
    std::string Prim;               // note
    TDateTime Time = 0;             // time of day
    int32_t Date = 0;               // day number of a one-time task; below 10000 a weekday task
    std::array<bool, 7> DnNedel{};  // Monday first
    bool NaPause = false;
    double Ostal = 0;  // days to the next run; never stored
    int64_t SizeO = -1;
    int64_t SizeK = -1;
    std::unique_ptr<FileList> LisO;
    std::unique_ptr<FileList> LisOnlyF;
    std::unique_ptr<FileList> LisK;
    int32_t kud = 0;
    int64_t kudRzm = 0;
    int32_t kei = 0;
    int32_t keiFolders = 0;  // of `kei`, the folders made (reports count files apart)
    int64_t keiRzm = 0;
    int32_t kzm = 0;
    int64_t kzmRzm = 0;
    bool pshl = false;
    // Previous versions: entries this run moved there, and the runs of them pruned at its end
    // (with their bytes). Only in run-queue entries.
    int64_t versionsKept = 0;
    int32_t versionRunsPruned = 0;
    int64_t versionBytesPruned = 0;
    // What the mirror's file system can keep, found by the analysis for its run: the lists were
    // compared by its rules.
    platform::VolumeTraits Destination;
    // The analysis met mirror folders their owner may not read: the run reads them once it has
    // opened them, so its delete and replace steps run whatever was counted.
    bool MirrorUnread = false;
    // The analysis's account of its planned deletions (mirror mode only).
    DeletionPlan Deletions;
    // Only in run-queue entries: the plan was a big deletion and nobody could be asked, so the
    // run copies and replaces but deletes nothing (the program's own leftovers aside).
    bool HoldDeletions = false;
    // Only in run-queue entries: patterns of what to leave out given for this run alone (the
    // command line's --exclude), besides the task's own from the side file.
    std::vector<std::string> ExtraExclusions;
    // The patterns in force, compiled by the analysis for its run.
    std::shared_ptr<const ExclusionRules> Exclusions;
    // Entries the analysis left out by the patterns (an excluded folder counts once).
    int32_t leftOut = 0;
    bool BilZadan = false;
    bool RedTimZ = false;
    // Only in TaskList, never stored: what became of the latest run of the task in this session.
    // A one-time task whose run was refused or interrupted is not removed as passed: it stays,
    // shown as missed, until it runs or the user removes it.
    enum class RunMark : uint8_t { None, Ran, Missed };
    RunMark LastRun = RunMark::None;
    // Only in run-queue entries: made from a task of TaskList, so its paths came through the
    // data file.
    bool FromTaskList = false;
    // Only in run-queue entries: the scheduled task this entry was made from. A weak reference,
    // so removing the task while its entry waits or runs never leaves the entry pointing at a
    // destroyed record.
    std::weak_ptr<AListZadan> OsnZadan;

    AListZadan() = default;
    AListZadan(const AListZadan&) = delete;
    AListZadan& operator=(const AListZadan&) = delete;
    ~AListZadan();

    bool IsDateTask() const { return Date >= kFirstDateTaskDay; }
};

using TaskPtr = std::shared_ptr<AListZadan>;

// Resets every field; each weekday flag becomes `allDays`.
void InitTask(AListZadan& task, bool allDays);
// Bit i (1 = Monday ... 7 = Sunday) set when the i-th weekday is ticked; bit 0 always clear.
uint8_t WeekdayMask(const AListZadan& task);
void SetWeekdaysFromMask(AListZadan& task, uint8_t mask);
// Empties the three file lists (after every run).
void FreeTaskLists(AListZadan& task);

}  // namespace twinfold
