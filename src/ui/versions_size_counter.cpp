/*
 * Counts the versions on the destinations' drives on a thread of its own, one count at a time. The
 * destructor raises the stop flag and joins the thread. A count that ends without being stopped is
 * posted to the context object's thread, and `done` runs there.
 */
#include "ui/versions_size_counter.h"

#include <QMetaObject>

#include "platform/file_system.h"

namespace twinfold::ui {

VersionsSizeCounter::~VersionsSizeCounter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void VersionsSizeCounter::Start(std::vector<std::string> destinations, QObject* context,
                                Done done) {
    if (counting_.load()) return;
    if (thread_.joinable()) thread_.join();  // the last count has finished
    counting_ = true;
    stop_ = false;
    QPointer<QObject> guard(context);
    thread_ =
        std::thread([this, destinations = std::move(destinations), guard, done = std::move(done)] {
            const std::vector<versions::DriveVersions> drives =
                versions::VersionsOnDrives(platform::RealFileSystem(), destinations, stop_);
            // Cleared before the stop check, so a stopped count still lets the next Start begin;
            // its result is simply not delivered.
            counting_ = false;
            if (stop_.load()) return;
            // Queued to the context's thread; dropped should the context go meanwhile.
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done, drives] {
                    if (guard) done(drives);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace twinfold::ui
