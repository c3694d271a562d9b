/*
 * A single job slot, offered_, passes work between two threads under one mutex and condition
 * variable. Offer fills the slot only while someone waits, Wait runs offered jobs while its own is
 * unfinished, and Serve loops running them until Stop.
 */
#include "engine/shared_work.h"

namespace twinfold {

bool SharedWork::Offer(Job& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One offered job at a time, and only to a thread already waiting; otherwise the caller keeps
    // it.
    if (waiting_ == 0 || offered_ != nullptr || stopping_) return false;
    offered_ = &job;
    changed_.notify_all();
    return true;
}

void SharedWork::Run(Job& job, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    job.run();
    lock.lock();
    job.done = true;
    changed_.notify_all();
}

void SharedWork::Wait(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!job.done) {
        // A waiter may take back its own offered job if the other thread has not picked it up yet.
        if (offered_ != nullptr) {
            Job& taken = *offered_;
            offered_ = nullptr;
            Run(taken, lock);
            continue;
        }
        waiting_ += 1;
        changed_.wait(lock, [&] { return job.done || offered_ != nullptr; });
        waiting_ -= 1;
    }
}

void SharedWork::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        waiting_ += 1;
        changed_.wait(lock, [&] { return stopping_ || offered_ != nullptr; });
        waiting_ -= 1;
        // Stop ends the loop only once no job is left in the slot.
        if (offered_ == nullptr) return;  // stopping, and nothing left to take
        Job& taken = *offered_;
        offered_ = nullptr;
        Run(taken, lock);
    }
}

void SharedWork::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

}  // namespace twinfold
