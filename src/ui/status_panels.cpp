/*
 * Builds the status bar's three panels and its gauge in the small font. The credit label and the
 * gauge share one stacked slot. The setters switch that slot, set the credit line and keep the
 * clock wide enough for its text.
 */
#include "ui/status_panels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <algorithm>

#include "notify/status_clock.h"
#include "ui/help.h"

namespace twinfold::ui {

StatusPanels::StatusPanels(QStatusBar& bar) {
    bar.setObjectName("StatusBar");
    QFont small = bar.font();
    small.setPixelSize(11);  // the design's status bar font, so the credit line and clock fit
    bar.setSizeGripEnabled(true);
    panel1 = new QLabel(&bar);
    panel1->setObjectName("StatusPanel1");
    panel1->setAlignment(Qt::AlignCenter);
    panel1->setFixedWidth(161);
    middle_ = new QStackedWidget(&bar);
    panel2 = new QLabel(middle_);
    panel2->setObjectName("StatusPanel2");
    panel2->setAlignment(Qt::AlignCenter);
    gauge = new QProgressBar(middle_);
    gauge->setObjectName("Gauge1");
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setAlignment(Qt::AlignCenter);
    gauge->setMaximumHeight(16);
    gauge->hide();
    middle_->addWidget(panel2);
    middle_->addWidget(gauge);
    panel3 = new QLabel(&bar);
    panel3->setObjectName("StatusPanel3");
    panel3->setMinimumWidth(kClockWidth);
    panel3->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    for (QWidget* part : {static_cast<QWidget*>(panel1), static_cast<QWidget*>(panel2),
                          static_cast<QWidget*>(gauge), static_cast<QWidget*>(panel3)})
        part->setFont(small);
    bar.addWidget(panel1);
    // Stretch factor 1 gives the stacked slot all the spare width between the fixed-width entry
    // panel and the permanent clock on the right.
    bar.addWidget(middle_, 1);
    bar.addPermanentWidget(panel3);
}

void StatusPanels::ShowGauge() {
    middle_->setCurrentWidget(gauge);
    gauge->show();
}

void StatusPanels::HideGauge() {
    panel1->clear();
    gauge->hide();
    middle_->setCurrentWidget(panel2);
}

void StatusPanels::SetClock(TDateTime now, const LanguageTable& language,
                            const TextFormats& formats) {
    const QString text = QString::fromStdString(StatusClockText(now, language, formats));
    panel3->setText(text);
    // The minimum width grows to the text's width plus 12 pixels, but never falls below
    // kClockWidth. A 320-pixel text needs 332 pixels, while a 250-pixel one keeps 304.
    panel3->setMinimumWidth(
        std::max(kClockWidth, panel3->fontMetrics().horizontalAdvance(text) + 12));
}

void StatusPanels::SetCredit(const QString& made) {
    // Joins the translated word with kMakerName and kMakerSite, the site in spaced parentheses.
    panel2->setText(made + " " + kMakerName + " ( " + kMakerSite + " )");
}

}  // namespace twinfold::ui
