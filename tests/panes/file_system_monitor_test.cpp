/*
 * Tests the monitor that watches folders and files through an inotify queue and reports each
 * change to its registered handlers on the main thread. FakeMainThread stands in for that thread:
 * the monitor posts calls into it from another thread, and the test runs them itself, so handlers
 * run only inside RunPending or RunUntil. Recorder keeps what each handler heard. TestQueue wraps
 * the real queue so a test can refuse or hide chosen paths and feed in raw records. The tests
 * cover event order, moves, lost folders, counted registrations, handlers that call back into the
 * monitor, filters, subtree watches, overflow and the monitor's lifetime.
 */
#include "panes/file_system_monitor.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "panes/file_system_monitor_setup.h"
#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using T = FileChangeType;
using Seen = std::vector<std::pair<std::string, T>>;

// The main thread's queue: calls wait until the test runs them, on the test's thread.
class FakeMainThread {
  public:
    // Each posted call is stored under the lock and wakes any waiter. It runs only when the test
    // asks, so the test chooses when handlers run.
    MainThreadQueue Queue() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            arrived_.notify_all();
        };
    }

    // The whole batch is taken under the lock and run after it is released. A call may then post
    // new calls, or a handler may call back into the monitor, without a deadlock on this mutex.
    // Calls posted during the batch wait for the next round.
    void RunPending() {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& call : calls) call();
    }

    // Runs the calls as they come until `done` holds or a few seconds pass.
    bool RunUntil(const std::function<bool()>& done) {
        // There is one deadline for the whole loop, not one per wait, so a steady stream of
        // unrelated calls cannot keep the test going past five seconds.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            RunPending();
            if (done()) return true;
            std::unique_lock lock(mutex_);
            // On timeout, one last round runs so that calls posted just before the deadline still
            // count, and done decides the answer.
            if (!arrived_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) {
                // RunPending takes this same mutex, so the lock must be released first.
                lock.unlock();
                RunPending();
                return done();
            }
        }
    }

    // Waits up to five seconds for a call to be posted but does not run it. A test can then act
    // while a change is already on its way to the main thread.
    bool WaitForCall() {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 5s, [this] { return !calls_.empty(); });
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

// Keeps every change a handler hears, in order. `then` lets a test act from inside the handler
// call, such as removing its own registration or ending the monitor.
struct Recorder : MonitorChangeHandler {
    Seen seen;
    std::function<void(const std::string&, T)> then;
    void OnFileChange(const std::string& path, T type) override {
        seen.emplace_back(path, type);
        if (then) then(path, type);
    }
    bool Saw(const std::string& path, T type) const {
        return std::find(seen.begin(), seen.end(), std::make_pair(path, type)) != seen.end();
    }
    size_t Count(const std::string& path, T type) const {
        return std::count(seen.begin(), seen.end(), std::make_pair(path, type));
    }
    // Drops one type so a test can compare the order of everything else exactly. Modified changes
    // are only checked for being there.
    Seen Without(T type) const {
        Seen rest;
        for (const auto& s : seen) {
            if (s.second != type) rest.push_back(s);
        }
        return rest;
    }
};

// The system's queue with chosen folders refused or hidden, and changes that can be fed in.
class TestQueue : public platform::ChangeQueue {
  public:
    // Owns the real queue; every call not changed below passes straight through to it.
    explicit TestQueue(std::unique_ptr<platform::ChangeQueue> real) : real_(std::move(real)) {}

    // AddWatch fails with ENOSPC, as at the system's watch limit.
    void Refuse(const std::string& path) {
        std::lock_guard lock(mutex_);
        refused_.insert(path);
    }
    // IsFolder says no, as for a folder gone without a notice.
    void Hide(const std::string& path) {
        std::lock_guard lock(mutex_);
        hidden_.insert(path);
    }

    // Only a header is appended, so a fed record must have length 0 and no name. Wake makes a
    // blocked Wait return so the fed bytes get read.
    void Feed(const platform::inotify::EventHeader& record) {
        {
            std::lock_guard lock(mutex_);
            fed_.append(reinterpret_cast<const char*>(&record), sizeof record);
        }
        real_->Wake();
    }

