// The directory-change monitor under load: the memory of many watched folders, and how soon a
// burst of new entries in one watched folder reaches the main thread's queue.
//
// usage: twinfold-monitor-bench [folders] [files] [burstFolders] [rounds] [bytesPerFile]
//                               [foldersForTheKernelShare]

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panes/file_system_monitor.h"

using namespace twinfold::panes;
using Clock = std::chrono::steady_clock;

namespace {

// The number after `key` on the line that starts with it, in kB.
long ReadField(const char* file, const std::string& key) {
    // Returns -1 when the file cannot be read or no line starts with the key; atol skips the
    // spaces after the key and stops at the unit, so a line of "Rss:   1234 kB" gives 1234.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// smaps_rollup walks the page tables; the RSS of /proc/self/status lags behind.
long RssKb() {
    return ReadField("/proc/self/smaps_rollup", "Rss:");
}
long SlabKb() {
    // SUnreclaim counts the whole system, so other activity on the machine shows in it too.
    return ReadField("/proc/meminfo", "SUnreclaim:");
}
size_t HeapBytes() {
    // With glibc, uordblks is the number of bytes the allocator has handed out and not yet taken
    // back.
    return mallinfo2().uordblks;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Counts changes as the monitor delivers them; the burst loop polls the atomic counters from the
// benchmark thread while changes arrive.
struct Counter : MonitorChangeHandler {
    std::atomic<long> added{0};
    std::atomic<long> rereads{0};
    std::atomic<long> all{0};
    Clock::time_point last;  // when the latest change reached the handler
    void OnFileChange(const std::string&, FileChangeType type) override {
        ++all;
        last = Clock::now();
        if (type == FileChangeType::Added) ++added;
        if (type == FileChangeType::Reread) ++rereads;
    }
};

// Stands in for the window's event loop: runs the queued calls on a thread of its own.
class MainThread {
  public:
    // thread_ is declared last, so the mutex, condition variable, deque and flags are all
    // constructed before Loop starts using them.
    MainThread() : thread_([this] { Loop(); }) {}
    // stop_ is set under the lock so Loop's wait predicate cannot miss it between its check and
    // its sleep.
    ~MainThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // The returned callable is what the monitor uses to hand work to the main thread; queued_
    // counts every call ever queued, which the burst reports as batches.
    MainThreadQueue Queue() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            ++queued_;
            cv_.notify_all();
        };
    }
    long queued() {
        std::lock_guard lock(mutex_);
        return queued_;
    }

  private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || !calls_.empty(); });
            // Stopping returns at once, so calls still queued at destruction are never run.
            if (stop_) return;
            auto call = std::move(calls_.front());
            calls_.pop_front();
            // The lock is released while the call runs, so the monitor can queue more meanwhile
            // and a call that queues another does not deadlock.
            lock.unlock();
            call();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> calls_;
    long queued_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

std::vector<std::string> MakeFolders(const std::string& root, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(root + "/d" + std::to_string(i));
        std::filesystem::create_directories(paths.back());
    }
    return paths;
}

// Takes a copy to sort; for an even count it returns the upper of the two middle values, and the
// vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Footprint {
    double heapBytes, rssKb, slabKb;
};

// Each call builds its own main thread and monitor, so a round starts with no watches; the deltas
// are taken before both are destroyed on return.
Footprint Watch(const std::vector<std::string>& paths) {
    MainThread mainThread;
    Counter counter;
    const size_t heap0 = HeapBytes();
    const long rss0 = RssKb();
    const long slab0 = SlabKb();
    auto monitor = CreateFileSystemMonitor(mainThread.Queue());
    for (const auto& path : paths) {
        // False here is the same argument Burst passes as its subtree flag, so these watches cover
        // only the folders themselves; a failed watch ends the whole run.
        if (!monitor->AddDirectory(path, false, &counter, kPaneNotifyFilter)) {
            std::fprintf(stderr, "cannot watch %s\n", path.c_str());
            std::exit(1);
        }
    }
    return {static_cast<double>(HeapBytes() - heap0), static_cast<double>(RssKb() - rss0),
            static_cast<double>(SlabKb() - slab0)};
}

void MemoryOfWatches(const std::string& root, int folders, int kernelFolders) {
    const auto paths = MakeFolders(root + "/watched", folders);
    // The first round maps fresh memory; later rounds reuse what it left, so RSS is its own.
    const Footprint first = Watch(paths);
    std::vector<double> heap{first.heapBytes};
    for (int round = 1; round < 5; ++round) heap.push_back(Watch(paths).heapBytes);
    // Heap per watch is the median over five rounds divided by the folder count.
    const double perWatch = Median(heap) / folders;
    // The kernel's share is too small to stand out of the system's slab counter at 1,000
    // watches: it is measured over many more and divided.
    const auto many = MakeFolders(root + "/many", kernelFolders);
    std::vector<double> slab;
    for (int round = 0; round < 3; ++round) slab.push_back(Watch(many).slabKb);
    // The slab median is in KiB, so it is turned into bytes before dividing; 2000 KiB over 20000
    // watches gives 102.4 bytes each.
    const double kernelPerWatch = Median(slab) * 1024 / kernelFolders;
    // For comparison: a monitor that keeps a 64 KiB read buffer for every watch.
    const double bufferPerWatch = 65536.0;
    std::printf("memory of %d watched folders\n", folders);
    std::printf("  %-46s %10.0f bytes (%.0f per folder)\n", "monitor heap in use (median of 5)",
                Median(heap), perWatch);
    std::printf("  %-46s %10.0f KiB\n", "process RSS delta (worker thread, heap, buffer)",
                first.rssKb);
    std::printf("  %-46s %10.0f KiB (%.0f per folder, over %d watches)\n",
                "kernel unreclaimable slab delta", kernelPerWatch * folders / 1024, kernelPerWatch,
                kernelFolders);
    std::printf("  %-46s %10.0f KiB; ratio %.3f\n",
                "a 64 KiB read buffer per watch, for comparison", bufferPerWatch * folders / 1024,
                perWatch / bufferPerWatch);
}

