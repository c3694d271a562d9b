#include "cli/data_file_session.h"

#include <algorithm>
#include <cstdio>

#include "cli/command_language.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "common/language_choice.h"
#include "common/language_file.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/system_locale.h"
#include "store/data_file.h"
#include "store/data_file_locks.h"

namespace twinfold::cli {

namespace {

// The file's reason has been shown through the user interface; say what happens to the file.
bool ReportLoad(DataFileResult result, ProgramState& state, const std::string& path) {
    const LanguageTable& language = state.Language;
    switch (result) {
        case DataFileResult::Loaded:
            // The texts of the language the file chose (a language file stays the window's).
            state.Language.LoadBuiltIn(state.settings.LanguageIndex);
            return true;
        case DataFileResult::Missing:
            return true;
        case DataFileResult::OtherVersion:
            std::fprintf(stderr, "twinfold: %s (%s): %s\n",
                         language.LangText(kDataFileNotLoadedRow).c_str(), path.c_str(),
                         language.LangText(kDataFileOtherVersionRow).c_str());
            return false;
        case DataFileResult::Damaged:
        case DataFileResult::Unreadable:
            std::fprintf(stderr, "twinfold: %s (%s)\n",
                         language.LangText(kDataFileNotLoadedRow).c_str(), path.c_str());
            return false;
    }
    return false;
}

// Every field the data file keeps.
bool SameStoredTask(const AListZadan& a, const AListZadan& b) {
    return a.Otkuda == b.Otkuda && a.Kuda == b.Kuda && a.Prim == b.Prim && a.Time == b.Time &&
           a.Date == b.Date && WeekdayMask(a) == WeekdayMask(b) && a.NaPause == b.NaPause;
}

bool SameSchedule(const AListZadan& a, const AListZadan& b) {
    return a.Otkuda == b.Otkuda && a.Kuda == b.Kuda && a.Time == b.Time && a.Date == b.Date &&
           WeekdayMask(a) == WeekdayMask(b);
}

}  // namespace

// Before anything was chosen (no data file), the language is yazik.txt's, else the locale's,
// as at the window's first start.
void ChooseFirstLanguage(Settings& settings) {
    std::vector<uint8_t> yazik;
    if (platform::ReadWholeFile("yazik.txt", yazik, 1 << 16).ok()) {
        if (!yazik.empty() && yazik[0] < kBuiltInLanguageCount) settings.LanguageIndex = yazik[0];
        return;
    }
    const LanguageChoice choice = LanguageForLocale(platform::MessagesLocaleName());
    settings.LanguageIndex = choice.LanguageIndex;
    settings.LanguageFile = choice.LanguageFile;
}

bool LoadForCommand(ProgramState& state, UserInterface& ui, const std::string& path) {
    // A file that does not load is reported in the language of a first start, as the window
    // does before it has read the file's choice.
    SpeakLanguage(state, Settings{}, false);
    const DataFileResult result = LoadDataFile(state, ui, path);
    if (!ReportLoad(result, state, path)) return false;
    // The texts follow the language the window chose, its language file too.
    if (result != DataFileResult::Missing) SpeakLanguage(state, state.settings, true);
    return true;
}

int ChangeForCommand(const std::string& path, ProgramState& state, UserInterface& ui,
                     const std::function<bool(ProgramState&)>& change) {
    platform::EntryInfo info;
    const bool existed = platform::RealFileSystem().Lstat(path, info).ok();
    SpeakLanguage(state, Settings{}, false);
    const ChangeOutcome outcome = ChangeDataFile(path, state, ui, [&](ProgramState& fresh) {
        // A data file made here starts with the language the window would choose on its first
        // start, so the window does not take it for a choice already made.
        if (!existed) ChooseFirstLanguage(fresh.settings);
        if (!ReportLoad(DataFileResult::Loaded, fresh, path)) return false;
        SpeakLanguage(fresh, fresh.settings, true);
        return change(fresh);
    });
    switch (outcome.result) {
        case ChangeResult::Saved:
            return 0;
        case ChangeResult::Unchanged:
            return 1;
        case ChangeResult::WindowOpen:
            std::fprintf(stderr, "twinfold: %s\n",
                         Said(state, kWindowHasDataFileRow, {path}).c_str());
            return 1;
        case ChangeResult::Failed:
            if (outcome.loaded != DataFileResult::Loaded &&
                outcome.loaded != DataFileResult::Missing)
                ReportLoad(outcome.loaded, state, path);
            return 1;
    }
    return 1;
}

DaemonDataFile::DaemonDataFile(ProgramState& state, UserInterface& ui, std::string path)
    : state_(state), ui_(ui), path_(std::move(path)), stamp_(CurrentStamp()) {}

DaemonDataFile::Stamp DaemonDataFile::CurrentStamp() const {
    // The file's own place: through a link, the target is what gets replaced.
    platform::EntryInfo info;
    if (!platform::RealFileSystem().Lstat(FindDataFile(path_).file, info).ok()) return {};
    return {info.mtimeSec, info.mtimeNsec, info.size};
}

bool DaemonDataFile::TakeTurn() {
    if (WindowHasDataFile(path_)) {
        if (!aside_) {
            std::fprintf(stderr, "twinfold: %s\n",
                         Said(state_, kDaemonAsideRow, {EscapeForDisplay(path_)}).c_str());
            std::fflush(stderr);
            aside_ = true;
            // The window makes the start-up runs of its own.
            state_.StartupRunPending = false;
        }
        return false;
    }
    if (aside_) {
        aside_ = false;
        Reload(false);
        std::fprintf(stderr, "twinfold: %s\n",
                     SaidPart(state_, kDaemonBackRow, 0,
                              {EscapeForDisplay(path_), std::to_string(state_.TaskList.size())})
                         .c_str());
        std::fflush(stderr);
        return true;
    }
    if (!(CurrentStamp() == stamp_)) Reload(true);
    return true;
}

void DaemonDataFile::Reload(bool announce) {
    ProgramState fresh;
    const DataFileResult result = LoadDataFile(fresh, ui_, path_);
    stamp_ = CurrentStamp();
    if (result != DataFileResult::Loaded && result != DataFileResult::Missing) return;
    Adopt(fresh);
    if (announce) {
        std::printf("twinfold: %s\n",
                    SaidPart(state_, kDaemonBackRow, 1,
                             {EscapeForDisplay(path_), std::to_string(state_.TaskList.size())})
                        .c_str());
        std::fflush(stdout);
    }
}

void DaemonDataFile::Adopt(ProgramState& fresh) {
    // Tasks that stay keep their records, so runs queued from them still find them and a task
    // that has just run is not run a second time in the same minute.
    std::vector<TaskPtr> old = std::move(state_.TaskList);
    for (TaskPtr& task : fresh.TaskList) {
        const auto same = std::find_if(old.begin(), old.end(),
                                       [&](const TaskPtr& o) { return SameStoredTask(*o, *task); });
        if (same != old.end()) {
            task = *same;
            old.erase(same);
            continue;
        }
        for (const TaskPtr& o : old) {
            if (SameSchedule(*o, *task)) task->BilZadan = task->BilZadan || o->BilZadan;
        }
    }
    state_.TaskList = std::move(fresh.TaskList);
    const bool remember = state_.settings.RememberSyncs;
    state_.settings = fresh.settings;
    state_.sideSettings = fresh.sideSettings;
    state_.deletionLimits = fresh.deletionLimits;
    state_.settings.RememberSyncs = remember;
    // The file's choice of language, a language file (English) too, not only a built-in table.
    SpeakLanguage(state_, state_.settings, true);
    state_.Modified = false;
    ui_.TaskListChanged();
}

bool DaemonDataFile::RemoveTasks(const std::vector<TaskPtr>& removed) {
    ProgramState fresh;
    const ChangeOutcome outcome = ChangeDataFile(path_, fresh, ui_, [&](ProgramState& now) {
        bool any = false;
        for (const TaskPtr& gone : removed) {
            const auto it =
                std::find_if(now.TaskList.begin(), now.TaskList.end(),
                             [&](const TaskPtr& t) { return SameStoredTask(*t, *gone); });
            if (it == now.TaskList.end()) continue;
            now.TaskList.erase(it);
            any = true;
        }
        return any;
    });
    switch (outcome.result) {
        case ChangeResult::Saved:
        case ChangeResult::Unchanged:
            Adopt(fresh);
            stamp_ = CurrentStamp();
            return true;
        case ChangeResult::WindowOpen:  // the next turn steps aside
        case ChangeResult::Failed:
            return false;
    }
    return false;
}

}  // namespace twinfold::cli