    int AddWatch(const std::string& path, uint32_t mask, platform::Status& error) override {
        // The initializer scopes the lock to the check, so the real AddWatch runs without it.
        if (std::lock_guard lock(mutex_); refused_.count(path)) {
            error = platform::Status::Fail(ENOSPC);
            return -1;
        }
        return real_->AddWatch(path, mask, error);
    }
    void RemoveWatch(int wd) override { real_->RemoveWatch(wd); }
    // The real wait comes first; Feed's Wake ends it early. Pending fed bytes then count as Ready
    // even when the real queue had nothing.
    platform::QueueWait Wait(int timeoutMs) override {
        const auto waited = real_->Wait(timeoutMs);
        std::lock_guard lock(mutex_);
        return fed_.empty() ? waited : platform::QueueWait::Ready;
    }
    // Fed bytes take the place of the real read for this call. They are handed over all at once
    // and emptied through std::exchange, and their count is returned as a read would return it.
    long Read(std::vector<char>& buffer) override {
        std::lock_guard lock(mutex_);
        if (fed_.empty()) return real_->Read(buffer);
        std::copy(fed_.begin(), fed_.end(), buffer.begin());
        return static_cast<long>(std::exchange(fed_, {}).size());
    }
    void Wake() override { real_->Wake(); }
    bool IsFolder(const std::string& path) override {
        if (std::lock_guard lock(mutex_); hidden_.count(path)) return false;
        return real_->IsFolder(path);
    }
    std::vector<std::string> Subfolders(const std::string& path) override {
        return real_->Subfolders(path);
    }
    std::string WorkingFolder() override { return real_->WorkingFolder(); }

  private:
    std::unique_ptr<platform::ChangeQueue> real_;
    std::mutex mutex_;
    std::string fed_;
    std::set<std::string> refused_;
    std::set<std::string> hidden_;
};

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
// return void.
std::unique_ptr<TestQueue> MakeTestQueue() {
    platform::Status error;
    auto real = platform::OpenChangeQueue(error);
    EXPECT_NE(real, nullptr) << error.Message();
    return std::make_unique<TestQueue>(std::move(real));
}

// An ASSERT failure here returns only from this helper; the test marks the failure and continues.
void Rename(const std::string& from, const std::string& to) {
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from;
}

// mainThread is declared before monitor because monitor's queue callback points at it, so it must
// be built first and destroyed last.
struct MonitorTest : ::testing::Test {
    TempDir dir;
    FakeMainThread mainThread;
    std::unique_ptr<IFileSystemMonitor> monitor = CreateFileSystemMonitor(mainThread.Queue());
    Recorder handler;

    // Runs main-thread calls until `who` has heard this change or five seconds pass.
    bool RunUntilSeen(const Recorder& who, const std::string& path, T type) {
        return mainThread.RunUntil([&] { return who.Saw(path, type); });
    }
};

TEST_F(MonitorTest, ReportsCreationChangeRenameAndDeletionInOrder) {
    const std::string watched = dir.MakeFolder("w");
    // The monitor runs only once it holds a registration.
    EXPECT_FALSE(monitor->IsRunning());
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    EXPECT_TRUE(monitor->IsRunning());

    dir.WriteFile("w/a.txt", "one");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/a.txt", T::Added));
    dir.WriteFile("w/a.txt", "longer");
    Rename(watched + "/a.txt", watched + "/b.txt");
    dir.MakeFolder("w/sub");
    dir.WriteFile("w/\xff\xfe", "");  // a name that is no UTF-8 passes byte for byte
    ASSERT_EQ(::unlink((watched + "/b.txt").c_str()), 0);
    // The removal is the last change made, so once it is heard every earlier change has been
    // delivered too.
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/b.txt", T::Removed));

    EXPECT_TRUE(handler.Saw(watched + "/a.txt", T::Modified));
    // A rename within the watched folder arrives as one paired RenamedOld and RenamedNew. The new
    // folder "sub" is reported like any other entry.
    EXPECT_EQ(handler.Without(T::Modified), (Seen{{watched + "/a.txt", T::Added},
                                                  {watched + "/a.txt", T::RenamedOld},
                                                  {watched + "/b.txt", T::RenamedNew},
                                                  {watched + "/sub", T::Added},
                                                  {watched + "/\xff\xfe", T::Added},
                                                  {watched + "/b.txt", T::Removed}}));
}

