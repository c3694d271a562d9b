/*
 * Runs each piece of dialog work on its own std::thread and posts the continuation it returns to
 * this object's thread with a queued invokeMethod. A generation counter goes up with every Start,
 * so only the latest work's continuation runs, clears busy_ and emits Finished; an older one is
 * dropped when it arrives. Each thread sets its `ended` flag once it has posted. JoinEnded reaps
 * those threads at the next Start, and the destructor raises every stop flag before it joins them
 * all.
 */
#include "ui/background_work.h"

#include <QMetaObject>
#include <exception>

namespace twinfold::ui {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    // All flags are raised before any join, so the threads can wind down together rather than one
    // after another.
    for (Running& running : threads_) running.stop->store(true);
    for (Running& running : threads_)
        if (running.thread.joinable()) running.thread.join();
}

void BackgroundWork::Stop() {
    if (latestStop_) latestStop_->store(true);
}

void BackgroundWork::JoinEnded() {
    std::erase_if(threads_, [](Running& running) {
        if (!running.ended->load()) return false;
        running.thread.join();
        return true;
    });
}

void BackgroundWork::Start(Work work) {
    JoinEnded();
    if (latestStop_) latestStop_->store(true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    latestStop_ = stop;
    const uint64_t generation = ++generation_;
    busy_ = true;
    Running running;
    running.stop = stop;
    running.ended = std::make_shared<std::atomic<bool>>(false);
    running.thread =
        std::thread([this, work = std::move(work), stop, generation, ended = running.ended] {
            std::function<void()> then;
            try {
                then = work(*stop);
            } catch (const std::exception&) {
                then = nullptr;  // nothing to show; the dialog stays as it was
            }
            QMetaObject::invokeMethod(
                this,
                [this, then = std::move(then), generation] {
                    if (generation != generation_) return;  // superseded
                    busy_ = false;
                    if (then) then();
                    emit Finished();
                },
                Qt::QueuedConnection);
            ended->store(true);
        });
    threads_.push_back(std::move(running));
}

}  // namespace twinfold::ui
