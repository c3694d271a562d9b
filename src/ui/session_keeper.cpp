#include "ui/session_keeper.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

namespace twinfold::ui {

SessionKeeper::SessionKeeper(ProgramState& state, ChangeKeeper::Save save,
                             std::function<bool()> writeRecovery, std::function<void()> closeNow,
                             std::shared_ptr<platform::TerminationSignals> terminationSignals,
                             QObject* parent)
    : QObject(parent),
      state_(state),
      keeper_(std::move(save), std::move(writeRecovery),
              [this] { return static_cast<int64_t>(clock_.elapsed()); }),
      closeNow_(std::move(closeNow)),
      signals_(terminationSignals ? std::move(terminationSignals)
                                  : std::make_shared<platform::TerminationSignals>()) {
    // Once the events of a command are done the loop goes idle: that is when its change is
    // complete and is written.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &SessionKeeper::ScheduleKeep);
    // A loop that never goes idle (a run turning the events itself) still saves soon.
    auto* fallback = new QTimer(this);
    fallback->setInterval(kFallbackMs);
    connect(fallback, &QTimer::timeout, this, &SessionKeeper::ScheduleKeep);
    fallback->start();
    if (signals_->ReadFd() >= 0) {
        notifier_ = new QSocketNotifier(signals_->ReadFd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionKeeper::OnSignal);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &SessionKeeper::OnCommitData);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { KeepChanges(); });
    }
    clock_.start();
}

SessionKeeper::~SessionKeeper() = default;

void SessionKeeper::ScheduleKeep() {
    // Saving right here, inside the loop's step, would open a failure's box in the middle of
    // it; the save runs as the loop's next event instead.
    if (scheduled_ || !keeper_.Pending(state_)) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        KeepChanges();
    });
}

void SessionKeeper::OnSignal() {
    while (signals_->Take() != 0) {
    }
    EndSession();
}

void SessionKeeper::OnCommitData(QSessionManager&) {
    // The session is ending: what is unsaved is written now, whether or not the desktop then
    // closes the window itself.
    FinalSave();
}

void SessionKeeper::EndSession() {
    if (ending_) return;
    ending_ = true;
    FinalSave();
    if (closeNow_) closeNow_();
}

}  // namespace twinfold::ui