// "leaves" goes to an unwatched folder and becomes a removal. "arrives" comes from one and becomes
// an addition. "crosses" moves between two watched folders and becomes a removal in one and an
// addition in the other, never a rename.
TEST_F(MonitorTest, MovesOutAndInAreRemovalsAndAdditions) {
    const std::string watched = dir.MakeFolder("w");
    const std::string other = dir.MakeFolder("w2");
    const std::string outside = dir.MakeFolder("outside");
    Recorder otherHandler;
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(other, false, &otherHandler, kPaneNotifyFilter));
    dir.WriteFile("w/leaves", "x");
    dir.WriteFile("outside/arrives", "x");
    dir.WriteFile("w/crosses", "x");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/crosses", T::Added));

    Rename(watched + "/leaves", outside + "/leaves");
    Rename(outside + "/arrives", watched + "/arrives");
    Rename(watched + "/crosses", other + "/crosses");
    // The addition in the other folder is the last change made, so the test waits on it.
    ASSERT_TRUE(RunUntilSeen(otherHandler, other + "/crosses", T::Added));
    EXPECT_EQ(handler.Without(T::Modified), (Seen{{watched + "/leaves", T::Added},
                                                  {watched + "/crosses", T::Added},
                                                  {watched + "/leaves", T::Removed},
                                                  {watched + "/arrives", T::Added},
                                                  {watched + "/crosses", T::Removed}}));
    EXPECT_EQ(otherHandler.seen, (Seen{{other + "/crosses", T::Added}}));
}

TEST_F(MonitorTest, WatchedFolderDeletedOrMovedAwayIsReportedOnceAndDropped) {
    const std::string away = dir.MakeFolder("away");
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> losses = {
        {"deleted", [](const std::string& folder) { TempDir::RemoveTree(folder); }},
        {"moved away", [&](const std::string& folder) { Rename(folder, away + "/moved"); }},
    };
    // The folder and file are made again each round, since the previous round deleted or moved
    // them.
    for (const auto& [what, lose] : losses) {
        SCOPED_TRACE(what);
        const std::string watched = dir.MakeFolder("w");
        const std::string file = dir.WriteFile("w/f", "x");
        Recorder folderHandler, fileHandler;
        ASSERT_TRUE(monitor->AddDirectory(watched, false, &folderHandler, kPaneNotifyFilter));
        ASSERT_TRUE(monitor->AddFile(file, &fileHandler, kPaneNotifyFilter));
        lose(watched);
        ASSERT_TRUE(RunUntilSeen(folderHandler, watched, T::Removed));
        // Deleting takes the file first, which its handlers hear of as well.
        EXPECT_EQ(folderHandler.seen.back(), std::make_pair(watched, T::Removed));
        // Deletion yields both a self-delete and a watch-dropped record, yet the handler is told
        // only once.
        EXPECT_EQ(folderHandler.Count(watched, T::Removed), 1u);
        EXPECT_EQ(fileHandler.Without(T::Removed), Seen{});
        EXPECT_TRUE(fileHandler.Saw(file, T::Removed));
        // The lost folder's registrations are already gone, so removing them again reports false.
        EXPECT_FALSE(monitor->RemoveDirectory(watched, &folderHandler));
        EXPECT_FALSE(monitor->RemoveFile(file, &fileHandler));
        // The monitor keeps running after these registrations are dropped.
        EXPECT_TRUE(monitor->IsRunning());
    }
}

// With an idle time-out of 20 ms, a quiet queue leads the monitor to check whether its folders
// still exist through IsFolder. Hide makes that check say no.
TEST(MonitorSweep, FolderGoneWithoutANoticeIsFoundAtTheIdleTimeOut) {
    TempDir dir;
    FakeMainThread mainThread;
    auto queue = MakeTestQueue();
    TestQueue& test = *queue;
    auto monitor = CreateFileSystemMonitor(mainThread.Queue(), std::move(queue),
                                           MonitorTiming{.idleTimeoutMs = 20});
    Recorder handler;
    const std::string watched = dir.MakeFolder("w");
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    test.Hide(watched);  // as if on a volume that went away unannounced
    ASSERT_TRUE(mainThread.RunUntil([&] { return handler.Saw(watched, T::Removed); }));
    EXPECT_FALSE(monitor->RemoveDirectory(watched, &handler));
}

