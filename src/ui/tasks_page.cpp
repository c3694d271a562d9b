/*
 * Builds the tasks tab: the task editor on top, a splitter holding the command buttons and task
 * list above the run history, and an apply button below. Commands from buttons, context menus,
 * list clicks and drops become edits of the shared ProgramState task list, side settings and
 * history. Running, size counting, pausing and history actions go to the engine through
 * TasksPageHooks, and each hook is tested before it is called. After changing the list, a command
 * reloads the model, restores or moves the selection and marks the state modified. The engine
 * reports back through Tick, TaskListChanged, HistoryAppended and HistoryChanged, and
 * AddLanguageTargets ties every caption to its language step.
 */
#include "ui/tasks_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "common/language_steps.h"
#include "common/language_table.h"
#include "common/run_outcome.h"
#include "engine/exclusions.h"
#include "engine/run_queue.h"
#include "engine/validation.h"
#include "notify/history.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "tasks/task_fields.h"
#include "tasks/task_side_values.h"
#include "ui/history_view.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"
#include "ui/task_editor.h"
#include "ui/task_list_view.h"
#include "versions/restore_texts.h"

namespace twinfold::ui {

namespace {

// Language rows read by this page. kRowDeleteOne and kRowDeleteMany open the delete questions,
// kRowShort follows the count of tasks, kRowSizes heads the size summary and kRowMegabytes is the
// unit in the size columns' caption.
constexpr int kRowShort = 25;
constexpr int kRowDeleteOne = 49;
constexpr int kRowSizes = 87;
constexpr int kRowMegabytes = 115;
constexpr int kRowDeleteMany = 132;
// "Предыдущие версии…" (newer than complete language files: the built-in row stands in).
constexpr int kPreviousVersionsRow = versions::kPreviousVersionsRow;

// A slot for an engine hook that may be empty.
auto CallIfSet(std::function<void()> hook) {
    // The hook is copied into the slot and tested on each call. An empty hook therefore makes the
    // button do nothing instead of throwing std::bad_function_call.
    return [hook = std::move(hook)] {
        if (hook) hook();
    };
}

// Icon-only buttons of one fixed size for the command column; their hints come from language
// steps.
QPushButton* PictureButton(const char* name, const QIcon& icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(34, 30);
    return button;
}

}  // namespace

TasksPage::TasksPage(ProgramState& state, UserInterface& ui, TasksPageHooks hooks,
                     std::function<TDateTime()> now, std::function<void(QLineEdit&)> chooseFolder,
                     QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui), hooks_(std::move(hooks)), now_(std::move(now)) {
    setObjectName("TabSheet_Zadaniy");
    editor_ = new TaskEditor(state_, now_, std::move(chooseFolder), this);
    taskModel_ = new TaskListModel(state_, this);
    // The model needs the same clock as the page so that next-run dates match the remaining times.
    taskModel_->SetClock(now_);
    taskView_ = new TaskListView(*taskModel_, this);
    history_ = new HistoryView(state_, this);

    runButton_ =
        PictureButton("Button_ZapuskZadan", style()->standardIcon(QStyle::SP_MediaPlay), this);
    runAllButton_ = PictureButton("Button_ZapuskZadanVse", MenuIcon(MenuPicture::RunAll), this);
    pauseButton_ = PictureButton("Button_PauseZadan", MenuIcon(MenuPicture::Pause), this);
    abortButton_ = PictureButton("Button_PrervZadanVse", MenuIcon(MenuPicture::Abort), this);
    countAllButton_ =
        PictureButton("Button_RazmerPapokVse", style()->standardIcon(QStyle::SP_DriveHDIcon), this);
    versionsButton_ =
        PictureButton("Button_Versii", style()->standardIcon(QStyle::SP_BrowserReload), this);
    // The command buttons stack at the top of a column beside the list, and the stretch keeps them
    // there as the list grows.
    auto* commands = new QVBoxLayout;
    commands->setSpacing(4);
    for (QPushButton* b :
         {runButton_, runAllButton_, pauseButton_, abortButton_, countAllButton_, versionsButton_})
        commands->addWidget(b);
    commands->addStretch(1);

    auto* listRow = new QWidget(this);
    auto* listLayout = new QHBoxLayout(listRow);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(6);
    listLayout->addLayout(commands);
    listLayout->addWidget(taskView_, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("Splitter_Zadany");
    // Neither pane can collapse to nothing, and extra height is shared 3 to 2 between the list and
    // the history.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(listRow);
    splitter_->addWidget(history_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(editor_);
    layout->addWidget(splitter_, 1);
    // "Применить / Сохранить" of the settings, within reach of a task just added.
    applyButton_ = new QPushButton(this);
    applyButton_->setObjectName("Button_PrimZSyn");
    applyButton_->setMinimumHeight(30);
    layout->addWidget(applyButton_, 0, Qt::AlignRight);

    // The menus must exist before the connections below and before ShowPauseState, which writes to
    // the pause actions the menus create.
    BuildMenus();
    connect(runButton_, &QPushButton::clicked, this, &TasksPage::RunSelected);
    connect(runAllButton_, &QPushButton::clicked, this, CallIfSet(hooks_.RunAll));
    connect(pauseButton_, &QPushButton::clicked, this, CallIfSet(hooks_.TogglePauseAll));
    connect(abortButton_, &QPushButton::clicked, this, CallIfSet(hooks_.AbortAll));
    connect(countAllButton_, &QPushButton::clicked, this, &TasksPage::CountAllSizes);
    connect(versionsButton_, &QPushButton::clicked, this, &TasksPage::ShowTaskVersions);
    connect(&editor_->AddButton(), &QPushButton::clicked, this, &TasksPage::AddTask);
    connect(&editor_->ChangeButton(), &QPushButton::clicked, this, &TasksPage::ChangeTask);
    connect(&editor_->DeleteButton(), &QPushButton::clicked, this, &TasksPage::DeleteTasks);
    // A single click loads the task into the editor, and it also completes a pending edit-as (see
    // LoadTask).
    connect(taskView_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { LoadTask(index.row()); });
    connect(taskView_, &QTableView::doubleClicked, this, &TasksPage::RunSelected);
    connect(taskView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TasksPage::ColumnClick);
    connect(taskView_, &TaskListView::TaskDropped, this, &TasksPage::MoveDraggedTask);
    connect(&history_->List(), &QTableView::doubleClicked, this, &TasksPage::RepeatHistory);
    connect(history_->List().horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TasksPage::HistoryColumnClick);
    // Gives the pause button and pause actions an icon and text before any report from the engine.
    ShowPauseState(false);
}

TasksPage::~TasksPage() = default;

// Puts a notice bar at the top of the page, above the editor, and the page becomes its parent.
// This relies on the page's layout being the QVBoxLayout made in the constructor.
void TasksPage::ShowNoticeBar(QWidget* bar) {
    bar->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
}

void TasksPage::BuildMenus() {
    taskMenu_ = new QMenu(this);
    taskMenu_->setObjectName("PopupMenu_LisZadan");
    // Creates an action with no text, since language steps fill it. Its shortcut is shown in the
    // menu only when one is given.
    auto add = [](QMenu* menu, const char* name, const QIcon& icon, const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(icon, QString());
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(!keys.isEmpty());
        return action;
    };
    runAction_ = add(taskMenu_, "PML_ZapuskZadan", style()->standardIcon(QStyle::SP_MediaPlay));
    pauseAllAction_ = add(taskMenu_, "PML_PauseZadanVse", MenuIcon(MenuPicture::Pause),
                          QKeySequence(Qt::Key_Home));
    abortAllAction_ = add(taskMenu_, "PML_PrervZadanVse", MenuIcon(MenuPicture::Abort),
                          QKeySequence(Qt::Key_End));
    taskMenu_->addSeparator();
    changeAction_ =
        add(taskMenu_, "PML_RedaktZadan", style()->standardIcon(QStyle::SP_DialogApplyButton));
    deleteAction_ = add(taskMenu_, "PML_UdalZadan", style()->standardIcon(QStyle::SP_TrashIcon),
                        QKeySequence(Qt::Key_Delete));
    taskMenu_->addSeparator();
    sizesAction_ = add(taskMenu_, "PML_RazmerPapok", style()->standardIcon(QStyle::SP_DriveHDIcon));
    pauseToggleAction_ = add(taskMenu_, "PML_PostSnytPause", MenuIcon(MenuPicture::Pause));
    editAsAction_ = add(taskMenu_, "PML_RedaktTimeZadan",
                        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    taskVersionsAction_ =
        add(taskMenu_, "PML_Versii", style()->standardIcon(QStyle::SP_BrowserReload));
    taskMenu_->addSeparator();
    // The three checkable items do not change state_ here. A toggle is only emitted through
    // MenuSettingToggled with its setting.
    auto setting = [&](const char* name, SettingsPage::MenuSetting which) {
        QAction* action = add(taskMenu_, name, QIcon());
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, which](bool on) { emit MenuSettingToggled(which, on); });
        return action;
    };
    copyOnlyFilesAction_ = setting("PML_CopyOnlyFiles", SettingsPage::MenuSetting::CopyOnlyFiles);
    copyRandomlyAction_ = setting("PML_CopyRandonFiles", SettingsPage::MenuSetting::CopyRandomly);
    noDeleteAction_ = setting("PML_NeUdal", SettingsPage::MenuSetting::NoDelete);
    // The check marks show the settings as they are when the menu opens.
    connect(taskMenu_, &QMenu::aboutToShow, this, [this] {
        copyOnlyFilesAction_->setChecked(state_.settings.CopyOnlyFiles);
        copyRandomlyAction_->setChecked(state_.settings.CopyRandomly);
        noDeleteAction_->setChecked(state_.settings.NoDelete);
    });
    // The shortcuts work while the list has the focus.
    for (QAction* action : taskMenu_->actions()) {
        // WidgetShortcut keeps Home, End and Delete from firing while another widget, such as an
        // editor field, has the focus. Adding the action to the list is what makes the shortcut
        // work there.
        action->setShortcutContext(Qt::WidgetShortcut);
        taskView_->addAction(action);
    }
    connect(runAction_, &QAction::triggered, this, &TasksPage::RunSelected);
    connect(pauseAllAction_, &QAction::triggered, this, CallIfSet(hooks_.TogglePauseAll));
    connect(abortAllAction_, &QAction::triggered, this, CallIfSet(hooks_.AbortAll));
    connect(changeAction_, &QAction::triggered, this, &TasksPage::ChangeTask);
    connect(deleteAction_, &QAction::triggered, this, &TasksPage::DeleteTasks);
    connect(sizesAction_, &QAction::triggered, this, &TasksPage::CountSelectedSizes);
    connect(pauseToggleAction_, &QAction::triggered, this, &TasksPage::TogglePauseSelected);
    connect(editAsAction_, &QAction::triggered, this, &TasksPage::EditScheduleAs);
    connect(taskVersionsAction_, &QAction::triggered, this, &TasksPage::ShowTaskVersions);
    connect(taskView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { taskMenu_->popup(taskView_->viewport()->mapToGlobal(at)); });

    historyMenu_ = new QMenu(this);
    historyMenu_->setObjectName("PopupMenu_LisZadany");
    repeatAction_ = add(historyMenu_, "PMLy_PovtorZadany", MenuIcon(MenuPicture::RunAll));
    showFailures_ =
        add(historyMenu_, "PMLy_PokazOshibki", style()->standardIcon(QStyle::SP_MessageBoxWarning));
    historyVersionsAction_ =
        add(historyMenu_, "PMLy_Versii", style()->standardIcon(QStyle::SP_BrowserReload));
    approveHeld_ =
        add(historyMenu_, "PMLy_UdalitOtlozhennye", style()->standardIcon(QStyle::SP_TrashIcon));
    // The text is set at once from the built-in row, and the History language step sets it again.
    approveHeld_->setText(Text(kDeleteThemNowRow));
    historyMenu_->addSeparator();
    historyPauseAction_ = add(historyMenu_, "PMLy_PauseZadanVse", MenuIcon(MenuPicture::Pause),
                              QKeySequence(Qt::Key_Home));
    historyAbortAction_ = add(historyMenu_, "PMLy_PrervZadanVse", MenuIcon(MenuPicture::Abort),
                              QKeySequence(Qt::Key_End));
    historyMenu_->addSeparator();
    clearAction_ = add(historyMenu_, "PMLy_OchistLisZadany",
                       style()->standardIcon(QStyle::SP_DialogResetButton));
    for (QAction* action : historyMenu_->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
        history_->List().addAction(action);
    }
    connect(repeatAction_, &QAction::triggered, this, &TasksPage::RepeatHistory);
    connect(showFailures_, &QAction::triggered, this, &TasksPage::ShowFailures);
    connect(historyVersionsAction_, &QAction::triggered, this, &TasksPage::ShowHistoryVersions);
    connect(approveHeld_, &QAction::triggered, this, &TasksPage::ApproveHeldDeletions);
    connect(historyPauseAction_, &QAction::triggered, this, CallIfSet(hooks_.TogglePauseAll));
    connect(historyAbortAction_, &QAction::triggered, this, CallIfSet(hooks_.AbortAll));
    connect(clearAction_, &QAction::triggered, this, &TasksPage::ClearHistory);
    // Each time the menu opens, enabling is worked out from the first selected record. Failures
    // need listed entries, versions need any record, and approving held deletions needs some held
    // deletions and enabled run commands.
    connect(historyMenu_, &QMenu::aboutToShow, this, [this] {
        const std::vector<HistoryPtr> records = history_->SelectedRecords();
        showFailures_->setEnabled(!records.empty() &&
                                  !HistoryListedEntries(*records.front(), std::string()).empty());
        historyVersionsAction_->setEnabled(!records.empty());
        approveHeld_->setEnabled(!records.empty() && records.front()->outcome.heldDeletions > 0 &&
                                 state_.RunCommandsEnabled);
    });
    connect(&history_->List(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                historyMenu_->popup(history_->List().viewport()->mapToGlobal(at));
            });
}

QString TasksPage::Text(int row) const {
    return Q(state_.Language.LangText(row));
}

TDateTime TasksPage::Now() const {
    // Without a clock, the time is 0.0.
    return now_ ? now_() : 0.0;
}

std::vector<TaskPtr> TasksPage::SelectedTasks() const {
    std::vector<TaskPtr> tasks;
    // Selected rows past the list's end are skipped, so after the list shrinks a selection can
    // yield fewer tasks.
    for (int row : taskView_->SelectedRows())
        if (static_cast<size_t>(row) < state_.TaskList.size())
            tasks.push_back(state_.TaskList[static_cast<size_t>(row)]);
    return tasks;
}

// Reload clears the view's selection, so the old rows are reselected by number. If the tasks
// moved, those numbers can now mark other tasks.
void TasksPage::RefreshTasks() {
    const std::vector<int> rows = taskView_->SelectedRows();
    taskModel_->Reload();
    for (int row : rows) taskView_->SelectListItem(row, false);
}

// Common end of a schedule change: remaining times are recomputed against the clock, then the
// state is marked for saving and the user hears the acknowledgement.
void TasksPage::Changed() {
    RecalcAllRemaining(state_, Now());
    state_.MarkModified();
    ui_.AckBeep();
}

// ---- the editor's commands -------------------------------------------------------------------

std::optional<TaskFields> TasksPage::CheckedFields(int row) {
    // '~' is expanded first, so every check and the stored task see the full path. row is -1 for a
    // new task and is passed on to CheckTaskFields.
    editor_->ExpandHomeInFolders(platform::HomeDir());
    const TaskFields fields = editor_->Fields();
    FieldCheck check =
        CheckTaskFields(state_.TaskList, fields, row, state_.Language, state_.Formats);
    // A pair every run would refuse is refused now, whether added or changed.
    if (check.accepted) {
        // Each later check reuses duplicateMessage for its refusal text, and an empty message
        // means the fields pass.
        check.duplicateMessage = FolderOverlapRefusal(
            platform::RealFileSystem(), fields, state_.settings.CopyOnlyFiles, state_.Language);
        check.accepted = check.duplicateMessage.empty();
    }
    // A new task must have a source to mirror; a changed one keeps its folders whatever the
    // drive's state (its drive may be unplugged now).
    if (check.accepted && row < 0) {
        const std::string source = TrimText(fields.Otkuda);
        check.duplicateMessage =
            hooks_.SourceRefusal
                ? hooks_.SourceRefusal(source)
                : SourceFolderRefusal(platform::RealFileSystem(), source, state_.Language);
        check.accepted = check.duplicateMessage.empty();
    }
    if (check.accepted) return fields;
    // All refusals share one warning box, which receives the duplicate flag from CheckTaskFields.
    ui_.WarningBox(check.duplicateMessage, check.duplicate, BoxPicture::Neutral);
    return std::nullopt;
}

void TasksPage::ShowLaterCaptions(const LanguageTable& language) {
    editor_->SetExclusionTexts(Q(language.LangText(kExclusionsCaptionRow)),
                               Q(language.LangText(kExclusionsHintRow)));
}

// The editor's patterns become the task's, in the side file under its mirror folder.
void TasksPage::KeepExclusions(const AListZadan& task, const std::string& mirrorBefore) {
    // mirrorBefore is the task's nested destination before the edit, and it is empty for a new
    // task. FollowMirrorFolder is given it before the patterns are compared under the current
    // mirror.
    SideSettings& side = state_.sideSettings;
    const std::string mirror = NestedDestination(task);
    FollowMirrorFolder(side, state_.TaskList, task, mirrorBefore);
    const std::vector<std::string> patterns = editor_->ExclusionPatterns();
    // Unchanged patterns write nothing. An empty list erases the key rather than storing an empty
    // entry.
    if (patterns == side.TaskTextList(mirror, kExcludePatternsKey)) return;
    if (patterns.empty()) {
        side.EraseTask(mirror, kExcludePatternsKey);
    } else {
        side.SetTask(mirror, kExcludePatternsKey, patterns);
    }
}

void TasksPage::AddTask() {
    // The order matters. The fields are checked, the task is filled and its exclusions kept before
    // the pause box is cleared. Sizes are counted before the task joins the list, and the new last
    // row is selected only after Reload.
    const std::optional<TaskFields> fields = CheckedFields(-1);
    if (!fields) return;
    auto task = std::make_shared<AListZadan>();
    FillTaskFromFields(*task, *fields, state_.Formats);
    KeepExclusions(*task, std::string());
    editor_->ClearPauseBox();
    int64_t sourceSum = 0, destinationSum = 0;
    // The two sums are discarded here; only the call on the task itself is used.
    if (hooks_.ComputeFolderSizes) hooks_.ComputeFolderSizes(*task, sourceSum, destinationSum);
    state_.TaskList.push_back(task);
    taskModel_->Reload();
    taskView_->SelectListItem(static_cast<int>(state_.TaskList.size()) - 1, true,
                              TaskListView::Focus::Take);
    Changed();
}

void TasksPage::ChangeTask() {
    // Acts on the lowest selected row; with nothing selected it does nothing.
    const int row = taskView_->CurrentItem();
    if (row < 0 || static_cast<size_t>(row) >= state_.TaskList.size()) return;
    const std::optional<TaskFields> fields = CheckedFields(row);
    if (!fields) return;
    AListZadan& task = *state_.TaskList[static_cast<size_t>(row)];
    // The old mirror must be read before FillTaskFromFields overwrites the folders.
    const std::string mirrorBefore = NestedDestination(task);
    FillTaskFromFields(task, *fields, state_.Formats);
    KeepExclusions(task, mirrorBefore);
    editor_->ClearPauseBox();
    // BilZadan is cleared together with LastRun, as LoadTask also does for a copied schedule.
    task.BilZadan = false;
    task.LastRun = AListZadan::RunMark::None;  // a new schedule: nothing of it is missed yet
    int64_t sourceSum = 0, destinationSum = 0;
    if (hooks_.ComputeFolderSizes) hooks_.ComputeFolderSizes(task, sourceSum, destinationSum);
    taskModel_->Reload();
    taskView_->SelectListItem(row, true, TaskListView::Focus::Take);
    Changed();
}

void TasksPage::DeleteTasks() {
    const std::vector<int> rows = taskView_->SelectedRows();
    // The bounds test covers only the first selected row; SelectedTasks skips any others past the
    // end.
    if (rows.empty() || static_cast<size_t>(rows.front()) >= state_.TaskList.size()) return;
    const std::vector<TaskPtr> doomed = SelectedTasks();
    std::string question;
    // A single task is named by its folder pair, and several tasks are given as a count.
    if (doomed.size() == 1) {
        question = state_.Language.LangText(kRowDeleteOne) + ": " + doomed.front()->Otkuda +
                   "  ->  " + doomed.front()->Kuda + " ?";
    } else {
        question = state_.Language.LangText(kRowDeleteMany) + ": " + std::to_string(doomed.size()) +
                   " " + state_.Language.LangText(kRowShort) + " ?";
    }
    if (!ui_.ConfirmBox(question, true)) return;
    // Removal is by pointer, so each selected task goes whatever row it is in.
    std::erase_if(state_.TaskList, [&](const TaskPtr& task) {
        return std::find(doomed.begin(), doomed.end(), task) != doomed.end();
    });
    // What the side file kept of a task goes with it, unless another task shares its mirror.
    for (const TaskPtr& task : doomed) {
        ForgetUnusedMirror(state_.sideSettings, state_.TaskList, NestedDestination(*task));
    }
    // Example for the selection after the reload: removing rows 2, 3 and 5 gives 5 - 3 + 1 = 3,
    // the row now held by the old row 6. SelectListItem clamps the row when the removed rows were
    // the last ones.
    taskModel_->Reload();
    // The row where the walk over the selection ended: the first one after the removed rows.
    taskView_->SelectListItem(rows.back() - static_cast<int>(rows.size()) + 1, true,
                              TaskListView::Focus::Take);
    // Unlike Changed, no remaining times are recomputed after a delete.
    state_.MarkModified();
    ui_.AckBeep();
}

void TasksPage::LoadTask(int row) {
    if (row < 0 || static_cast<size_t>(row) >= state_.TaskList.size()) return;
    const TaskPtr clicked = state_.TaskList[static_cast<size_t>(row)];
    // The editor shows the clicked task, with its exclusions read from the side file under its
    // mirror folder.
    editor_->ShowFields(FieldsFromTask(*clicked, state_.Formats));
    editor_->ShowExclusionPatterns(
        state_.sideSettings.TaskTextList(NestedDestination(*clicked), kExcludePatternsKey));
    if (!editAsPending_) return;
    editAsPending_ = false;
    // Every marked task takes the clicked task's note, days, time, date and pause state, and its
    // mark is cleared. The clicked task only loses its mark. Example: A and B are marked, then C
    // is clicked, so A and B now carry C's schedule.
    for (const TaskPtr& task : state_.TaskList) {
        if (!task->RedTimZ) continue;
        task->RedTimZ = false;
        if (task == clicked) continue;
        task->Prim = clicked->Prim;
        task->DnNedel = clicked->DnNedel;
        task->Time = clicked->Time;
        task->Date = clicked->Date;
        task->NaPause = clicked->NaPause;
        task->BilZadan = false;
        task->LastRun = AListZadan::RunMark::None;
    }
    RefreshTasks();
    // A copied schedule is a change of the tasks like any other: it is saved at once.
    Changed();
}

void TasksPage::TogglePauseSelected() {
    const std::vector<TaskPtr> tasks = SelectedTasks();
    if (tasks.empty()) return;
    // Each task flips on its own, so in a mix of paused and running tasks both kinds swap.
    for (const TaskPtr& task : tasks) task->NaPause = !task->NaPause;
    RefreshTasks();
    // A pause the user set must outlive a restart, like every other change of a task.
    state_.MarkModified();
    ui_.AckBeep();
}

void TasksPage::EditScheduleAs() {
    const std::vector<TaskPtr> tasks = SelectedTasks();
    if (tasks.empty()) return;
    // The marked tasks wait until the next click on a task row, when LoadTask copies that task's
    // schedule onto them.
    for (const TaskPtr& task : tasks) task->RedTimZ = true;
    editAsPending_ = true;
    state_.MarkModified();
    ui_.AckBeep();
}

void TasksPage::ShowSizeSums(int64_t sourceSum, int64_t destinationSum) {
    // The two sums follow the heading on a line indented by 15 spaces, source first and then
    // destination.
    ui_.WarningBox(state_.Language.LangText(kRowSizes) + "\r\r" + std::string(15, ' ') +
                       SizeText(sourceSum, state_.Language, state_.Formats) + "  ->  " +
                       SizeText(destinationSum, state_.Language, state_.Formats),
                   false, BoxPicture::Neutral);
}

void TasksPage::CountSelectedSizes() {
    const std::vector<TaskPtr> tasks = SelectedTasks();
    if (tasks.empty()) return;
    int64_t sourceSum = 0, destinationSum = 0;
    // The list is disabled while the hook counts, so no clicks on it take effect in between.
    taskView_->setEnabled(false);
    for (const TaskPtr& task : tasks)
        if (hooks_.ComputeFolderSizes) hooks_.ComputeFolderSizes(*task, sourceSum, destinationSum);
    taskView_->setEnabled(true);
    RefreshTasks();
    // A single task gets only a beep, with no sum box.
    if (tasks.size() < 2) {
        ui_.AckBeep();
        return;
    }
    ShowSizeSums(sourceSum, destinationSum);
}

// Counts every task, not just the selected ones. It always shows the sums, and for an empty list
// both are zero.
void TasksPage::CountAllSizes() {
    int64_t sourceSum = 0, destinationSum = 0;
    for (const TaskPtr& task : state_.TaskList)
        if (hooks_.ComputeFolderSizes) hooks_.ComputeFolderSizes(*task, sourceSum, destinationSum);
    RefreshTasks();
    ShowSizeSums(sourceSum, destinationSum);
}

void TasksPage::RunSelected() {
    const std::vector<TaskPtr> tasks = SelectedTasks();
    // Nothing runs without a selection or without the RunSelected hook.
    if (tasks.empty() || !hooks_.RunSelected) return;
    // Several rows are taken one by one: each is deselected as its task is queued, and shown.
    if (tasks.size() > 1) {
        // Every selected row is deselected here before the hook gets the tasks, and the view ends
        // scrolled to the last of them. A single selected row keeps its selection.
        for (int row : taskView_->SelectedRows()) {
            const QModelIndex index = taskModel_->index(row, 0);
            taskView_->selectionModel()->select(
                index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            taskView_->scrollTo(index);
        }
    }
    hooks_.RunSelected(tasks);
}

void TasksPage::MoveDraggedTask(int row) {
    const int from = taskView_->CurrentItem();
    const int last = static_cast<int>(state_.TaskList.size()) - 1;
    if (from < 0 || from > last) return;
    // Only the current (lowest selected) task moves, either to the dropped row or to the end for a
    // drop below the last row. Example: with A,B,C,D, dragging B onto row 3 erases it to give
    // A,C,D, then inserts it at 3 to give A,C,D,B.
    const int to = row < 0 || row > last ? last : row;
    auto& list = state_.TaskList;
    // The selection is saved as task pointers before the move, because Reload clears the view's
    // selection.
    const std::vector<TaskPtr> selected = SelectedTasks();
    const TaskPtr moved = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moved);
    taskModel_->Reload();
    // The other selected tasks stay selected where they now are; the moved one becomes current.
    for (size_t row = 0; row < list.size(); ++row)
        if (list[row] != moved &&
            std::find(selected.begin(), selected.end(), list[row]) != selected.end())
            taskView_->selectionModel()->select(
                taskModel_->index(static_cast<int>(row), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    taskView_->SelectListItem(to, false, TaskListView::Focus::Take);
    // A move only marks the state modified: there is no beep and no recalculation of remaining
    // times.
    state_.MarkModified();
}

void TasksPage::ColumnClick(int column) {
    // There is a beep only when the model sorted, so an empty list stays silent.
    if (taskModel_->ColumnClick(column)) ui_.AckBeep();
}

// ---- the history -----------------------------------------------------------------------------

void TasksPage::RepeatHistory() {
    const std::vector<HistoryPtr> records = history_->SelectedRecords();
    if (records.empty() || !hooks_.RepeatHistory) return;
    // Several rows are queued without a question, each unselected as it goes.
    if (records.size() > 1 && state_.RunCommandsEnabled) history_->List().clearSelection();
    // The hook gets every selected record, whether or not the selection was cleared.
    hooks_.RepeatHistory(records);
}

void TasksPage::ClearHistory() {
    if (hooks_.ClearHistory) hooks_.ClearHistory();
    // The history model is reloaded even without the hook, keeping the selected rows by number.
    HistoryChanged();
}

void TasksPage::ShowFailures() {
    const std::vector<HistoryPtr> records = history_->SelectedRecords();
    if (records.empty()) return;
    ui_.AckBeep();
    // Only the first selected record's failures are listed, headed by its Puti text. The built-in
    // drive-folder row is passed as the label HistoryListedEntries takes.
    FailuresDialog dialog(
        Text(kShowFailuresRow) + "  -  " + Q(records.front()->Puti),
        HistoryListedEntries(*records.front(), state_.Language.LangText(kDriveOwnFolderRow)), this,
        Text(kCloseRow));
    dialog.exec();
}

void TasksPage::ShowTaskVersions() {
    const std::vector<TaskPtr> tasks = SelectedTasks();
    // Falls back from the first selected task to the first task in the list, and to empty folders
    // when the list is empty.
    if (!tasks.empty()) {
        emit VersionsRequested(tasks.front()->Otkuda, tasks.front()->Kuda);
    } else if (!state_.TaskList.empty()) {
        emit VersionsRequested(state_.TaskList.front()->Otkuda, state_.TaskList.front()->Kuda);
    } else {
        emit VersionsRequested({}, {});  // the pairs of the history, if any
    }
}

void TasksPage::ShowHistoryVersions() {
    const std::vector<HistoryPtr> records = history_->SelectedRecords();
    if (records.empty()) return;
    emit VersionsRequested(records.front()->Otkuda, records.front()->Kuda);
}

void TasksPage::ApproveHeldDeletions() {
    const std::vector<HistoryPtr> records = history_->SelectedRecords();
    if (records.empty() || !hooks_.ApproveHeldDeletions) return;
    // Only the first selected record is passed on.
    hooks_.ApproveHeldDeletions(records.front());
}

void TasksPage::HistoryColumnClick(int column) {
    if (history_->Model().ColumnClick(column)) ui_.AckBeep();
}

// ---- what the logic reports ------------------------------------------------------------------

void TasksPage::Tick() {
    taskModel_->Tick();
}

void TasksPage::TaskListChanged() {
    RefreshTasks();
}

void TasksPage::HistoryAppended(bool selectNewRow) {
    history_->Model().Reload();
    // A run that did not happen is not shown picked out like one that did.
    const bool refused = !state_.HistoryList.empty() &&
                         state_.HistoryList.back()->outcome.result == RunResult::Refused;
    // The new last row is selected alone only when asked and when that run was not refused.
    if (selectNewRow && !refused) history_->SelectListItem(history_->Model().rowCount() - 1, true);
}

void TasksPage::HistoryChanged() {
    const std::vector<int> rows = history_->SelectedRows();
    history_->Model().Reload();
    // The same keep-by-number reload as RefreshTasks, applied to the history.
    for (int row : rows) history_->SelectListItem(row, false);
}

void TasksPage::SetRunCommandsEnabled(bool enabled) {
    // Run, run-all, count-all, repeat, sizes, add, change and delete follow the flag, while pause,
    // abort, versions and history clearing stay usable.
    for (QWidget* w : {static_cast<QWidget*>(runButton_), static_cast<QWidget*>(runAllButton_),
                       static_cast<QWidget*>(countAllButton_)})
        w->setEnabled(enabled);
    for (QAction* a : {runAction_, repeatAction_, sizesAction_}) a->setEnabled(enabled);
    editor_->AddButton().setEnabled(enabled);
    editor_->ChangeButton().setEnabled(enabled);
    editor_->DeleteButton().setEnabled(enabled);
    deleteAction_->setEnabled(enabled);
    changeAction_->setEnabled(enabled);
}

void TasksPage::ShowPauseState(bool paused) {
    // paused_ is kept so the PauseAll language step can redraw the texts in the current state.
    paused_ = paused;
    const QString text = Text(paused ? kPausedAllRow : kRunningAllRow);
    const QIcon icon = MenuIcon(paused ? MenuPicture::Resume : MenuPicture::Pause);
    pauseButton_->setIcon(icon);
    Hint(pauseButton_, text);
    for (QAction* action : {pauseAllAction_, historyPauseAction_}) {
        action->setText(text);
        action->setIcon(icon);
    }
}

// ---- language --------------------------------------------------------------------------------

void TasksPage::AddLanguageTargets(std::vector<LanguageTarget>& targets) {
    // Registers, for each language step, the setter that puts its text in place. The small
    // builders make a setter for an action, a button hint, a task or history column, or two
    // setters at once.
    auto one = [&](LanguageStep step, std::function<void(const QString&)> put) {
        AddCaption(targets, step, std::move(put));
    };
    auto item = [](QAction* action) {
        return [action](const QString& text) { action->setText(text); };
    };
    auto both = [](auto first, auto second) {
        return [first, second](const QString& text) {
            first(text);
            second(text);
        };
    };
    auto hint = [](QPushButton* button) {
        return [button](const QString& text) { Hint(button, text); };
    };
    auto taskColumn = [this](int column) {
        return [this, column](const QString& text) { taskModel_->SetCaption(column, text); };
    };
    auto historyColumn = [this](int column) {
        return [this, column](const QString& text) { history_->Model().SetCaption(column, text); };
    };
    one(LanguageStep::ChooseFolder, [this](const QString& text) { editor_->SetFolderHint(text); });
    one(LanguageStep::Synchronise, both(hint(runButton_), item(runAction_)));
    one(LanguageStep::AbortAll, [this](const QString& text) {
        Hint(abortButton_, text);
        abortAllAction_->setText(text);
        historyAbortAction_->setText(text);
    });
    one(LanguageStep::TasksPage, [this](const QString& text) {
        setAccessibleName(text);
        taskView_->setAccessibleName(text);
    });
    one(LanguageStep::TaskEditorTitle, [this](const QString& text) { editor_->SetTitle(text); });
    // Each label step passes its text in its own position and empty texts in the other positions.
    one(LanguageStep::From, [this](const QString& text) { editor_->SetLabels(text, {}, {}); });
    one(LanguageStep::To, [this](const QString& text) { editor_->SetLabels({}, text, {}); });
    one(LanguageStep::Note,
        both([this](const QString& text) { editor_->SetLabels({}, {}, text); }, taskColumn(5)));
    one(LanguageStep::RunAll, hint(runAllButton_));
    one(LanguageStep::CountAll, hint(countAllButton_));
    AddTarget(targets, LanguageStep::Weekdays, [this](const std::vector<std::string>& names) {
        editor_->SetWeekdayNames(names);
        editor_->SetEveryDayCaption(Text(kEveryDayRow));
    });
    one(LanguageStep::Or, [this](const QString& text) { editor_->SetOrText(text); });
    one(LanguageStep::Date, [this](const QString& text) { editor_->SetDateLabel(text); });
    one(LanguageStep::Time,
        both([this](const QString& text) { editor_->SetTimeLabel(text); }, historyColumn(1)));
    one(LanguageStep::AddTask,
        [this](const QString& text) { editor_->SetButtonHints(text, {}, {}); });
    one(LanguageStep::EditTask,
        both([this](const QString& text) { editor_->SetButtonHints({}, text, {}); },
             item(changeAction_)));
    one(LanguageStep::DeleteTask,
        both([this](const QString& text) { editor_->SetButtonHints({}, {}, text); },
             item(deleteAction_)));
    one(LanguageStep::OnPause, [this](const QString& text) { editor_->SetPauseCaption(text); });
    one(LanguageStep::Apply, [this](const QString& text) {
        applyButton_->setText("  " + text);
        applyButton_->setAccessibleName(text);
    });
    one(LanguageStep::ColumnWhen, both(taskColumn(0), historyColumn(0)));
    one(LanguageStep::ColumnRemaining, taskColumn(1));
    one(LanguageStep::ColumnSize, [this, historyColumn](const QString& text) {
        // Example: a caption text S and unit row M give S (M) in columns 2 and 3. A screen reader
        // hears it followed by the first row of the From or To step.
        const QString caption = text + " (" + Text(kRowMegabytes) + ")";
        // The source's and the destination's sizes share a caption; a screen reader also says
        // which folder each one counts.
        auto folder = [this](LanguageStep step) {
            return Text(kLanguageApplySteps[StepIndex(step)].firstRow);
        };
        taskModel_->SetCaption(2, caption, caption + ", " + folder(LanguageStep::From));
        taskModel_->SetCaption(3, caption, caption + ", " + folder(LanguageStep::To));
        // The history has one size column, which gets the plain caption.
        historyColumn(2)(caption);
    });
    one(LanguageStep::ColumnPaths, both(taskColumn(4), historyColumn(3)));
    one(LanguageStep::FolderSizes, item(sizesAction_));
    one(LanguageStep::CopyOnlyFiles, item(copyOnlyFilesAction_));
    one(LanguageStep::CopyRandomly, item(copyRandomlyAction_));
    one(LanguageStep::NoDeleteMenu, item(noDeleteAction_));
    one(LanguageStep::PauseToggle, item(pauseToggleAction_));
    one(LanguageStep::EditTaskAs, item(editAsAction_));
    // The failures' row is newer than complete language files: the built-in row stands in.
    one(LanguageStep::History, [this](const QString& text) {
        history_->SetTitle(text);
        showFailures_->setText(Text(kShowFailuresRow));
        const QString caption = Text(kPreviousVersionsRow);
        taskVersionsAction_->setText(caption);
        historyVersionsAction_->setText(caption);
        Hint(versionsButton_, caption);
        approveHeld_->setText(Text(kDeleteThemNowRow));
    });
    one(LanguageStep::ClearHistory, item(clearAction_));
    one(LanguageStep::RepeatSync, item(repeatAction_));
    // The names are ignored, and the pause texts are redrawn from the current state whenever this
    // step applies.
    AddTarget(targets, LanguageStep::PauseAll,
              [this](const std::vector<std::string>&) { ShowPauseState(paused_); });
}

}  // namespace twinfold::ui
