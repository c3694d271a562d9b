#pragma once
// "Версии": the previous versions of a folder pair. Its runs with date, count and size; a run's
// tree, or a name searched across the runs; and the restores: to the entry's place in the
// source or to a folder, everything a run took away that the source no longer has, and the
// whole folder as of a run into a new folder. All reading and writing runs off the main thread;
// each restore ends with a box and a line in the run log.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "platform/file_system.h"
#include "versions/restore.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeView;

namespace twinfold::ui {

class BackgroundWork;
class VersionEntriesModel;
class VersionRunsModel;
struct PickedVersion;

struct VersionsDialogEnvironment {
    platform::FileSystem* fs = nullptr;  // null: the real one
    UserInterface* ui = nullptr;         // the closing boxes of the restores
    // The state folder whose run log the restores are written to; none: not written.
    std::optional<std::string> stateDir;
    // The folder dialog (title, start folder → chosen folder, empty when cancelled).
    std::function<QString(const QString&, const QString&)> pickFolder;
    std::function<TDateTime()> now;  // empty: the system clock
};

class VersionsDialog : public QDialog {
    Q_OBJECT
  public:
    // Opens on the pair of `source` and `destination` (added to the list when no task or
    // history entry has it); empty: the first pair there is.
    VersionsDialog(ProgramState& state, VersionsDialogEnvironment environment,
                   const std::string& source, const std::string& destination,
                   QWidget* parent = nullptr);
    ~VersionsDialog() override;

    // The pairs offered: the tasks' and the history's, each once.
    static std::vector<std::pair<std::string, std::string>> KnownPairs(const ProgramState& state);

    // What the buttons do.
    void LoadRuns();
    void LoadRun(int row);
    void Search();
    void RestorePicked(bool toFolder);
    void RestoreDeletedOfRun();
    void RestoreWholeFolderAsOfRun();

    // Parts the tests look at.
    QComboBox& Pairs() { return *pairs_; }
    QTableView& Runs() { return *runs_; }
    QTreeView& Entries() { return *entries_; }
    VersionRunsModel& RunsModel() { return *runsModel_; }
    VersionEntriesModel& EntriesModel() { return *entriesModel_; }
    QLineEdit& SearchField() { return *search_; }
    QPushButton& FindButton() { return *find_; }
    QPushButton& RestoreButton() { return *restore_; }
    QPushButton& RestoreToFolderButton() { return *restoreToFolder_; }
    QCheckBox& ReplaceBox() { return *replace_; }
    QPushButton& RestoreDeletedButton() { return *restoreDeleted_; }
    QPushButton& AsOfButton() { return *asOf_; }
    QPushButton& CloseButton() { return *close_; }
    QLabel& Status() { return *status_; }
    // Reading or restoring is going on.
    bool Busy() const;
    // What the last restore did.
    const versions::RestoreReport& LastReport() const { return lastReport_; }

  signals:
    // A restore ended and its box was shown.
    void Restored();

  private:
    void BuildControls();
    void Enable();
    std::string Text(int row) const;
    versions::VersionedPair CurrentPair() const;
    std::vector<PickedVersion> PickedEntries() const;
    // Runs the restore off the main thread, writes its run log line there too, and shows the
    // box when done.
    void RunRestore(const std::string& what, const std::string& runName,
                    std::function<void(versions::Restorer&, versions::RestoreReport&)> act);
    void ShowReport(const versions::RestoreReport& report);
    TDateTime Now() const;

    ProgramState& state_;
    VersionsDialogEnvironment env_;
    platform::FileSystem& fs_;
    std::vector<std::pair<std::string, std::string>> pairList_;
    versions::RestoreReport lastReport_;

    BackgroundWork* reading_ = nullptr;
    BackgroundWork* restoring_ = nullptr;
    VersionRunsModel* runsModel_ = nullptr;
    VersionEntriesModel* entriesModel_ = nullptr;
    QLabel* pairLabel_ = nullptr;
    QComboBox* pairs_ = nullptr;
    QGroupBox* runsBox_ = nullptr;
    QTableView* runs_ = nullptr;
    QGroupBox* entriesBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* find_ = nullptr;
    QTreeView* entries_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* restoreToFolder_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QPushButton* restoreDeleted_ = nullptr;
    QPushButton* asOf_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace twinfold::ui
