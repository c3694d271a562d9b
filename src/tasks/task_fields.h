#pragma once
// The task editor's fields as plain values, the checks that keep a task acceptable and unique,
// and copying the fields into a task. The window and the command line share them.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/task.h"
#include "common/text_helpers.h"
#include "platform/file_system.h"

namespace twinfold {

struct TaskFields {
    std::string Otkuda;
    std::string Kuda;
    std::string Prim;
    std::string TimeText = "  :  ";  // "hh:nn"; a blank digit reads as 0, a blank field as none
    std::string DateText;            // the short date form; empty or blank for none
    std::array<bool, 7> Weekdays{};  // Monday first
    bool NaPause = false;
};

// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string& text);
// The time as typed, in the form "hh:nn": a blank digit becomes 0 ("12:5 " is 12:50), and "2",
// "200", "0200" and "2:00" all become "02:00". Text it cannot read keeps its characters (blanks
// as 0), and a field without a digit ("  :  ") stays as it is, so that parsing refuses both.
std::string NormaliseTimeField(const std::string& text, const std::string& separator = ":");
// "hh:nn" with the time separator; nullopt when it does not parse.
std::optional<TDateTime> ParseTimeField(const std::string& text, const TextFormats& formats);
// A date in the short date form; nullopt when it does not parse.
std::optional<int32_t> ParseDateField(const std::string& text, const TextFormats& formats);

struct FieldCheck {
    bool accepted = false;
    // Why the fields were refused (a missing path or schedule, a time that does not read, a
    // duplicate, a path the data file cannot hold): the text for the warning box. Every
    // refusal carries one.
    std::string duplicateMessage;
    // The refusal is a duplicate, which the warnings setting may silence; the others always show.
    bool duplicate = false;
};

// Whether the fields describe an acceptable task that duplicates no task of the list other than
// the one at `editedIndex` (-1 when adding), and whose mirror folder (Kuda/<name of Otkuda>) is
// no other task's with another source: two sources in one mirror would delete each other's
// files. The folders are not looked at on disk here.
FieldCheck CheckTaskFields(const std::vector<TaskPtr>& tasks, const TaskFields& fields,
                           int editedIndex, const LanguageTable& language,
                           const TextFormats& formats = TextFormats{});

// Why a task cannot take `source` as its source folder (it is missing or not a folder), or empty
// when it can. A link is taken as it is: the run decides what it points to.
std::string SourceFolderRefusal(platform::FileSystem& files, const std::string& source,
                                const LanguageTable& language);

// Why a run would refuse to mirror the fields' source into their destination: the folder it
// writes into (Kuda itself in the files-only mode) is the source, or lies inside it, or the
// other way round. Empty when it is not so. Links and bind mounts count where the folders exist.
std::string FolderOverlapRefusal(platform::FileSystem& files, const TaskFields& fields,
                                 bool filesOnly, const LanguageTable& language);

// Copies the fields into the task. Ticked weekdays clear the date; without weekdays the date is
// taken (kept when it does not parse). The folder sizes and remaining times are the caller's.
void FillTaskFromFields(AListZadan& task, const TaskFields& fields,
                        const TextFormats& formats = TextFormats{});

// The fields showing a task, as a click on it loads them.
TaskFields FieldsFromTask(const AListZadan& task, const TextFormats& formats = TextFormats{});

}  // namespace twinfold
