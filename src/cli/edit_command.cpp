#include "cli/edit_command.h"

#include <cstdio>
#include <optional>
#include <set>

#include "cli/data_file_session.h"
#include "cli/task_options.h"
#include "cli/task_table.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "platform/file_system.h"
#include "tasks/task_fields.h"

namespace twinfold::cli {

namespace {

// What the command line asks to change; unset fields stay as the task has them.
struct FieldChanges {
    std::optional<std::string> time, date, note, source, dest;
    std::optional<TaskFields> days;  // only Weekdays is used
};

int Usage() {
    std::fprintf(stderr,
                 "usage: twinfold edit N [--time HH:MM] [--days LIST | --date DD.MM.YYYY] "
                 "[--note TEXT] [--source DIR] [--dest DIR] [--data FILE]\n%s",
                 kDaysForms);
    return 2;
}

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
    std::vector<std::string> args = arguments;
    const std::string path = TakeDataFileOption(args);
    FieldChanges changes;
    std::vector<std::string> numbers;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--time" && hasValue) {
            changes.time = args[++i];
        } else if (arg == "--days" && hasValue) {
            changes.days.emplace();
            if (!TakeDays(args[++i], *changes.days)) return 2;
        } else if (arg == "--date" && hasValue) {
            changes.date = args[++i];
        } else if (arg == "--note" && hasValue) {
            changes.note = args[++i];
        } else if (arg == "--source" && hasValue) {
            changes.source = ResolvePath(TrimText(args[++i]));
        } else if (arg == "--dest" && hasValue) {
            changes.dest = ResolvePath(TrimText(args[++i]));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else {
            numbers.push_back(arg);
        }
    }
    const bool anyChange = changes.time || changes.days || changes.date || changes.note ||
                           changes.source || changes.dest;
    if (numbers.size() != 1 || !anyChange || (changes.days && changes.date)) return Usage();
    if ((changes.source && changes.source->empty()) || (changes.dest && changes.dest->empty()))
        return Usage();
    if (changes.source && !CheckSourceFolder(*changes.source)) return 1;

    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    int refusal = 0;
    size_t index = 0;
    // The task is found by its number in the file as it is now, under its lock.
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        std::set<size_t> number;
        if (!TakeTaskNumbers(numbers, now.TaskList.size(), number)) {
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
            refusal = CheckWhen(fields, dateTask);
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
                         check.duplicateMessage.empty()
                             ? "the task has neither a weekday nor a date; give --days or --date"
                             : check.duplicateMessage.c_str());
            refusal = 1;
            return false;
        }
        FillTaskFromFields(task, fields);
        task.BilZadan = false;
        return true;
    });
    if (refusal != 0) return refusal;
    if (status != 0) return status;
    PrintTaskTable(state, {index}, false);
    return 0;
}

}  // namespace twinfold::cli