// The same handler registered twice, once with a trailing slash, counts as two registrations and
// hears each change twice.
TEST_F(MonitorTest, EachRegistrationCountsAndARemovedOneIsNeverCalled) {
    const std::string watched = dir.MakeFolder("w");
    Recorder marker;
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(watched + "/", false, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &marker, kPaneNotifyFilter));

    dir.WriteFile("w/1", "");
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/1", T::Added));
    EXPECT_EQ(handler.Count(watched + "/1", T::Added), 2u);

    // Removing one of the two registrations leaves one, so the next change is heard once.
    EXPECT_TRUE(monitor->RemoveDirectory(watched, &handler));
    dir.WriteFile("w/2", "");
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/2", T::Added));
    EXPECT_EQ(handler.Count(watched + "/2", T::Added), 1u);

    // A change already on its way to the main thread is not handed to a registration that
    // went meanwhile.
    EXPECT_TRUE(monitor->RemoveDirectory(watched, &handler));
    // No registration of this handler is left, so another removal reports false.
    EXPECT_FALSE(monitor->RemoveDirectory(watched, &handler));
    dir.WriteFile("w/3", "");
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/3", T::Added));
    EXPECT_FALSE(handler.Saw(watched + "/3", T::Added));

    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    dir.WriteFile("w/4", "");
    // The change to "w/4" is now queued for the main thread; the registration is removed before
    // that call runs, and the call must skip it.
    ASSERT_TRUE(mainThread.WaitForCall());
    EXPECT_TRUE(monitor->RemoveDirectory(watched, &handler));
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/4", T::Added));
    EXPECT_FALSE(handler.Saw(watched + "/4", T::Added));
}

TEST_F(MonitorTest, HandlerMayCallBackIntoTheMonitor) {
    const std::string watched = dir.MakeFolder("w");
    Recorder marker;
    // Removes itself at its first change: the rest of the batch passes it by.
    handler.then = [&](const std::string&, T) {
        EXPECT_TRUE(monitor->RemoveDirectory(watched, &handler));
    };
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &marker, kPaneNotifyFilter));
    dir.WriteFile("w/a", "");
    dir.WriteFile("w/b", "");
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/b", T::Added));
    EXPECT_EQ(handler.seen.size(), 1u);
}

TEST_F(MonitorTest, HandlerMayEndItsWatchWhileBeingToldItWentAway) {
    const std::string watched = dir.MakeFolder("w");
    std::string heard;
    handler.then = [&](const std::string& path, T type) {
        // Only the removal of the watched folder itself is handled here.
        if (type != T::Removed) return;
        EXPECT_TRUE(monitor->RemoveDirectory(path, &handler));
        heard = path;  // the path outlives the watch it came from
    };
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    TempDir::RemoveTree(watched);
    ASSERT_TRUE(mainThread.RunUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, watched);
}

// The file's registration hears changes to that file only. Renaming the file away gives it
// RenamedOld under its own path; the new name reaches only the folder's registration.
TEST_F(MonitorTest, FileRegistrationSeesOnlyItsFile) {
    const std::string watched = dir.MakeFolder("w");
    const std::string file = dir.WriteFile("w/f.txt", "x");
    Recorder marker;
    ASSERT_TRUE(monitor->AddFile(file, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &marker, kPaneNotifyFilter));
    dir.WriteFile("w/other", "x");
    dir.WriteFile("w/f.txt", "changed");
    Rename(file, watched + "/g.txt");
    ASSERT_TRUE(RunUntilSeen(marker, watched + "/g.txt", T::RenamedNew));
    EXPECT_EQ(handler.Without(T::Modified), (Seen{{file, T::RenamedOld}}));
    EXPECT_TRUE(handler.Saw(file, T::Modified));

    EXPECT_TRUE(monitor->RemoveFile(file, &handler));
    EXPECT_FALSE(monitor->RemoveFile(file, &handler));
    // The marker was registered for the folder, not the file, so removing it as a file
    // registration reports false.
    EXPECT_FALSE(monitor->RemoveFile(file, &marker));
}

