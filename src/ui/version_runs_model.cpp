/*
 * Read-only table of run summaries for the runs list, with three columns: when each run began, how
 * many entries it kept, and their size. SetRuns takes the summaries oldest first and reverses
 * them, so row 0 is the newest. RunsOldestFirst and OldestFirstIndex translate rows back into that
 * order for restores "as of" a run. Header captions are read once in the constructor, in the
 * current language.
 */
#include "ui/version_runs_model.h"

#include <algorithm>

#include "common/text_helpers.h"
#include "platform/clock.h"
#include "ui/qt_text.h"
#include "versions/restore_texts.h"

namespace twinfold::ui {

VersionRunsModel::VersionRunsModel(ProgramState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    for (int row : {versions::kRunColumnRow, versions::kKeptColumnRow, versions::kSizeColumnRow})
        captions_ << Q(state_.Language.LangText(row));
}

int VersionRunsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent index has no children.
    return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}

int VersionRunsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant VersionRunsModel::data(const QModelIndex& index, int role) const {
    const versions::RunSummary* run = RunAt(index.row());
    // Rows outside the list give an empty value for every role.
    if (run == nullptr) return {};
    // Only the count and size columns are right-aligned; the time column keeps the default
    // alignment.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case 0: {
            QString text = Q(DateTimeText(platform::LocalDateTime(run->run.stamp), state_.Formats));
            // A second run in the same second is told apart by its folder's suffix.
            if (run->run.sequence > 1) text += " (" + QString::number(run->run.sequence) + ")";
            return text;
        }
        case 1:
            // An incomplete summary marks its count, for example "12 ?".
            return QString::number(run->entries) + (run->complete ? "" : " ?");
        case 2:
            return Q(SizeText(run->bytes, state_.Language, state_.Formats));
        default:
            return {};
    }
}

QVariant VersionRunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= captions_.size())
        return {};
    return captions_[section];
}

void VersionRunsModel::SetRuns(std::vector<versions::RunSummary> runs) {
    beginResetModel();
    runs_ = std::move(runs);
    // Input [A, B, C] (oldest first) is stored as [C, B, A], so row 0 is C, the newest.
    std::reverse(runs_.begin(), runs_.end());
    endResetModel();
}

const versions::RunSummary* VersionRunsModel::RunAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= runs_.size()) return nullptr;
    return &runs_[static_cast<size_t>(row)];
}

std::vector<versions::VersionRun> VersionRunsModel::RunsOldestFirst() const {
    std::vector<versions::VersionRun> runs;
    // Walks the stored list backwards to restore the order the runs were read in.
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) runs.push_back(it->run);
    return runs;
}

size_t VersionRunsModel::OldestFirstIndex(int row) const {
    // With three runs, row 0 (the newest) maps to 2 and row 2 maps to 0. The row must be one that
    // RunAt accepts, because this function does no range check.
    return runs_.size() - 1 - static_cast<size_t>(row);
}

}  // namespace twinfold::ui
