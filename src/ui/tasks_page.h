#pragma once
// The page "Задания синхронизаций": the task editor, the run commands, the task list and the
// history list, and what their buttons and menus do to TaskList and HistoryList.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/program_state.h"
#include "common/user_interface.h"
#include "tasks/task_fields.h"
#include "ui/language_targets.h"
#include "ui/settings_page.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

namespace twinfold::ui {

class HistoryView;
class TaskEditor;
class TaskListModel;
class TaskListView;

// The engine's side of the page's commands; an empty hook leaves its command doing nothing.
struct TasksPageHooks {
    std::function<void(const std::vector<TaskPtr>&)> RunSelected;
    std::function<void()> RunAll;
    std::function<void()> TogglePauseAll;
    std::function<void()> AbortAll;
    std::function<void(const std::vector<HistoryPtr>&)> RepeatHistory;
    // Carries out the deletions the record's run held back ("Удалить их сейчас").
    std::function<void(const HistoryPtr&)> ApproveHeldDeletions;
    std::function<void()> ClearHistory;
    // Recounts the task's SizeO and SizeK and adds them to the two sums.
    std::function<void(AListZadan&, int64_t&, int64_t&)> ComputeFolderSizes;
    // Why a new task cannot take this source folder, empty when it can; when not given the
    // folder is looked at on disk.
    std::function<std::string(const std::string&)> SourceRefusal;
};

class TasksPage : public QWidget {
    Q_OBJECT
  public:
    // The row of "Показать ошибки" in the language table.
    static constexpr int kShowFailuresRow = twinfold::kShowFailuresRow;

    TasksPage(ProgramState& state, UserInterface& ui, TasksPageHooks hooks,
              std::function<TDateTime()> now, std::function<void(QLineEdit&)> chooseFolder,
              QWidget* parent = nullptr);
    ~TasksPage() override;

    // Puts this page's texts on the steps of applying a language, after the steps' other
    // targets.
    void AddLanguageTargets(std::vector<LanguageTarget>& targets);
    // Captions of the rows added after the complete language files.
    void ShowLaterCaptions(const LanguageTable& language);

    // The editor's buttons and the list's menu.
    void AddTask();
    void ChangeTask();
    void DeleteTasks();
    void LoadTask(int row);
    void TogglePauseSelected();
    void EditScheduleAs();
    void CountSelectedSizes();
    void CountAllSizes();
    void RunSelected();
    void ColumnClick(int column);
    // MoveDraggedTask: the first selected task moves to `row` (-1 or beyond: to the end).
    void MoveDraggedTask(int row);

    // The history's menu.
    void RepeatHistory();
    void ClearHistory();
    void ShowFailures();
    void ApproveHeldDeletions();
    void HistoryColumnClick(int column);
    // "Предыдущие версии…": of the selected task (else the first), or of the selected history
    // entry.
    void ShowTaskVersions();
    void ShowHistoryVersions();

    // What the logic reports.
    void Tick();
    void TaskListChanged();
    void HistoryAppended(bool selectNewRow);
    void HistoryChanged();
    void SetRunCommandsEnabled(bool enabled);
    void ShowPauseState(bool paused);

    // Puts a message bar at the top of the page.
    void ShowNoticeBar(QWidget* bar);

    TaskEditor& Editor() { return *editor_; }
    TaskListModel& Tasks() { return *taskModel_; }
    TaskListView& TaskList() { return *taskView_; }
    HistoryView& History() { return *history_; }
    QMenu& TaskMenu() { return *taskMenu_; }
    QMenu& HistoryMenu() { return *historyMenu_; }
    QPushButton& RunButton() { return *runButton_; }
    QPushButton& RunAllButton() { return *runAllButton_; }
    QPushButton& PauseButton() { return *pauseButton_; }
    QPushButton& AbortButton() { return *abortButton_; }
    QPushButton& CountAllButton() { return *countAllButton_; }
    QPushButton& VersionsButton() { return *versionsButton_; }
    QAction& TaskVersionsAction() { return *taskVersionsAction_; }
    QAction& HistoryVersionsAction() { return *historyVersionsAction_; }
    // Button_PrimZSyn: applies and saves the settings, as the settings page's button does.
    QPushButton& ApplyButton() { return *applyButton_; }
    QAction& ShowFailuresAction() { return *showFailures_; }
    QAction& ApproveHeldAction() { return *approveHeld_; }
    bool EditAsPending() const { return editAsPending_; }

  signals:
    // A check-mark item of the list's menu changed a setting at once.
    void MenuSettingToggled(SettingsPage::MenuSetting which, bool on);
    // The previous versions of a pair are asked for.
    void VersionsRequested(const std::string& source, const std::string& destination);

  private:
    void KeepExclusions(const AListZadan& task, const std::string& mirrorBefore);
    void BuildMenus();
    // The editor's fields when they pass the checks for `row` (-1: a new task); otherwise the
    // refusal, if any, is shown and nothing comes back.
    std::optional<TaskFields> CheckedFields(int row);
    // The box with the sums of the folders' sizes.
    void ShowSizeSums(int64_t sourceSum, int64_t destinationSum);
    QString Text(int row) const;
    std::vector<TaskPtr> SelectedTasks() const;
    TDateTime Now() const;
    void Changed();
    void RefreshTasks();

    ProgramState& state_;
    UserInterface& ui_;
    TasksPageHooks hooks_;
    std::function<TDateTime()> now_;
    bool editAsPending_ = false;
    bool paused_ = false;

    TaskEditor* editor_ = nullptr;
    TaskListModel* taskModel_ = nullptr;
    TaskListView* taskView_ = nullptr;
    HistoryView* history_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* runAllButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* countAllButton_ = nullptr;
    QPushButton* versionsButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;

    QMenu* taskMenu_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* pauseAllAction_ = nullptr;
    QAction* abortAllAction_ = nullptr;
    QAction* changeAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* sizesAction_ = nullptr;
    QAction* pauseToggleAction_ = nullptr;
    QAction* editAsAction_ = nullptr;
    QAction* copyOnlyFilesAction_ = nullptr;
    QAction* copyRandomlyAction_ = nullptr;
    QAction* noDeleteAction_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QAction* repeatAction_ = nullptr;
    QAction* historyPauseAction_ = nullptr;
    QAction* historyAbortAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QAction* showFailures_ = nullptr;
    QAction* taskVersionsAction_ = nullptr;
    QAction* historyVersionsAction_ = nullptr;
    QAction* approveHeld_ = nullptr;
};

}  // namespace twinfold::ui