TEST_F(MonitorTest, AnswersOnlyWhatTheFilterAsksFor) {
    const std::string watched = dir.MakeFolder("w");
    // With only the name filter, a new file and a rename are reported. The new folder and the
    // write are not.
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kNotifyFileName));
    dir.MakeFolder("w/sub");
    dir.WriteFile("w/file", "x");
    dir.WriteFile("w/file", "more");
    Rename(watched + "/file", watched + "/last");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/last", T::RenamedNew));
    EXPECT_EQ(handler.seen, (Seen{{watched + "/file", T::Added},
                                  {watched + "/file", T::RenamedOld},
                                  {watched + "/last", T::RenamedNew}}));

    // A last-write time set by hand is a change of the last write, not only of attributes.
    const std::string timed = dir.WriteFile("t/old", "x");
    Recorder times;
    ASSERT_TRUE(monitor->AddDirectory(dir.Path("t"), false, &times, kNotifyLastWrite));
    TempDir::SetMtime(timed, 1000000000);
    ASSERT_TRUE(RunUntilSeen(times, timed, T::Modified));
}

// The subtree registration follows folders created or renamed after it was added. The flat
// registration on the same folder hears only direct entries.
TEST_F(MonitorTest, SubtreeWatchSeesDeepChangesAndFollowsNewAndRenamedFolders) {
    const std::string watched = dir.MakeFolder("w");
    dir.MakeFolder("w/a/b");
    Recorder flat;
    ASSERT_TRUE(monitor->AddDirectory(watched, true, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &flat, kPaneNotifyFilter));

    dir.WriteFile("w/a/b/deep", "x");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/a/b/deep", T::Added));

    dir.MakeFolder("w/new");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/new", T::Added));
    dir.WriteFile("w/new/inside", "x");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/new/inside", T::Added));

    Rename(watched + "/a", watched + "/c");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/c", T::RenamedNew));
    dir.WriteFile("w/c/b/after", "x");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/c/b/after", T::Added));

    // The flat registration heard only of its direct entries.
    EXPECT_EQ(flat.Without(T::Modified), (Seen{{watched + "/new", T::Added},
                                               {watched + "/a", T::RenamedOld},
                                               {watched + "/c", T::RenamedNew}}));

    // Without a subtree registration left, deep changes reach no one.
    EXPECT_TRUE(monitor->RemoveDirectory(watched, &handler));
    ASSERT_TRUE(monitor->AddDirectory(watched, false, &handler, kPaneNotifyFilter));
    dir.WriteFile("w/c/b/unheard", "x");
    dir.WriteFile("w/heard", "x");
    ASSERT_TRUE(RunUntilSeen(handler, watched + "/heard", T::Added));
    EXPECT_FALSE(handler.Saw(watched + "/c/b/unheard", T::Added));
}

// `queue` binds to the TestQueue before `owned` is moved into the monitor. Declaration order makes
// it so. The reference stays valid because the monitor now owns the queue.
struct QueueDoubleTest : ::testing::Test {
    TempDir dir;
    FakeMainThread mainThread;
    std::unique_ptr<TestQueue> owned = MakeTestQueue();
    TestQueue& queue = *owned;
    std::unique_ptr<IFileSystemMonitor> monitor =
        CreateFileSystemMonitor(mainThread.Queue(), std::move(owned));
    Recorder handler;
};

