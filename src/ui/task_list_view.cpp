/*
 * Presents the task list held in ProgramState as a six-column table model and the table view that
 * shows it. The model keeps only a row count and, for each row, the remaining-time text and colour
 * key it last showed; every cell text is built from the task when the view asks for it in data().
 * Reload resets the model and records those values, Tick compares each row with that record and
 * announces only the cells that changed, and ColumnClick sorts the shared TaskList in place and
 * then reloads. The view lets rows be dragged only within itself and reports the drop row through
 * TaskDropped rather than moving model rows.
 */
#include "ui/task_list_view.h"

#include <QBrush>
#include <QColor>
#include <QDropEvent>
#include <QHeaderView>
#include <algorithm>

#include "tasks/task_text.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

namespace {

// Design width, minimum and alignment for each column, indexed by column number; data() and
// headerData() read the alignment by that same index.
struct ColumnLook {
    int width;
    int minimum;
    Qt::Alignment alignment;
};
constexpr ColumnLook kColumns[TaskListModel::kColumnCount] = {
    {190, 10, Qt::AlignLeft | Qt::AlignVCenter}, {210, 10, Qt::AlignCenter},
    {75, 10, Qt::AlignRight | Qt::AlignVCenter}, {75, 10, Qt::AlignRight | Qt::AlignVCenter},
    {400, 50, Qt::AlignLeft | Qt::AlignVCenter}, {180, 50, Qt::AlignLeft | Qt::AlignVCenter},
};

// Packs a row colour into one int as 0xRRGGBB so Tick can detect a colour change with a single
// compare, and no colour gives -1. Example: red 255, green 128, blue 0 gives 0xFF8000 = 16744448.
int ColourKey(const std::optional<RowColour>& colour) {
    return colour ? (colour->red << 16 | colour->green << 8 | colour->blue) : -1;
}

std::string PairOf(const AListZadan& task) {
    return task.Otkuda + "  ->  " + task.Kuda;
}

}  // namespace

// Captions start blank, one per column, so headerData can index them before any language text
// arrives through SetCaption.
TaskListModel::TaskListModel(ProgramState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    for (int i = 0; i < kColumnCount; ++i) captions_ << QString();
    spokenCaptions_ = captions_;
    Reload();
}

// The table is flat, so only the invisible root has rows. Their number is the count_ taken at the
// last Reload, not the live list size.
int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    // Rows are dragged to a new place; a drop below the last row is taken by the view.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : Qt::ItemIsDropEnabled;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    const auto row = static_cast<size_t>(index.row());
    // The list may have shrunk since the count was announced; such rows stay blank.
    if (!index.isValid() || row >= state_.TaskList.size()) return {};
    const AListZadan& task = *state_.TaskList[row];
    if (role == Qt::TextAlignmentRole) return QVariant(kColumns[index.column()].alignment);
    // Background and foreground both follow TaskRowColour. A task without a colour returns an
    // empty variant, so the view keeps its default palette.
    if (role == Qt::BackgroundRole) {
        const std::optional<RowColour> colour = TaskRowColour(task);
        if (!colour) return {};
        return QBrush(QColor(colour->red, colour->green, colour->blue));
    }
    if (role == Qt::ForegroundRole) {
        // Coloured rows keep dark text whatever the desktop's theme.
        return TaskRowColour(task) ? QVariant(QBrush(Qt::black)) : QVariant();
    }
    // Tooltips get the same text as the cell, so a cell that is cut off can still be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const LanguageTable& language = state_.Language;
    const TextFormats& formats = state_.Formats;
    switch (index.column()) {
        case 0:
            // Seven weekday names do not fit the column: every day is said in one word.
            if (role == Qt::DisplayRole && !task.IsDateTask() &&
                std::all_of(task.DnNedel.begin(), task.DnNedel.end(), [](bool on) { return on; }))
                return Q(ShortTimeText(task.Time, formats) + ", " +
                         language.LangText(kEveryDayRow));
            // Tooltips always take this full form, even for a task set for every day.
            return Q(FormatTaskWhen(task, language, formats));
        case 1:
            // A paused task shows an empty cell here. ShownNow also leaves its text empty, so
            // pausing or resuming is a change Tick sees.
            return task.NaPause ? QString() : RemainingText(task);
        case 2:
            // A negative size is shown as a blank cell.
            return task.SizeO < 0 ? QString() : Q(FormatMegabytes(task.SizeO, formats));
        case 3:
            return task.SizeK < 0 ? QString() : Q(FormatMegabytes(task.SizeK, formats));
        case 4:
            return Q(PairOf(task));
        case 5:
            return Q(task.Prim);
        default:
            return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return captions_[section];
    // A screen reader hears the spoken caption when one was set, and the visible caption
    // otherwise.
    if (role == Qt::AccessibleTextRole)
        return spokenCaptions_[section].isEmpty() ? captions_[section] : spokenCaptions_[section];
    if (role == Qt::TextAlignmentRole) return QVariant(kColumns[section].alignment);
    return {};
}

