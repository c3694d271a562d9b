#pragma once
// Fork and join for two threads over a tree of jobs: a thread hands a job over only when the
// other one is waiting for work, and a thread that waits for a handed-over job takes on what
// the other hands over meanwhile. Jobs wait only for jobs they handed over themselves, so the
// waits follow the tree and never close a circle.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace twinfold {

class SharedWork {
  public:
    struct Job {
        std::function<void()> run;
        bool done = false;  // under the lock
    };

    // True when a waiting thread will run the job; otherwise the caller runs it itself.
    bool Offer(Job& job);
    // Returns once the offered job is done, running jobs offered by the other thread meanwhile.
    void Wait(Job& job);
    // The helper thread's loop: runs offered jobs until Stop.
    void Serve();
    void Stop();

  private:
    // Runs the job without the lock and marks it done.
    void Run(Job& job, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    Job* offered_ = nullptr;
    int waiting_ = 0;
    bool stopping_ = false;
};

}  // namespace twinfold