// An overflow asks each registration to reread once. A subtree registration gets only its root
// folder. A file registration gets the folder that holds the file.
TEST_F(QueueDoubleTest, OverflowAsksEveryHandlerToReadItsFolderAgain) {
    const std::string one = dir.MakeFolder("one");
    const std::string two = dir.MakeFolder("two");
    const std::string file = dir.WriteFile("two/f", "x");
    Recorder second, fileHandler;
    ASSERT_TRUE(monitor->AddDirectory(one, true, &handler, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddDirectory(two, false, &second, kPaneNotifyFilter));
    ASSERT_TRUE(monitor->AddFile(file, &fileHandler, kPaneNotifyFilter));
    // A queue overflow comes with wd -1, no cookie and no name.
    queue.Feed({-1, platform::inotify::kQueueOverflow, 0, 0});
    ASSERT_TRUE(mainThread.RunUntil([&] { return !fileHandler.seen.empty(); }));
    EXPECT_EQ(handler.seen, (Seen{{one, T::Reread}}));
    EXPECT_EQ(second.seen, (Seen{{two, T::Reread}}));
    EXPECT_EQ(fileHandler.seen, (Seen{{two, T::Reread}}));
}

// A refused folder, a file inside it, a missing folder and a null handler each fail to register.
// Since nothing was registered, the monitor never starts.
TEST_F(QueueDoubleTest, RefusedWatchesGiveFalseOrAreSkippedBelow) {
    const std::string full = dir.MakeFolder("full");
    queue.Refuse(full);
    EXPECT_FALSE(monitor->AddDirectory(full, false, &handler, kPaneNotifyFilter));
    EXPECT_FALSE(monitor->AddFile(full + "/f", &handler, kPaneNotifyFilter));
    EXPECT_FALSE(monitor->AddDirectory(dir.Path("missing"), false, &handler, kPaneNotifyFilter));
    EXPECT_FALSE(monitor->AddDirectory(dir.path(), false, nullptr, kPaneNotifyFilter));
    EXPECT_FALSE(monitor->IsRunning());
    EXPECT_FALSE(monitor->RemoveDirectory(full, &handler));

    // In a subtree the folder the system refuses is left out; the others are watched.
    const std::string tree = dir.MakeFolder("tree");
    dir.MakeFolder("tree/refused");
    dir.MakeFolder("tree/fine");
    // Only the subfolder is refused, so adding the subtree still succeeds and the refused folder
    // goes unwatched.
    queue.Refuse(tree + "/refused");
    ASSERT_TRUE(monitor->AddDirectory(tree, true, &handler, kPaneNotifyFilter));
    dir.WriteFile("tree/refused/unheard", "x");
    dir.WriteFile("tree/fine/heard", "x");
    ASSERT_TRUE(mainThread.RunUntil([&] { return handler.Saw(tree + "/fine/heard", T::Added); }));
    EXPECT_FALSE(handler.Saw(tree + "/refused/unheard", T::Added));
}

// A change is already queued when the monitor is destroyed. Running that stale call later must not
// reach the handler.
TEST(MonitorLifetime, CallsQueuedBeforeTheMonitorWentDoNothing) {
    TempDir dir;
    FakeMainThread mainThread;
    Recorder handler;
    auto monitor = CreateFileSystemMonitor(mainThread.Queue());
    ASSERT_TRUE(monitor->AddDirectory(dir.path(), false, &handler, kPaneNotifyFilter));
    dir.WriteFile("f", "x");
    ASSERT_TRUE(mainThread.WaitForCall());
    monitor.reset();
    mainThread.RunPending();
    EXPECT_TRUE(handler.seen.empty());
}

// The handler destroys the monitor during its first call. Any call left for "b" or "c" then does
// nothing, so exactly one change is heard.
TEST(MonitorLifetime, HandlerMayEndTheMonitor) {
    TempDir dir;
    FakeMainThread mainThread;
    Recorder handler;
    auto monitor = CreateFileSystemMonitor(mainThread.Queue());
    handler.then = [&](const std::string&, T) { monitor.reset(); };
    ASSERT_TRUE(monitor->AddDirectory(dir.path(), false, &handler, kPaneNotifyFilter));
    dir.WriteFile("a", "x");
    dir.WriteFile("b", "x");
    // Waits until the handler has reset the monitor.
    ASSERT_TRUE(mainThread.RunUntil([&] { return monitor == nullptr; }));
    dir.WriteFile("c", "x");
    // Runs whatever is still queued after the monitor is gone; the count stays at one.
    mainThread.RunPending();
    EXPECT_EQ(handler.seen.size(), 1u);
}

}  // namespace
}  // namespace twinfold::panes
