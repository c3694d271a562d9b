/*
 * Builds one row of two labelled spin boxes, a share from 0 to 100 percent and an entry count from
 * 0 to INT_MAX. Show copies a DeletionLimits into the boxes and Take copies the boxes back.
 * ShowCaptions reads both captions from two language-table rows and also gives each box its
 * trimmed caption as its accessible name.
 */
#include "ui/deletion_limits_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <climits>

namespace twinfold::ui {

namespace {

constexpr int kShareRow = 322;  // "Спрашивать, если синхронизация удалит больше (%)"
constexpr int kCountRow = 323;  // "и не меньше (элементов)"

}  // namespace

DeletionLimitsControls::DeletionLimitsControls(QWidget* parent) : QWidget(parent) {
    shareLabel_ = new QLabel(this);
    shareLabel_->setObjectName("Label_GuardShare");
    share_ = new QSpinBox(this);
    share_->setObjectName("Spin_GuardShare");
    share_->setRange(0, 100);
    // The buddy lets a mnemonic in the caption move the focus to its box.
    shareLabel_->setBuddy(share_);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName("Label_GuardCount");
    count_ = new QSpinBox(this);
    count_->setObjectName("Spin_GuardCount");
    count_->setRange(0, INT_MAX);
    countLabel_->setBuddy(count_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shareLabel_);
    layout->addWidget(share_);
    layout->addSpacing(6);
    layout->addWidget(countLabel_);
    layout->addWidget(count_);
    layout->addStretch(1);
}

void DeletionLimitsControls::Show(const DeletionLimits& limits) {
    share_->setValue(limits.sharePercent);
    count_->setValue(limits.count);
}

void DeletionLimitsControls::Take(DeletionLimits& limits) const {
    limits.sharePercent = share_->value();
    limits.count = count_->value();
}

void DeletionLimitsControls::ShowCaptions(const LanguageTable& language) {
    const QString share = QString::fromStdString(language.LangText(kShareRow));
    const QString count = QString::fromStdString(language.LangText(kCountRow));
    shareLabel_->setText(share);
    // Trimmed, so spaces at either end of the caption are not read out.
    share_->setAccessibleName(share.trimmed());
    countLabel_->setText(count);
    count_->setAccessibleName(count.trimmed());
}

}  // namespace twinfold::ui
