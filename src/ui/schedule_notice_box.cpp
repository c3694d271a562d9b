/*
 * The modal counterpart of the notice bar. Check shows one box at most per object, when the notice
 * is due, has not been dismissed for good, and the service is not enabled. The box's extra button
 * calls turnAutoStartOn, the second extra button records a lasting dismissal, and any other answer
 * changes nothing.
 */
#include "ui/schedule_notice_box.h"

#include "ui/qt_text.h"

namespace twinfold::ui {

ScheduleNoticeBox::ScheduleNoticeBox(ProgramState& state, BoxPresenter& boxes,
                                     const std::string& stateDir,
                                     std::function<bool()> serviceEnabled,
                                     std::function<void()> turnAutoStartOn)
    : state_(state),
      boxes_(boxes),
      dismissal_(stateDir),
      serviceEnabled_(std::move(serviceEnabled)),
      turnAutoStartOn_(std::move(turnAutoStartOn)) {}

bool ScheduleNoticeBox::Check(TDateTime now) {
    // shown_ is tested first, so after one box no further conditions are evaluated.
    if (shown_ || !ScheduleNeedsNotice(state_, false, now) || dismissal_.Dismissed() ||
        (serviceEnabled_ && serviceEnabled_()))
        return false;
    // shown_ is set before the box opens, so an OK, an Escape or a close still counts as shown for
    // this session.
    shown_ = true;
    const LanguageTable& language = state_.Language;
    BoxRequest request(Q(language.AttentionCaption),
                       PaddedBoxText(Q(language.LangText(kOnlyWhileRunningRow)) + "."),
                       BoxPicture::Neutral, BoxButtons::Ok);
    request.extraButton = Q(language.LangText(kTurnAutoStartOnRow));
    request.secondExtraButton = Q(language.LangText(kDoNotShowAgainRow));
    switch (boxes_.Show(request)) {
        case BoxAnswer::Extra:
            if (turnAutoStartOn_) turnAutoStartOn_();
            break;
        case BoxAnswer::SecondExtra:
            dismissal_.Dismiss();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace twinfold::ui
