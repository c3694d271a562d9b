/*
 * A yellow message bar, hidden at first, shown or hidden by Check. Check wants the bar when it was
 * not closed this session, ScheduleNeedsNotice says a notice is due, it is not dismissed for good,
 * and the service is not enabled. The auto-start button calls turnAutoStartOn. The dismiss button
 * records a lasting dismissal through the NoticeDismissal kept under stateDir. The close button
 * sets closed_, which lasts only as long as this object. All three buttons hide the bar at once.
 */
#include "ui/schedule_notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "common/language_table.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

ScheduleNoticeBar::ScheduleNoticeBar(ProgramState& state, const std::string& stateDir,
                                     std::function<bool()> serviceEnabled,
                                     std::function<void()> turnAutoStartOn, QWidget* parent)
    : QFrame(parent),
      state_(state),
      dismissal_(stateDir),
      serviceEnabled_(std::move(serviceEnabled)),
      turnAutoStartOn_(std::move(turnAutoStartOn)) {
    setObjectName("ScheduleNoticeBar");
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet("#ScheduleNoticeBar { background: #fff4ce; border: 1px solid #e0c060; }");
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    text_ = new QLabel(this);
    text_->setObjectName("ScheduleNoticeText");
    text_->setWordWrap(true);
    autoStart_ = new QPushButton(this);
    autoStart_->setObjectName("ScheduleNoticeAutoStart");
    dismiss_ = new QPushButton(this);
    dismiss_->setObjectName("ScheduleNoticeDismiss");
    close_ = new QToolButton(this);
    close_->setObjectName("ScheduleNoticeClose");
    close_->setText(QString::fromUtf8("✕"));
    close_->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(icon);
    layout->addWidget(text_, 1);
    layout->addWidget(autoStart_);
    layout->addWidget(dismiss_);
    layout->addWidget(close_);
    connect(autoStart_, &QPushButton::clicked, this, [this] {
        if (turnAutoStartOn_) turnAutoStartOn_();
        hide();
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        dismissal_.Dismiss();
        hide();
    });
    connect(close_, &QToolButton::clicked, this, [this] {
        closed_ = true;
        hide();
    });
    // The bar stays hidden until a Check finds it due.
    hide();
}

void ScheduleNoticeBar::ShowTexts() {
    const LanguageTable& language = state_.Language;
    const QString text = Q(language.LangText(kOnlyWhileRunningRow)) + ".";
    // The same main text means the captions are already set, so the other rows are not looked up
    // or reassigned.
    if (text_->text() == text) return;
    text_->setText(text);
    text_->setAccessibleName(text);
    setAccessibleName(text);
    autoStart_->setText(Q(language.LangText(kTurnAutoStartOnRow)));
    dismiss_->setText(Q(language.LangText(kDoNotShowAgainRow)));
    Hint(close_, Q(language.LangText(kCloseRow)));
}

void ScheduleNoticeBar::Check(TDateTime now) {
    // Conditions are checked left to right, so a closed bar never calls ScheduleNeedsNotice. A
    // null serviceEnabled counts as a service that is not enabled.
    const bool wanted = !closed_ && ScheduleNeedsNotice(state_, false, now) &&
                        !dismissal_.Dismissed() && !(serviceEnabled_ && serviceEnabled_());
    if (wanted) ShowTexts();
    // Visibility changes only when it differs from what is wanted, so a bar already in the right
    // state gets no setVisible call on every check.
    if (wanted == isHidden()) setVisible(wanted);
}

}  // namespace twinfold::ui
