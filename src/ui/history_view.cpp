/*
 * Shows the program's run history as a four-column table and lists a run's failed entries.
 * HistoryModel reads ProgramState's HistoryList directly and builds each cell's text, alignment
 * and colour when the view asks. It reports a row count it keeps itself, so the view sees a change
 * to the list only after Reload or ColumnClick. HistoryView hosts the table, sizes its columns and
 * maps selected rows back to history records. FailuresDialog shows the failures as read-only text
 * with one entry per line.
 */
#include "ui/history_view.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/qt_text.h"

namespace twinfold::ui {

namespace {

struct ColumnLook {
    int width;
    Qt::Alignment alignment;
};
// Indexed by column number (start, duration, size, folder pair); data, headerData and the view's
// initial widths all read the same entry.
constexpr ColumnLook kColumns[HistoryModel::kColumnCount] = {
    {125, Qt::AlignLeft | Qt::AlignVCenter},
    {60, Qt::AlignCenter},
    {75, Qt::AlignRight | Qt::AlignVCenter},
    {755, Qt::AlignLeft | Qt::AlignVCenter},
};

}  // namespace

HistoryModel::HistoryModel(ProgramState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    // One empty caption per column, so headerData and SetCaption can index any valid column before
    // a language supplies the texts.
    for (int i = 0; i < kColumnCount; ++i) captions_ << QString();
    // rowCount reports this snapshot, not the live list size, so the view's idea of the rows
    // changes only inside the begin/end calls.
    count_ = static_cast<int>(state_.HistoryList.size());
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    const auto row = static_cast<size_t>(index.row());
    // The row is checked against the live list too, so a list that shrank before the next Reload
    // yields empty cells instead of an out-of-range read.
    if (!index.isValid() || row >= state_.HistoryList.size()) return {};
    const AListZadany& record = *state_.HistoryList[row];
    if (role == Qt::TextAlignmentRole) return QVariant(kColumns[index.column()].alignment);
    // A record with no colour keeps the view's default look. A coloured row gets black text so it
    // stays readable on the background.
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        const std::optional<RowColour> colour = HistoryRowColour(record);
        if (!colour) return {};
        if (role == Qt::ForegroundRole) return QBrush(Qt::black);
        return QBrush(QColor(colour->red, colour->green, colour->blue));
    }
    // The tooltip carries the same text as the cell, so a truncated value can still be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const HistoryRowText text = FormatHistoryRow(record, state_.Formats);
    switch (index.column()) {
        case 0:
            return Q(text.when);
        case 1:
            return Q(text.duration);
        case 2:
            return Q(text.size);
        case 3:
            return Q(text.pair);
        default:
            return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return captions_[section];
    if (role == Qt::TextAlignmentRole) return QVariant(kColumns[section].alignment);
    return {};
}

void HistoryModel::SetCaption(int column, const QString& caption) {
    if (column < 0 || column >= kColumnCount) return;
    captions_[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void HistoryModel::Reload() {
    const int count = static_cast<int>(state_.HistoryList.size());
    // When the list grows, only the new rows are inserted. For example, count_ 3 and a list of 5
    // inserts rows 3–4. Existing rows are then refreshed as well. A shrink or an equal size resets
    // the model, which clears the selection.
    if (count > count_) {
        // Appended rows keep the selection of the rows before them.
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
        if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, kColumnCount - 1));
        return;
    }
    beginResetModel();
    count_ = count;
    endResetModel();
}

bool HistoryModel::ColumnClick(int column) {
    // sort_ reorders HistoryList in place. The reset makes the view re-read every row. On false,
    // the model is left untouched.
    if (!sort_.Click(state_.HistoryList, column)) return false;
    beginResetModel();
    count_ = static_cast<int>(state_.HistoryList.size());
    endResetModel();
    return true;
}

// ---- the group box ---------------------------------------------------------------------------

HistoryView::HistoryView(ProgramState& state, QWidget* parent)
    : QGroupBox(parent), state_(state), model_(state) {
    setObjectName("GroupBox_Zadany");
    list_ = new QTableView(this);
    list_->setObjectName("ListView_Zadany");
    list_->setModel(&model_);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->verticalHeader()->hide();
    // Row height follows the font height plus 6 px.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    for (int column = 0; column < HistoryModel::kColumnCount; ++column)
        header->resizeSection(column, kColumns[column].width);
    // The design's widths were for a smaller font: the start and duration must fit.
    const QFontMetrics metrics = list_->fontMetrics();
    // Widened to fit a full date and time sample plus a 12 px margin, but never narrower than the
    // design width.
    header->resizeSection(
        0, std::max(kColumns[0].width, metrics.horizontalAdvance("00.00.0000   00:00:00") + 12));
    header->resizeSection(1,
                          std::max(kColumns[1].width, metrics.horizontalAdvance("00:00:00") + 12));
    // When a caption changes, the duration and size columns grow to fit their header text but
    // never shrink. The first column keeps its width, and the last column stretches anyway.
    connect(&model_, &QAbstractItemModel::headerDataChanged, this, [header] {
        for (int column = 1; column < 3; ++column)
            header->resizeSection(
                column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(list_);
}

std::vector<int> HistoryView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows follows the order in which rows were selected; sorting returns ascending row
    // numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<HistoryPtr> HistoryView::SelectedRecords() const {
    std::vector<HistoryPtr> records;
    // Rows past the end of the list are skipped.
    for (int row : SelectedRows())
        if (static_cast<size_t>(row) < state_.HistoryList.size())
            records.push_back(state_.HistoryList[static_cast<size_t>(row)]);
    return records;
}

void HistoryView::SelectListItem(int row, bool clearOthers) {
    const int count = model_.rowCount();
    if (count == 0 || row < 0) return;
    // A row past the end clamps to the last row. For example, row 9 in a 4-row table selects row
    // 3.
    row = std::min(row, count - 1);
    if (clearOthers) list_->clearSelection();
    const QModelIndex index = model_.index(row, 0);
    list_->scrollTo(index);
    list_->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without undoing the selection just made.
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->viewport()->update();
}

void HistoryView::SetTitle(const QString& text) {
    setTitle(text);
    setAccessibleName(text);
    list_->setAccessibleName(text);
}

// ---- the failures ----------------------------------------------------------------------------

FailuresDialog::FailuresDialog(const QString& title, const std::vector<FailedEntry>& failures,
                               QWidget* parent, const QString& closeCaption)
    : QDialog(parent) {
    setObjectName("FailuresDialog");
    setWindowTitle(title);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("Memo_Failures");
    text_->setReadOnly(true);
    // A reason cut at the edge would hide what went wrong.
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setPlainText(ListText(failures));
    text_->setAccessibleName(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An empty caption keeps the toolkit's own text. The icon is cleared either way.
    if (!closeCaption.isEmpty()) buttons->button(QDialogButtonBox::Close)->setText(closeCaption);
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close emits rejected, so the dialog ends with reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(720, 320);
}

QString FailuresDialog::Text() const {
    return text_->toPlainText();
}

QString FailuresDialog::ListText(const std::vector<FailedEntry>& failures) {
    QStringList lines;
    for (const FailedEntry& entry : failures)
        lines << QString::fromStdString(entry.path) + "\t" + QString::fromStdString(entry.reason);
    return lines.join('\n');
}

}  // namespace twinfold::ui
