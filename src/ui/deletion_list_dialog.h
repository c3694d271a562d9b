#pragma once
// Every entry a big deletion would remove, one a line, for the question's "Показать все": the
// question's box shows only the first of them.

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace twinfold::ui {

class DeletionListDialog : public QDialog {
    Q_OBJECT
  public:
    DeletionListDialog(const QString& title, const std::vector<std::string>& paths, QWidget* parent,
                       const QString& closeCaption);
    QString Text() const;

  private:
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace twinfold::ui
