#pragma once
// The runs of a pair that kept previous versions, newest first: when each began, how many
// entries it kept and their size.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "common/program_state.h"
#include "versions/version_catalog.h"

namespace twinfold::ui {

class VersionRunsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = 3;

    explicit VersionRunsModel(ProgramState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes the runs oldest first, as they are read; shows them newest first.
    void SetRuns(std::vector<versions::RunSummary> runs);
    const versions::RunSummary* RunAt(int row) const;
    // The runs oldest first, for the restores "as of" a run.
    std::vector<versions::VersionRun> RunsOldestFirst() const;
    // The position of the run of that row among the runs oldest first.
    size_t OldestFirstIndex(int row) const;

  private:
    ProgramState& state_;
    std::vector<versions::RunSummary> runs_;  // newest first
    QStringList captions_;
};

}  // namespace twinfold::ui