// Times a burst of new files and folders in one freshly watched folder per round, optionally
// watched with its subtree.
void Burst(const std::string& root, int files, int burstFolders, int rounds, int bytes,
           bool subtree) {
    std::vector<double> created, lag, handled, batches, changes;
    long rereads = 0;
    const std::string content(static_cast<size_t>(bytes), 'x');
    for (int round = 0; round < rounds; ++round) {
        const std::string folder = root + "/burst" + std::to_string(round);
        std::filesystem::create_directories(folder);
        MainThread mainThread;
        Counter counter;
        auto monitor = CreateFileSystemMonitor(mainThread.Queue());
        monitor->AddDirectory(folder, subtree, &counter, kPaneNotifyFilter);
        // One Added change is expected for each file and each folder.
        const long expected = files + burstFolders;
        // With 10000 files and 1000 folders a folder follows every 10th file; with no folders,
        // every is files + 1, which the file loop never reaches.
        const int every = burstFolders > 0 ? std::max(1, files / burstFolders) : files + 1;

        const auto start = Clock::now();
        int madeFolders = 0;
        for (int i = 0; i < files; ++i) {
            const std::string file = folder + "/f" + std::to_string(i);
            const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0 || (bytes > 0 && write(fd, content.data(), content.size()) < 0)) {
                std::perror(file.c_str());
                std::exit(1);
            }
            close(fd);
            if ((i + 1) % every == 0 && madeFolders < burstFolders) {
                mkdir((folder + "/d" + std::to_string(madeFolders++)).c_str(), 0755);
            }
        }
        // Makes the folders the loop did not reach, as when files is smaller than burstFolders: 2
        // files and 3 folders give every = 1, two folders in the loop and one here.
        while (madeFolders < burstFolders) {
            mkdir((folder + "/d" + std::to_string(madeFolders++)).c_str(), 0755);
        }
        const auto done = Clock::now();
        const auto deadline = done + std::chrono::seconds(20);
        // Stops waiting once every Added change is in, once any Reread arrives, or after 20
        // seconds.
        while (counter.added < expected && counter.rereads == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (counter.added < expected && counter.rereads == 0) {
            std::fprintf(stderr, "only %ld of %ld changes arrived\n", counter.added.load(),
                         expected);
        }
        rereads += counter.rereads;
        created.push_back(Ms(done - start));
        // Lag is measured from the moment the last entry was made to the moment the last change
        // reached the handler.
        lag.push_back(Ms(counter.last - done));
        handled.push_back(Ms(counter.last - start));
        batches.push_back(static_cast<double>(mainThread.queued()));
        changes.push_back(static_cast<double>(counter.all));
        // The monitor is destroyed before the folder is removed, so its deletion is not delivered
        // to the counter.
        monitor.reset();
        std::filesystem::remove_all(folder);
    }
    std::printf(
        "burst of %d files (%d bytes each) + %d folders in one watched folder%s "
        "(median of %d)\n",
        files, bytes, burstFolders, subtree ? " with its subtree" : "", rounds);
    std::printf("  %-44s %10.1f ms\n", "creating the entries", Median(created));
    std::printf("  %-44s %10.1f ms\n", "start until the last change was handled", Median(handled));
    std::printf("  %-44s %10.2f ms\n", "last entry made until its change was handled", Median(lag));
    // Changes per batch is the median change count divided by the median number of queued calls.
    std::printf("  %-44s %10.0f (%.0f changes each)\n", "calls queued to the main thread",
                Median(batches), Median(changes) / Median(batches));
    std::printf("  %-44s %10ld\n", "lost batches (Reread) in all rounds", rereads);
}

}  // namespace

int main(int argc, char** argv) {
    const int folders = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int burstFolders = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    const int bytes = argc > 5 ? std::atoi(argv[5]) : 0;
    const int kernelFolders = argc > 6 ? std::atoi(argv[6]) : 20000;
    char pattern[] = "/tmp/twinfold-monitor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    // Memory is measured first, then the same burst with the folder alone and with its subtree
    // watched.
    MemoryOfWatches(root, folders, kernelFolders);
    Burst(root, files, burstFolders, rounds, bytes, false);
    Burst(root, files, burstFolders, rounds, bytes, true);
    std::filesystem::remove_all(root);
    return 0;
}
