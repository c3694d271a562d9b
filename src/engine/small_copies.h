#pragma once
// Copies of small files overlapping on a few threads. Creating a file costs the file system
// more waiting than copying its bytes, so a few at once end sooner than one after another.
// The caller keeps every effect on the run (counts, progress, failure reports) on its own
// thread: it hands in copies and takes back the finished ones.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace twinfold {

struct SmallCopy {
    std::string source;
    const platform::FolderHandle* folder = nullptr;  // when open: `name` in it
    std::string name;
    std::string target;  // otherwise the path, confined to `within`
    std::string within;
    int64_t size = 0;
    platform::Status status;  // once finished
};

class SmallCopies {
  public:
    using Finished = std::function<void(const SmallCopy&)>;

    SmallCopies(platform::FileSystem& fs, int threads);
    // Lets the copies under way finish; finished ones not taken back are dropped.
    ~SmallCopies();
    SmallCopies(const SmallCopies&) = delete;
    SmallCopies& operator=(const SmallCopies&) = delete;

    // Queues the copy (copies it at once when no thread could be had), waiting while many
    // are queued; finished copies are handed to `finished` meanwhile.
    void Add(SmallCopy copy, const Finished& finished);
    // Hands finished copies to `finished`; with `all`, first waits for every copy queued.
    void TakeFinished(const Finished& finished, bool all);

  private:
    void Work();

    platform::FileSystem& fs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable progress_;
    std::deque<SmallCopy> waiting_;
    std::vector<SmallCopy> finished_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace twinfold
