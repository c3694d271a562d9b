#pragma once
// Disk work of a dialog on a thread of its own, its result handed back to the main thread, so
// the window never waits on the disk. A newer start supersedes the one going on: that one is
// asked to stop and its result is dropped. The destructor stops and waits for every thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace twinfold::ui {

class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    // The work runs on its thread, may look at `stop` between steps, and returns what the main
    // thread does with its result.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    void Start(Work work);
    // Asks the work going on to stop; its result is still handed back.
    void Stop();
    bool Busy() const { return busy_; }

  signals:
    // The main thread's part of the latest work is done.
    void Finished();

  private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> ended;  // the thread has nothing left to do
    };
    // Joins the threads that have ended, so a long-open dialog does not pile them up.
    void JoinEnded();

    std::vector<Running> threads_;
    std::shared_ptr<std::atomic<bool>> latestStop_;
    uint64_t generation_ = 0;
    bool busy_ = false;
};

}  // namespace twinfold::ui
