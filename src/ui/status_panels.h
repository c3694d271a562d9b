#pragma once
// The status bar's parts: StatusPanel1 (the entry being copied), StatusPanel2 (the credit line)
// sharing its place with the gauge Gauge1, and StatusPanel3 (the clock).

#include "common/date_time.h"
#include "common/language_table.h"
#include "common/text_helpers.h"

class QLabel;
class QProgressBar;
class QStackedWidget;
class QStatusBar;
class QString;

namespace twinfold::ui {

class StatusPanels {
  public:
    static constexpr int kClockWidth = 304;

    // Builds the parts into `bar`, which owns them.
    explicit StatusPanels(QStatusBar& bar);

    // The gauge takes the credit line's place; hiding it clears the entry panel too.
    void ShowGauge();
    void HideGauge();
    // The clock, in the desktop's long time format; it keeps its width unless a longer weekday
    // or month name needs more.
    void SetClock(TDateTime now, const LanguageTable& language, const TextFormats& formats);
    // The maker's line: "made by" in the language in force, then the maker and the site.
    void SetCredit(const QString& made);

    QLabel* panel1 = nullptr;
    QLabel* panel2 = nullptr;
    QLabel* panel3 = nullptr;
    QProgressBar* gauge = nullptr;

  private:
    QStackedWidget* middle_ = nullptr;
};

}  // namespace twinfold::ui
