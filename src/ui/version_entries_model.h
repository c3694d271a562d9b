#pragma once
// What the versions hold, for the Versions dialog to browse: a run's tree, or the entries of
// every run whose name matched a search, each row knowing its run and its path in the mirror.

#include <QStandardItemModel>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "versions/version_catalog.h"

namespace twinfold::ui {

// An entry picked for a restore.
struct PickedVersion {
    versions::VersionRun run;
    std::string relative;  // the path inside the mirror
    bool folder = false;
};

class VersionEntriesModel : public QStandardItemModel {
    Q_OBJECT
  public:
    explicit VersionEntriesModel(ProgramState& state, QObject* parent = nullptr);

    // The run's entries as a tree (parents before their entries, as ListTree gives them).
    void ShowRun(const versions::VersionRun& run,
                 const std::vector<versions::VersionEntry>& entries);
    // Found entries, one row each with its path and its run.
    void ShowFound(const std::vector<versions::FoundVersion>& found);
    void Clear();
    bool ShowsFound() const { return found_; }

    // The entry of a row (any column); nothing for an index of no row.
    std::optional<PickedVersion> Picked(const QModelIndex& index) const;
    // The index of the entry at that path inside the mirror in the run shown; invalid when none.
    QModelIndex IndexOfPath(const std::string& relative) const;

  private:
    QList<QStandardItem*> Row(const versions::VersionRun& run, const versions::VersionEntry& entry,
                              const QString& shownName) const;
    void SetCaptions();

    ProgramState& state_;
    std::map<std::string, versions::VersionRun> runs_;  // by folder name
    bool found_ = false;
};

}  // namespace twinfold::ui
