#pragma once
// The task list ListView_Zadan: a model over TaskList that builds its texts when the view asks
// for them, and the view with its columns, colours and sorting.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "common/program_state.h"

namespace twinfold::ui {

class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = 6;
    static constexpr int kRemainingColumn = 1;

    explicit TaskListModel(ProgramState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The list changed in length or content: every row is asked for again.
    void Reload();
    // The once-a-second repaint: only the cells whose text or colour changed are announced.
    void Tick();
    // ListView_ZadanColumnClick: false (nothing done) on an empty list.
    bool ColumnClick(int column);
    // `spoken`, when given, is what a screen reader says for the column instead of the caption.
    void SetCaption(int column, const QString& caption, const QString& spoken = {});

    // The clock the time left is counted from, for the date of each task's next run.
    void SetClock(std::function<TDateTime()> now) { now_ = std::move(now); }

    int TaskSortColumn() const { return sortColumn_; }
    bool TaskSortDescending() const { return sortDescending_; }

  private:
    // What a row showed at the last tick, to find the cells that change.
    struct Shown {
        QString remaining;
        int colour = -1;
        bool operator==(const Shown&) const = default;
    };
    Shown ShownNow(size_t row) const;
    // "5 ч 12 мин  (15.12.2026 02:00)".
    QString RemainingText(const AListZadan& task) const;
    void Remember();

    ProgramState& state_;
    int count_ = 0;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    QStringList captions_;
    QStringList spokenCaptions_;
    std::vector<Shown> shown_;
    std::function<TDateTime()> now_;
};

class TaskListView : public QTableView {
    Q_OBJECT
  public:
    explicit TaskListView(TaskListModel& model, QWidget* parent = nullptr);

    // The selected rows in order; the first is the current item of the commands.
    std::vector<int> SelectedRows() const;
    int CurrentItem() const;
    // SelectListItem: clamps to the last row, optionally clears the selection, shows the row.
    // Only a command of the user's own moves the focus to the list: a refresh never takes it
    // from a field being typed in.
    enum class Focus { Keep, Take };
    void SelectListItem(int row, bool clearOthers, Focus focus = Focus::Keep);

  signals:
    // A row of this list dropped on `row`; -1 below the last row.
    void TaskDropped(int row);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace twinfold::ui
