#pragma once
// The history list "Синхронизации": GroupBox_Zadany with ListView_Zadany, a model over
// HistoryList that builds its texts when asked, and the plain list of a run's failures.

#include <QAbstractTableModel>
#include <QDialog>
#include <QGroupBox>
#include <QStringList>
#include <QTableView>
#include <vector>

#include "common/program_state.h"
#include "notify/history.h"

class QPlainTextEdit;

namespace twinfold::ui {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = 4;

    explicit HistoryModel(ProgramState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reload();
    // ListView_ZadanyColumnClick: false (nothing done) on an empty history.
    bool ColumnClick(int column);
    void SetCaption(int column, const QString& caption);
    const HistorySort& Sort() const { return sort_; }

  private:
    ProgramState& state_;
    int count_ = 0;
    HistorySort sort_;
    QStringList captions_;
};

class HistoryView : public QGroupBox {
    Q_OBJECT
  public:
    explicit HistoryView(ProgramState& state, QWidget* parent = nullptr);

    HistoryModel& Model() { return model_; }
    QTableView& List() { return *list_; }
    std::vector<int> SelectedRows() const;
    std::vector<HistoryPtr> SelectedRecords() const;
    void SelectListItem(int row, bool clearOthers);
    void SetTitle(const QString& text);

  private:
    ProgramState& state_;
    HistoryModel model_;
    QTableView* list_ = nullptr;
};

// The entries a run could not process, one each: the path, a tab and the system's reason, whole
// (long lines wrap). Plain text, so it can be selected and copied.
class FailuresDialog : public QDialog {
    Q_OBJECT
  public:
    // `closeCaption`: the button's caption in the language in force (empty: the toolkit's).
    FailuresDialog(const QString& title, const std::vector<FailedEntry>& failures,
                   QWidget* parent = nullptr, const QString& closeCaption = {});
    QString Text() const;
    static QString ListText(const std::vector<FailedEntry>& failures);

  private:
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace twinfold::ui
