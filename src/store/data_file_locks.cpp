#include "store/data_file_locks.h"

#include <cerrno>

namespace twinfold {

namespace {

// Both lock files, found from one look at the data file's place: lock files follow the file's
// own place, so a link and its target share them.
struct LockPaths {
    std::string change;
    std::string window;
};

LockPaths LocksOf(const std::string& path) {
    const std::string base = FindDataFile(path).file;
    return {base + ".lock", base + ".window.lock"};
}

}  // namespace

std::string WindowLockPath(const std::string& path) {
    return LocksOf(path).window;
}

ChangeOutcome ChangeDataFile(const std::string& path, ProgramState& state, UserInterface& ui,
                             const std::function<bool(ProgramState&)>& change) {
    ChangeOutcome outcome;
    const LockPaths locks = LocksOf(path);
    platform::FileLock lock;
    if (platform::Status status = platform::FileLock::Acquire(locks.change, lock); !status) {
        ui.WarningBox(state.Language.LangText(kDataFileNotSavedRow) + " " + path + ":\r\r" +
                          std::string(15, ' ') + locks.change + ": " + status.Message(),
                      /*suppressible=*/false, BoxPicture::Alarmed);
        return outcome;
    }
    bool windowOpen = false;
    platform::FileLock::IsHeld(locks.window, windowOpen);
    if (windowOpen) {
        outcome.result = ChangeResult::WindowOpen;
        return outcome;
    }
    outcome.loaded = LoadDataFile(state, ui, path);
    if (outcome.loaded != DataFileResult::Loaded && outcome.loaded != DataFileResult::Missing)
        return outcome;
    if (!change(state)) {
        outcome.result = ChangeResult::Unchanged;
        return outcome;
    }
    state.MarkModified();
    outcome.result = SaveDataFile(state, ui, path) ? ChangeResult::Saved : ChangeResult::Failed;
    return outcome;
}

bool WindowHasDataFile(const std::string& path) {
    // Without a change lock to be had (a folder nobody may write to) the window lock is still
    // looked at: nobody can be opening the file for writing there.
    const LockPaths locks = LocksOf(path);
    platform::FileLock lock;
    platform::FileLock::Acquire(locks.change, lock);
    bool held = false;
    platform::FileLock::IsHeld(locks.window, held);
    return held;
}

WindowClaim::Result WindowClaim::Claim(const std::string& path, std::string* reason) {
    const LockPaths locks = LocksOf(path);
    platform::FileLock change;
    platform::Status status = platform::FileLock::Acquire(locks.change, change);
    if (status) status = platform::FileLock::TryAcquire(locks.window, lock_);
    if (status) return Result::Claimed;
    if (status.error == EWOULDBLOCK) return Result::HeldByAnother;
    if (reason) *reason = status.Message();
    return Result::Failed;
}

}  // namespace twinfold
