#include "cli/edit_command.h"

#include <cstdio>
#include <optional>
#include <set>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/data_file_session.h"
#include "cli/sync_command.h"
#include "cli/task_options.h"
#include "cli/task_table.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "engine/exclusions.h"
#include "engine/validation.h"
#include "platform/file_system.h"
#include "tasks/task_fields.h"
#include "tasks/task_side_values.h"

namespace twinfold::cli {

namespace {

// What the command line asks to change; unset fields stay as the task has them.
struct FieldChanges {
    std::optional<std::string> time, date, note, source, dest;
    std::optional<TaskFields> days;  // only Weekdays is used
    // The task's patterns of what to leave out, replacing its list; empty clears it.
    std::optional<std::vector<std::string>> exclude;
};

// The task's fields with the changes made; a new weekday list drops the date, a new date the
// weekdays.
TaskFields Changed(const AListZadan& task, const FieldChanges& changes) {
    TaskFields fields = FieldsFromTask(task);
    if (changes.time) fields.TimeText = *changes.time;
    if (changes.days) {
        fields.Weekdays = changes.days->Weekdays;
        fields.DateText.clear();
    }
    if (changes.date) {
        fields.Weekdays = {};
        fields.DateText = *changes.date;
    }
    if (changes.note) fields.Prim = *changes.note;
    if (changes.source) fields.Otkuda = *changes.source;
    if (changes.dest) fields.Kuda = *changes.dest;
    return fields;
}

}  // namespace

int EditCommand(const std::vector<std::string>& arguments) {
    CommandLine line("edit");
    CLI::App& app = line.app();
    std::string path;
    line.AddDataFileOption(path);
    std::string time, days, date, note, source, dest;
    std::vector<std::string> numbers;
    app.add_option("--time", time);
    app.add_option("--days", days);
    app.add_option("--date", date);
    app.add_option("--note", note);
    app.add_option("--source", source);
    app.add_option("--dest", dest);
    std::vector<std::string> exclude;
    app.add_option("--exclude", exclude)->allow_extra_args(false);
    app.add_option("number", numbers);
    if (!line.Parse(arguments)) return kExitUsage;
    FieldChanges changes;
    if (app.count("--time") > 0) changes.time = time;
    if (app.count("--date") > 0) changes.date = date;
    if (app.count("--note") > 0) changes.note = note;
    if (app.count("--source") > 0) changes.source = ResolvePath(TrimText(source));
    if (app.count("--dest") > 0) changes.dest = ResolvePath(TrimText(dest));
    if (app.count("--exclude") > 0) {
        // --exclude "" clears the list: blank patterns are no patterns.
        changes.exclude.emplace();
        for (const std::string& pattern : exclude) {
            if (pattern.find_first_not_of(" \t") != std::string::npos)
                changes.exclude->push_back(pattern);
        }
    }
    if (app.count("--days") > 0) {
        changes.days.emplace();
        if (!TakeDays(line.Texts(), days, *changes.days)) return kExitUsage;
    }
    const bool anyChange = changes.time || changes.days || changes.date || changes.note ||
                           changes.source || changes.dest || changes.exclude;
    if (numbers.size() != 1) return line.UsageError(kTaskFieldsRow, 3);
    if (!anyChange) return line.UsageError(kTaskFieldsRow, 4);
    if (changes.days && changes.date) return line.UsageError(kTaskFieldsRow, 2);
    if ((changes.source && changes.source->empty()) || (changes.dest && changes.dest->empty()))
        return line.UsageError(kGiveFoldersRow, 2);
    if (changes.source && !CheckSourceFolder(line.Texts(), *changes.source)) return 1;

    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    int refusal = 0;
    size_t index = 0;
    // The task is found by its number in the file as it is now, under its lock.
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        std::set<size_t> number;
        if (!TakeTaskNumbers(now, numbers, now.TaskList.size(), number)) {
            refusal = 2;
            return false;
        }
        index = *number.begin() - 1;
        AListZadan& task = *now.TaskList[index];
        const TaskFields fields = Changed(task, changes);
        const bool dateTask = !changes.days && (changes.date || task.IsDateTask());
        // A one-time task whose time is left alone may have passed already: that is no reason
        // to refuse a new note.
        if (changes.time || changes.date) {
            refusal = CheckWhen(now, fields, dateTask);
            if (refusal != 0) return false;
        }
        FieldCheck check =
            CheckTaskFields(now.TaskList, fields, static_cast<int>(index), now.Language);
        if (check.accepted) {
            check.duplicateMessage = FolderOverlapRefusal(platform::RealFileSystem(), fields,
                                                          now.settings.CopyOnlyFiles, now.Language);
            check.accepted = check.duplicateMessage.empty();
        }
        if (!check.accepted) {
            // The only silent refusal left: a stored task with neither weekday nor date.
            std::fprintf(stderr, "twinfold: %s\n",
                         check.duplicateMessage.empty() ? SaidPart(now, kTaskChangedRow, 0).c_str()
                                                        : check.duplicateMessage.c_str());
            refusal = 1;
            return false;
        }
        // The task's own settings in the side file go with its mirror folder.
        const std::string mirrorBefore = NestedDestination(task);
        FillTaskFromFields(task, fields);
        const std::string mirror = NestedDestination(task);
        FollowMirrorFolder(now.sideSettings, now.TaskList, task, mirrorBefore);
        if (changes.exclude && changes.exclude->empty()) {
            now.sideSettings.EraseTask(mirror, kExcludePatternsKey);
        } else if (changes.exclude) {
            now.sideSettings.SetTask(mirror, kExcludePatternsKey, *changes.exclude);
        }
        task.BilZadan = false;
        return true;
    });
    if (refusal != 0) return refusal;
    if (status != 0) return status;
    PrintTaskTable(state, {index}, false);
    return 0;
}

}  // namespace twinfold::cli
