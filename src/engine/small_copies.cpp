/*
 * Queues small-file copies for a pool of worker threads that copy them outside the lock and move
 * each result into finished_. The caller alone runs the Finished callback, when it adds copies or
 * calls TakeFinished. busy_ counts copies in flight, so a full wait knows when queue and workers
 * are both empty.
 */
#include "engine/small_copies.h"

#include <system_error>

namespace twinfold {

namespace {

// Enough to keep every thread fed while the caller takes back finished copies.
constexpr size_t kMostWaiting = 16;

platform::Status CopyNow(platform::FileSystem& fs, const SmallCopy& copy) {
    return copy.folder != nullptr ? fs.CopyFileInto(copy.source, *copy.folder, copy.name, true)
                                  : fs.CopyFile(copy.source, copy.target, copy.within, true);
}

}  // namespace

SmallCopies::SmallCopies(platform::FileSystem& fs, int threads) : fs_(fs) {
    for (int i = 0; i < threads; ++i) {
        try {
            // When creating a thread fails, the pool keeps the threads already made; with none,
            // Add copies on the caller's thread.
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or the caller's own
        }
    }
}

SmallCopies::~SmallCopies() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void SmallCopies::Add(SmallCopy copy, const Finished& finished) {
    if (threads_.empty()) {
        copy.status = CopyNow(fs_, copy);
        finished(copy);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // The caller blocks while 16 copies are queued, until a worker finishes one.
        progress_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
        waiting_.push_back(std::move(copy));
    }
    wake_.notify_one();
    // Results are collected after each add, so callbacks keep pace with the workers.
    TakeFinished(finished, false);
}

void SmallCopies::TakeFinished(const Finished& finished, bool all) {
    std::vector<SmallCopy> done;
    {
        std::unique_lock lock(mutex_);
        if (all) progress_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
        // The results are swapped out under the lock, and callbacks run without it.
        done.swap(finished_);
    }
    for (const SmallCopy& copy : done) finished(copy);
}

void SmallCopies::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // After stopping, workers still drain the queue, so every queued copy is made before the
        // destructor's join returns.
        if (waiting_.empty()) return;  // stopping, and nothing left to do
        SmallCopy copy = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ += 1;
        lock.unlock();
        copy.status = CopyNow(fs_, copy);
        lock.lock();
        busy_ -= 1;
        finished_.push_back(std::move(copy));
        progress_.notify_all();
    }
}

}  // namespace twinfold
