#pragma once
// The settings page's limits of a big deletion: a run that would delete more than the share of
// the mirror and at least the number of entries asks first (by hand) or holds its deletions
// back (unattended). They are kept beside the data file, with the program's state.

#include <QWidget>

#include "common/deletion_limits.h"
#include "common/language_table.h"

class QLabel;
class QSpinBox;

namespace twinfold::ui {

class DeletionLimitsControls : public QWidget {
    Q_OBJECT
  public:
    explicit DeletionLimitsControls(QWidget* parent = nullptr);

    void Show(const DeletionLimits& limits);
    // Only the two limits: a run's own --force-delete is never taken from the page.
    void Take(DeletionLimits& limits) const;
    // Their rows came after the steps of applying a language: the window gives them here.
    void ShowCaptions(const LanguageTable& language);

  private:
    QLabel* shareLabel_ = nullptr;
    QSpinBox* share_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QSpinBox* count_ = nullptr;
};

}  // namespace twinfold::ui
