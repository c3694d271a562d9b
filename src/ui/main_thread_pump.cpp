#include "ui/main_thread_pump.h"

#include <QElapsedTimer>

namespace twinfold::ui {

void MainThreadPump::Post(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    calls_.push_back(std::move(call));
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &MainThreadPump::Drain, Qt::QueuedConnection);
}

void MainThreadPump::Close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(calls_);
}

void MainThreadPump::Drain() {
    QElapsedTimer slice;
    slice.start();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        scheduled_ = false;
    }
    // At least one call per turn, so a flood always moves.
    for (bool first = true;; first = false) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (calls_.empty() || closed_) return;
            if (!first && slice.elapsed() >= sliceMs) {
                // The rest after the events that came meanwhile (a posted call waits its turn).
                if (!scheduled_) {
                    scheduled_ = true;
                    QMetaObject::invokeMethod(this, &MainThreadPump::Drain, Qt::QueuedConnection);
                }
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // A call may turn the event loop (a fill does): a drain started there goes on in order.
        call();
    }
}

}  // namespace twinfold::ui