// Columns out of range are ignored. The header-changed signal makes the view re-fit columns 1 to 3
// to the new caption.
void TaskListModel::SetCaption(int column, const QString& caption, const QString& spoken) {
    if (column < 0 || column >= kColumnCount) return;
    captions_[column] = caption;
    spokenCaptions_[column] = spoken;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TaskListModel::RemainingText(const AListZadan& task) const {
    QString text = Q(FormatRemaining(task, state_.Language, state_.Formats));
    // The time left alone leaves the user to work out the day; the run's date and time follow.
    if (now_) {
        // When FormatNextRun returns empty text, only the remaining time is shown, without
        // brackets.
        const std::string next = FormatNextRun(task, now_(), state_.Formats);
        if (!next.empty()) text += "  (" + Q(next) + ")";
    }
    return text;
}

// Gives the two values that can change from second to second for a row. The caller must pass a row
// below TaskList.size().
TaskListModel::Shown TaskListModel::ShownNow(size_t row) const {
    const AListZadan& task = *state_.TaskList[row];
    Shown shown;
    if (!task.NaPause) shown.remaining = RemainingText(task);
    shown.colour = ColourKey(TaskRowColour(task));
    return shown;
}

void TaskListModel::Remember() {
    shown_.resize(state_.TaskList.size());
    for (size_t row = 0; row < shown_.size(); ++row) shown_[row] = ShownNow(row);
}

// count_ changes between the begin and end of the reset, and the snapshot is taken only after the
// reset.
void TaskListModel::Reload() {
    beginResetModel();
    count_ = static_cast<int>(state_.TaskList.size());
    endResetModel();
    Remember();
}

void TaskListModel::Tick() {
    // A change in length cannot be expressed as changed cells, so a full Reload replaces the
    // comparison.
    if (static_cast<int>(state_.TaskList.size()) != count_) {
        Reload();
        return;
    }
    // Runs of neighbouring changed cells go out as one range.
    int runStart = -1;
    bool runWholeRow = false;
    // flush(end) announces rows runStart..end as one range and closes the run. Only the remaining
    // column is announced unless the run is one of colour changes. With no open run it does
    // nothing.
    auto flush = [&](int end) {
        if (runStart < 0) return;
        emit dataChanged(index(runStart, runWholeRow ? 0 : kRemainingColumn),
                         index(end, runWholeRow ? kColumnCount - 1 : kRemainingColumn));
        runStart = -1;
    };
    for (int row = 0; row < count_; ++row) {
        const Shown now = ShownNow(static_cast<size_t>(row));
        Shown& before = shown_[static_cast<size_t>(row)];
        const bool colourChanged = now.colour != before.colour;
        const bool changed = colourChanged || now.remaining != before.remaining;
        // A run ends at an unchanged row or when its kind changes. Example: rows 2 and 3 change
        // only their text and row 4 changes colour. At row 4, rows 2..3 are flushed for the
        // remaining column, and a whole-row run opens at row 4.
        if (!changed || (runStart >= 0 && colourChanged != runWholeRow)) flush(row - 1);
        if (changed && runStart < 0) {
            runStart = row;
            runWholeRow = colourChanged;
        }
        // Every row's snapshot is updated, changed or not.
        before = now;
    }
    flush(count_ - 1);
}

bool TaskListModel::ColumnClick(int column) {
    if (state_.TaskList.empty()) return false;
    // Clicking the same column again reverses the order, and a new column always starts ascending.
    // The list itself is reordered, not just a view of it.
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : false;
    sortColumn_ = column;
    std::sort(state_.TaskList.begin(), state_.TaskList.end(),
              [this](const TaskPtr& a, const TaskPtr& b) {
                  return CompareTasks(*a, *b, sortColumn_, sortDescending_) < 0;
              });
    Reload();
    return true;
}

// ---- the view --------------------------------------------------------------------------------

TaskListView::TaskListView(TaskListModel& model, QWidget* parent) : QTableView(parent) {
    setObjectName("ListView_Zadan");
    setModel(&model);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Together with the drag handlers below, this allows rows to be dragged only within this list,
    // and Qt is never allowed to move model rows.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(10);
    header->setStretchLastSection(true);
    for (int column = 0; column < TaskListModel::kColumnCount; ++column)
        header->resizeSection(column, kColumns[column].width);
    // The design's widths were for a smaller font: a full week and the captions must fit.
    const int week =
        fontMetrics().horizontalAdvance(QString::fromUtf8("00:00, Пн, Вт, Ср, Чт, Пт, Сб, Вс"));
    // Column 0 takes the larger of its design width and the measured text plus 12 pixels.
    header->resizeSection(0, std::max(kColumns[0].width, week + 12));
    // On each caption change, columns 1 to 3 are re-fitted to their header text, never narrower
    // than the design width.
    connect(&model, &QAbstractItemModel::headerDataChanged, this, [header] {
        for (int column = 1; column < 4; ++column)
            header->resizeSection(
                column, std::max(kColumns[column].width, header->sectionSizeHint(column)));
    });
}

// Returns the rows that are wholly selected, sorted ascending whatever order they were picked in.
// The result is empty when there is no selection model.
std::vector<int> TaskListView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TaskListView::CurrentItem() const {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void TaskListView::SelectListItem(int row, bool clearOthers, Focus focus) {
    const int count = model()->rowCount();
    // Nothing happens on an empty list or a negative row, and a row past the end is clamped.
    // Example: row 9 on a 5-row list selects row 4.
    if (count == 0 || row < 0) return;
    row = std::min(row, count - 1);
    if (clearOthers) clearSelection();
    const QModelIndex index = model()->index(row, 0);
    scrollTo(index);
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current index moves to the row without touching the selection again.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (focus == Focus::Take) setFocus();
    viewport()->update();
}

// Only rows of this list are accepted: other drops are someone else's files.
void TaskListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TaskListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The base handler draws the drop indicator; the action is then forced to a move and accepted.
    QTableView::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TaskListView::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The model is never asked to move rows: the page moves the task itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // Below the last row, indexAt gives an invalid index, whose row() is -1.
    emit TaskDropped(indexAt(event->position().toPoint()).row());
}

}  // namespace twinfold::ui
