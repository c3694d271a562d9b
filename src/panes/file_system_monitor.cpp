// The directory-change monitor on the kernel's change queue. One worker thread reads the
// queue, decodes the records and hands each batch of changes to the main thread; the watch list
// is guarded by one re-entrant lock, taken again on the main thread while handlers run, so a
// handler may call back into the monitor.

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/paths.h"
#include "panes/change_decoder.h"
#include "panes/file_system_monitor.h"
#include "panes/file_system_monitor_setup.h"
#include "platform/path_walk.h"

namespace twinfold::panes {

namespace {

namespace in = platform::inotify;

constexpr size_t kReadBufferSize = 65536;
// Changes handed to the main thread in one call at most.
constexpr size_t kMostChangesPerCall = 512;

// The queue's bits a watch needs for the change kinds it asks for.
uint32_t MaskForFilter(uint8_t filter, bool subtree) {
    uint32_t mask = in::kDeleteSelf | in::kMoveSelf;
    if (filter & (kNotifyFileName | kNotifyDirName)) {
        mask |= in::kCreate | in::kDelete | in::kMovedFrom | in::kMovedTo;
    }
    if (filter & kNotifyCreation) mask |= in::kCreate;
    if (filter & (kNotifySize | kNotifyLastWrite)) mask |= in::kModify;
    // A last-write time set by hand (touch, a copy keeping its time) comes as an attribute
    // change here.
    if (filter & (kNotifyAttributes | kNotifySecurity | kNotifyLastWrite)) mask |= in::kAttrib;
    if (filter & kNotifyLastAccess) mask |= in::kAccess;
    // Folders coming and going below must be seen to keep their watches.
    if (subtree) mask |= in::kCreate | in::kDelete | in::kMovedFrom | in::kMovedTo;
    return mask;
}

// Whether a watch asked for this change; the kernel's watch may carry more bits than one
// registration wants, as folders are shared.
bool Wanted(uint8_t filter, const DecodedChange& change) {
    const uint8_t names = change.isFolder ? kNotifyDirName : kNotifyFileName;
    switch (change.cause) {
        case in::kCreate:
            return (filter & (names | kNotifyCreation)) != 0;
        case in::kMovedFrom:
        case in::kMovedTo:
        case in::kDelete:
            return (filter & names) != 0;
        default:
            break;
    }
    uint8_t wanted = 0;
    if (change.cause & in::kModify) wanted |= kNotifySize | kNotifyLastWrite;
    if (change.cause & in::kAttrib)
        wanted |= kNotifyAttributes | kNotifySecurity | kNotifyLastWrite;
    if (change.cause & in::kAccess) wanted |= kNotifyLastAccess;
    return (filter & wanted) != 0;
}

// Absolute, "." and ".." taken out by the letters (no link is resolved), no trailing "/".
std::string NormalizePath(const std::string& path, platform::ChangeQueue& queue) {
    const std::string absolute =
        !path.empty() && path[0] == '/' ? path : JoinPath(queue.WorkingFolder(), path);
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < absolute.size()) {
        size_t end = absolute.find('/', at);
        if (end == std::string::npos) end = absolute.size();
        const std::string_view part(absolute.data() + at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string normal;
    for (const std::string_view part : parts) {
        normal += '/';
        normal += part;
    }
    return normal.empty() ? "/" : normal;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

struct DirectoryRegistration {
    uint64_t id;
    MonitorChangeHandler* handler;
    bool watchSubtree;
};

struct FileRegistration {
    uint64_t id;
    MonitorChangeHandler* handler;
};

// One watched folder with everyone who asked for it.
struct Watch {
    uint64_t id = 0;
    std::string directory;
    uint8_t filter = 0;
    bool gone = false;  // vanished; the notice to its handlers is on the way
    std::vector<DirectoryRegistration> directoryHandlers;
    std::map<std::string, std::vector<FileRegistration>> fileHandlers;

    // Then every subfolder has a kernel watch of its own.
    bool WatchSubtree() const {
        return std::any_of(directoryHandlers.begin(), directoryHandlers.end(),
                           [](const DirectoryRegistration& r) { return r.watchSubtree; });
    }
    bool Empty() const { return directoryHandlers.empty() && fileHandlers.empty(); }
};

// Which watch a kernel watch serves, and where that folder lies for it.
struct WatchUse {
    uint64_t watchId;
    std::string path;
    bool root;  // the watched folder itself, not one below it
};

struct KernelWatch {
    uint32_t mask = 0;
    std::vector<WatchUse> uses;
};

enum class DeliveryKind { Change, Reread, FolderGone };

struct Delivery {
    DeliveryKind kind;
    uint64_t watchId;
    std::string path;
    FileChangeType type;
    bool deeper;  // below the watched folder: only for handlers of the subtree
};

class MonitorCore : public std::enable_shared_from_this<MonitorCore> {
  public:
    MonitorCore(MainThreadQueue toMainThread, std::unique_ptr<platform::ChangeQueue> queue,
                MonitorTiming timing)
        : toMainThread_(std::move(toMainThread)), queue_(std::move(queue)), timing_(timing) {}

    bool Add(const std::string& path, bool isFile, bool watchSubtree, MonitorChangeHandler* handler,
             uint8_t filter) {
        std::lock_guard lock(mutex_);
        if (handler == nullptr || path.empty()) return false;
        const std::string full = NormalizePath(path, *queue_);
        const std::string directory = isFile ? platform::ParentOf(full) : full;
        if (!queue_->IsFolder(directory)) return false;

        Watch* watch = FindLive(directory);
        const bool fresh = watch == nullptr;
        std::unique_ptr<Watch> made;
        if (fresh) {
            made = std::make_unique<Watch>();
            made->id = nextId_++;
            made->directory = directory;
            made->filter = filter;
            watch = made.get();
            if (!AddUse(*watch, directory, true, watchSubtree && !isFile)) return false;
        }
        const bool subtreeBefore = watch->WatchSubtree();
        if (isFile) {
            watch->fileHandlers[full].push_back(FileRegistration{nextId_++, handler});
        } else {
            watch->directoryHandlers.push_back(
                DirectoryRegistration{nextId_++, handler, watchSubtree});
        }
        if (fresh) {
            watches_.emplace(made->id, std::move(made));
        } else if ((watch->filter | filter) != watch->filter ||
                   watch->WatchSubtree() != subtreeBefore) {
            watch->filter |= filter;
            WidenMasks(*watch);
        }
        if (watch->WatchSubtree() && !subtreeBefore) WatchBelow(*watch, watch->directory);
        if (!worker_.joinable())
            worker_ = std::thread([self = shared_from_this()] { self->Run(); });
        return true;
    }

    bool RemoveDirectory(const std::string& path, MonitorChangeHandler* handler) {
        std::lock_guard lock(mutex_);
        if (path.empty()) return false;
        const std::string directory = NormalizePath(path, *queue_);
        for (auto& [id, watch] : watches_) {
            if (watch->directory != directory) continue;
            auto& list = watch->directoryHandlers;
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                if (it->handler != handler) continue;
                const bool subtreeBefore = watch->WatchSubtree();
                list.erase(std::next(it).base());
                if (watch->Empty()) {
                    Forget(*watch);
                } else if (subtreeBefore && !watch->WatchSubtree()) {
                    DropUses(watch->id, watch->directory, true);
                }
                return true;
            }
        }
        return false;
    }

    bool RemoveFile(const std::string& fileName, MonitorChangeHandler* handler) {
        std::lock_guard lock(mutex_);
        if (fileName.empty()) return false;
        const std::string full = NormalizePath(fileName, *queue_);
        const std::string directory = platform::ParentOf(full);
        for (auto& [id, watch] : watches_) {
            if (watch->directory != directory) continue;
            const auto key = watch->fileHandlers.find(full);
            if (key == watch->fileHandlers.end()) continue;
            auto& list = key->second;
            const auto it = std::find_if(list.begin(), list.end(), [&](const FileRegistration& r) {
                return r.handler == handler;
            });
            if (it == list.end()) continue;
            list.erase(it);
            if (list.empty()) watch->fileHandlers.erase(key);
            if (watch->Empty()) Forget(*watch);
            return true;
        }
        return false;
    }

    bool IsRunning() const {
        std::lock_guard lock(mutex_);
        return worker_.joinable() && !finished_;
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queue_->Wake();
        std::lock_guard lock(mutex_);
        if (worker_.joinable()) {
            // A handler that ends the monitor holds the lock the worker may be waiting for:
            // the worker then finishes on its own, keeping what it needs alive.
            if (delivering_ > 0) {
                worker_.detach();
            } else {
                mutex_.unlock();
                worker_.join();
                mutex_.lock();
            }
        }
        for (const auto& [wd, kernel] : kernelWatches_) queue_->RemoveWatch(wd);
        kernelWatches_.clear();
        watches_.clear();
        outbox_.clear();
    }

  private:
    Watch* FindLive(const std::string& directory) {
        for (auto& [id, watch] : watches_) {
            if (!watch->gone && watch->directory == directory) return watch.get();
        }
        return nullptr;
    }

    Watch* FindById(uint64_t id) {
        const auto found = watches_.find(id);
        return found == watches_.end() ? nullptr : found->second.get();
    }

    // Watches `path` for the watch; false when the system refuses.
    bool AddUse(Watch& watch, const std::string& path, bool root, bool subtree) {
        const uint32_t mask = MaskForFilter(watch.filter, subtree);
        platform::Status error;
        // Below the watched folder a link is never followed: a subtree cannot loop.
        const uint32_t flags = in::kMaskAdd | in::kOnlyDir | (root ? 0 : in::kDontFollow);
        const int wd = queue_->AddWatch(path, mask | flags, error);
        if (wd < 0) return false;
        KernelWatch& kernel = kernelWatches_[wd];
        kernel.mask |= mask;
        for (const WatchUse& use : kernel.uses) {
            if (use.watchId == watch.id && use.path == path) return true;
        }
        kernel.uses.push_back(WatchUse{watch.id, path, root});
        return true;
    }

    // Adds watches for every folder below `top`; those the system refuses are skipped.
    void WatchBelow(Watch& watch, const std::string& top) {
        std::vector<std::string> pending{top};
        while (!pending.empty()) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            for (const std::string& name : queue_->Subfolders(folder)) {
                std::string child = JoinPath(folder, name);
                if (AddUse(watch, child, false, true)) pending.push_back(std::move(child));
            }
        }
    }

    // The kernel watches of a watch take on its widened filter.
    void WidenMasks(Watch& watch) {
        const uint32_t mask = MaskForFilter(watch.filter, watch.WatchSubtree());
        for (auto& [wd, kernel] : kernelWatches_) {
            if ((kernel.mask | mask) == kernel.mask) continue;
            for (const WatchUse& use : kernel.uses) {
                if (use.watchId != watch.id) continue;
                platform::Status error;
                const uint32_t flags = in::kMaskAdd | (use.root ? 0 : in::kDontFollow);
                const int got = queue_->AddWatch(use.path, mask | flags, error);
                if (got == wd) {
                    kernel.mask |= mask;
                } else if (got >= 0 && !kernelWatches_.contains(got)) {
                    // The path names another folder by now: not one to watch unasked.
                    queue_->RemoveWatch(got);
                }
                break;
            }
        }
    }

    // Drops the watch's kernel watches at or below `path` (all of them with an empty path,
    // only those below its folder with `membersOnly`).
    void DropUses(uint64_t watchId, const std::string& path, bool membersOnly) {
        for (auto it = kernelWatches_.begin(); it != kernelWatches_.end();) {
            auto& uses = it->second.uses;
            std::erase_if(uses, [&](const WatchUse& use) {
                return use.watchId == watchId && !(membersOnly && use.root) &&
                       (path.empty() || IsAtOrBelow(use.path, path));
            });
            if (uses.empty()) {
                queue_->RemoveWatch(it->first);
                it = kernelWatches_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Member watches below a renamed folder follow it to its new name.
    void MoveUses(uint64_t watchId, const std::string& from, const std::string& to) {
        for (auto& [wd, kernel] : kernelWatches_) {
            for (WatchUse& use : kernel.uses) {
                if (use.watchId == watchId && !use.root && IsAtOrBelow(use.path, from)) {
                    use.path = to + use.path.substr(from.size());
                }
            }
        }
    }

    // The last registration of the watch went: its kernel watches go with it.
    void Forget(Watch& watch) {
        const uint64_t id = watch.id;
        DropUses(id, {}, false);
        watches_.erase(id);
    }

    void MarkGone(Watch& watch, std::vector<Delivery>& out) {
        if (watch.gone) return;
        watch.gone = true;
        DropUses(watch.id, {}, false);
        out.push_back(Delivery{DeliveryKind::FolderGone, watch.id, watch.directory,
                               FileChangeType::Removed, false});
    }

    // ---- worker thread ----

    void Run() {
        std::vector<char> buffer(kReadBufferSize);
        ChangeDecoder decoder;
        for (;;) {
            const bool holding = decoder.HasHeld();
            const platform::QueueWait waited =
                queue_->Wait(holding ? timing_.pairWaitMs : timing_.idleTimeoutMs);
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
            }
            if (waited == platform::QueueWait::Failed) break;
            if (waited == platform::QueueWait::Ready) {
                const long got = queue_->Read(buffer);
                if (got < 0) break;
                if (got == 0) continue;
                Dispatch(decoder.Decode(
                    ParseChangeBuffer(std::string_view(buffer.data(), static_cast<size_t>(got))),
                    false));
            } else if (waited == platform::QueueWait::TimedOut) {
                if (holding) {
                    Dispatch(decoder.Decode({}, true));
                } else {
                    Sweep();
                }
            }
        }
        std::lock_guard lock(mutex_);
        finished_ = true;
    }

    void Sweep() {
        std::lock_guard lock(mutex_);
        std::vector<Delivery> out;
        for (auto& [id, watch] : watches_) {
            if (!watch->gone && !queue_->IsFolder(watch->directory)) MarkGone(*watch, out);
        }
        Send(std::move(out));
    }

    void Dispatch(const std::vector<DecodedChange>& changes) {
        std::lock_guard lock(mutex_);
        std::vector<Delivery> out;
        // The old path of a renamed folder, per watch, until its new name comes.
        std::unordered_map<uint64_t, std::string> renamedFrom;
        for (const DecodedChange& change : changes) {
            if (change.type == FileChangeType::Reread) {
                Overflowed(out);
                continue;
            }
            const auto found = kernelWatches_.find(change.wd);
            if (found == kernelWatches_.end()) continue;
            // Only folder changes reshape the kernel watches; for the others no copy is needed.
            const bool reshapes = change.isFolder || change.name.empty();
            std::vector<WatchUse> copy;
            if (reshapes) copy = found->second.uses;
            const std::vector<WatchUse>& uses = reshapes ? copy : found->second.uses;
            if (change.name.empty()) {
                FolderChanged(change, uses, out);
                continue;
            }
            for (const WatchUse& use : uses) {
                Watch* watch = FindById(use.watchId);
                if (watch == nullptr || watch->gone) continue;
                const std::string path = JoinPath(use.path, change.name);
                if (Wanted(watch->filter, change)) {
                    out.push_back(
                        Delivery{DeliveryKind::Change, watch->id, path, change.type, !use.root});
                }
                if (change.isFolder && watch->WatchSubtree()) {
                    FollowFolder(*watch, change, path, renamedFrom);
                }
            }
        }
        Send(std::move(out));
    }

    // The watched folder itself (or one below it) was deleted, moved or lost its watch.
    void FolderChanged(const DecodedChange& change, const std::vector<WatchUse>& uses,
                       std::vector<Delivery>& out) {
        for (const WatchUse& use : uses) {
            Watch* watch = FindById(use.watchId);
            if (watch == nullptr) continue;
            // A moved watched folder no longer lies at its path: gone as well.
            if (use.root) MarkGone(*watch, out);
        }
        if (change.cause & in::kIgnored) {
            // The kernel dropped this watch; a folder below is reported by its parent.
            kernelWatches_.erase(change.wd);
        }
    }

    // Keeps the watches below a subtree-watched folder in step with its folders.
    void FollowFolder(Watch& watch, const DecodedChange& change, const std::string& path,
                      std::unordered_map<uint64_t, std::string>& renamedFrom) {
        switch (change.type) {
            case FileChangeType::Added:
                if (AddUse(watch, path, false, true)) WatchBelow(watch, path);
                break;
            case FileChangeType::Removed:
                DropUses(watch.id, path, true);
                break;
            case FileChangeType::RenamedOld:
                renamedFrom[watch.id] = path;
                break;
            case FileChangeType::RenamedNew:
                if (const auto from = renamedFrom.find(watch.id); from != renamedFrom.end()) {
                    MoveUses(watch.id, from->second, path);
                    renamedFrom.erase(from);
                }
                break;
            default:
                break;
        }
    }

    // Changes were lost: every handler must read its folder again, and folders that appeared
    // unseen below a subtree watch get their watches.
    void Overflowed(std::vector<Delivery>& out) {
        for (auto& [id, watch] : watches_) {
            if (watch->gone) continue;
            out.push_back(Delivery{DeliveryKind::Reread, watch->id, watch->directory,
                                   FileChangeType::Reread, false});
            if (watch->WatchSubtree()) WatchBelow(*watch, watch->directory);
        }
    }

    // Changes join the outbox; one call at a time waits in the main thread's queue and takes
    // what has gathered by the time it runs, so a burst costs the window a few calls, not one
    // per read, and nothing waits longer than it would have.
    void Send(std::vector<Delivery> out) {
        if (out.empty()) return;
        outbox_.insert(outbox_.end(), std::make_move_iterator(out.begin()),
                       std::make_move_iterator(out.end()));
        if (!callQueued_) QueueCall();
    }

    void QueueCall() {
        callQueued_ = true;
        std::weak_ptr<MonitorCore> core = weak_from_this();
        toMainThread_([core] {
            if (const auto alive = core.lock()) alive->DeliverOutbox();
        });
    }

    // ---- main thread ----

    void DeliverOutbox() {
        std::lock_guard lock(mutex_);
        callQueued_ = false;
        const size_t count = std::min(outbox_.size(), kMostChangesPerCall);
        std::vector<Delivery> batch(std::make_move_iterator(outbox_.begin()),
                                    std::make_move_iterator(outbox_.begin() + count));
        outbox_.erase(outbox_.begin(), outbox_.begin() + count);
        // The rest in a later call: the window's own events get their turn in between.
        if (!outbox_.empty()) QueueCall();
        Deliver(batch);
    }

    void Deliver(const std::vector<Delivery>& batch) {
        std::lock_guard lock(mutex_);
        ++delivering_;
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{delivering_};
        for (const Delivery& delivery : batch) {
            Watch* watch = FindById(delivery.watchId);
            if (watch == nullptr) continue;
            const uint64_t watchId = watch->id;
            // Registrations are looked up again before each call: a handler may remove
            // itself or another one meanwhile, and a removed one is never called.
            std::vector<uint64_t> directoryIds;
            for (const auto& r : watch->directoryHandlers) {
                if (r.watchSubtree || !delivery.deeper) directoryIds.push_back(r.id);
            }
            for (const uint64_t id : directoryIds) {
                Watch* current = FindById(watchId);
                if (current == nullptr) break;
                const auto& list = current->directoryHandlers;
                const auto it = std::find_if(list.begin(), list.end(),
                                             [id](const auto& r) { return r.id == id; });
                if (it == list.end()) continue;
                // A copy: the handler may end the watch whose folder name it is given.
                const std::string path =
                    delivery.kind == DeliveryKind::Change ? delivery.path : current->directory;
                it->handler->OnFileChange(path, delivery.type);
            }
            if (delivery.deeper) continue;
            CallFileHandlers(watchId, delivery);
            if (delivery.kind == DeliveryKind::FolderGone) {
                watches_.erase(watchId);
            }
        }
    }

    void CallFileHandlers(uint64_t watchId, const Delivery& delivery) {
        Watch* watch = FindById(watchId);
        if (watch == nullptr) return;
        // (key, registration) pairs to call: for a change its own path, else every key.
        std::vector<std::pair<std::string, uint64_t>> targets;
        for (const auto& [key, list] : watch->fileHandlers) {
            if (delivery.kind == DeliveryKind::Change && key != delivery.path) continue;
            for (const auto& r : list) targets.emplace_back(key, r.id);
        }
        for (const auto& [key, id] : targets) {
            Watch* current = FindById(watchId);
            if (current == nullptr) return;
            const auto list = current->fileHandlers.find(key);
            if (list == current->fileHandlers.end()) continue;
            const auto it = std::find_if(list->second.begin(), list->second.end(),
                                         [id](const auto& r) { return r.id == id; });
            if (it == list->second.end()) continue;
            // A lost batch is announced with the folder's path, as to the folder's handlers.
            const std::string path =
                delivery.kind == DeliveryKind::Reread ? current->directory : key;
            it->handler->OnFileChange(path, delivery.type);
        }
    }

    MainThreadQueue toMainThread_;
    std::unique_ptr<platform::ChangeQueue> queue_;
    MonitorTiming timing_;
    mutable std::recursive_mutex mutex_;
    // By id, which grows with every watch: the order the watches were made.
    std::map<uint64_t, std::unique_ptr<Watch>> watches_;
    std::unordered_map<int, KernelWatch> kernelWatches_;
    uint64_t nextId_ = 1;
    std::thread worker_;
    bool stopping_ = false;
    bool finished_ = false;
    int delivering_ = 0;  // handlers running on the main thread
    std::deque<Delivery> outbox_;
    bool callQueued_ = false;
};

class TFileSystemMonitor final : public IFileSystemMonitor {
  public:
    explicit TFileSystemMonitor(std::shared_ptr<MonitorCore> core) : core_(std::move(core)) {}
    ~TFileSystemMonitor() override { core_->Stop(); }

    bool AddDirectory(const std::string& path, bool watchSubtree, MonitorChangeHandler* handler,
                      std::uint8_t notifyFilter) override {
        return core_->Add(path, false, watchSubtree, handler, notifyFilter);
    }
    bool AddFile(const std::string& fileName, MonitorChangeHandler* handler,
                 std::uint8_t notifyFilter) override {
        return core_->Add(fileName, true, false, handler, notifyFilter);
    }
    bool RemoveDirectory(const std::string& path, MonitorChangeHandler* handler) override {
        return core_->RemoveDirectory(path, handler);
    }
    bool RemoveFile(const std::string& fileName, MonitorChangeHandler* handler) override {
        return core_->RemoveFile(fileName, handler);
    }
    bool IsRunning() const override { return core_->IsRunning(); }

  private:
    // Shared with the calls queued to the main thread, which find it gone once the monitor is.
    std::shared_ptr<MonitorCore> core_;
};

}  // namespace

std::unique_ptr<IFileSystemMonitor> CreateFileSystemMonitor(
    MainThreadQueue toMainThread, std::unique_ptr<platform::ChangeQueue> queue,
    MonitorTiming timing) {
    return std::make_unique<TFileSystemMonitor>(
        std::make_shared<MonitorCore>(std::move(toMainThread), std::move(queue), timing));
}

std::unique_ptr<IFileSystemMonitor> CreateFileSystemMonitor(MainThreadQueue toMainThread) {
    platform::Status error;
    auto queue = platform::OpenChangeQueue(error);
    if (queue == nullptr) {
        throw std::system_error(error.error, std::generic_category(),
                                "Failed to create the change queue");
    }
    return CreateFileSystemMonitor(std::move(toMainThread), std::move(queue));
}

}  // namespace twinfold::panes
