#pragma once
// The steps that put the language table on the window, named by the control or text each one
// feeds, in the order they are applied. Every place that hooks a control to a step uses these
// names, so a step inserted into the table cannot hand a control another control's text.

#include <cstddef>

namespace twinfold {

enum class LanguageStep : size_t {
    DayNames,
    MonthNames,        // genitive
    AttentionCaption,  // caption of the message boxes
    ChooseSkin,        // skin chooser's button and title
    OpenFileTitle,     // title of the open-file dialog
    PopupClose,        // pop-up window's button hints
    PopupNext,
    PopupPrevious,
    PopupOf,  // "%d из %d" in the pop-up window
    TrayOpen,
    TrayExit,
    SyncPage,      // first tab
    ChooseFolder,  // "Выбор папки": the choose buttons' hints
    Synchronise,   // "Синхронизировать": the sync buttons' hints and menu entry
    PauseAll,      // "В работе все" in every menu and the pause button's hint
    AbortAll,
    // The folder panes' menu, in its order.
    CreateFolder,
    RenameFolder,
    MoveFolder,
    DeleteFolder,
    CountFolder,
    ClearFolder,
    ShowHiddenMenu,  // "Показывать скрытые папки"
    CopyOnlyFiles,   // menu entries and settings box
    CopyRandomly,    // menu entries and settings box
    NoDeleteMenu,    // "Не удаляя"
    RememberSyncs,
    // The tasks tab.
    TasksPage,
    TaskEditorTitle,
    From,
    To,
    Note,  // editor label and task list column
    RunAll,
    CountAll,
    Weekdays,  // the seven weekday boxes
    Or,
    Date,
    Time,  // editor label and history column
    AddTask,
    EditTask,
    DeleteTask,  // also the pop-up window's delete hint
    OnPause,
    Apply,  // "Применить / Сохранить" on the tasks and settings tabs
    ColumnWhen,
    ColumnRemaining,
    ColumnSize,
    ColumnPaths,
    FolderSizes,
    PauseToggle,
    EditTaskAs,
    History,       // the history's group box
    ClearHistory,  // "Очистить"
    RepeatSync,
    // The settings tab.
    SettingsPage,
    LanguageLabel,
    LanguageFileLabel,
    LanguageFileButton,
    Help,
    Thanks,
    Site,
    UseSound,
    AutoStart,
    StartInTray,
    RunAllAtStart,
    RunTodaysPassed,
    CloseAfterSync,
    ShowWarnings,
    IfIdentical,
    ShowPopups,
    PopupSeconds,
    DeletePassedTasks,
    RandomIncludesFolders,
    NoDeleteBox,  // "Синхронизировать без удаления файлов / папок"
    UseRecycleBin,
    Threading,
    MainThread,
    MultiThreaded,
    IncludeHiddenBox,  // hidden, system and archive entries
    LimitFileSize,
    FileSizeUnit,
    // The programs tab.
    ProgramsPage,
    FirstProgram,
    OtherPrograms,  // the other ten descriptions
};

constexpr size_t StepIndex(LanguageStep step) {
    return static_cast<size_t>(step);
}

constexpr size_t kLanguageStepCount = StepIndex(LanguageStep::OtherPrograms) + 1;

}  // namespace twinfold
