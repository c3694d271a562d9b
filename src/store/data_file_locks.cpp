#include "store/data_file_locks.h"

#include <cerrno>

namespace twinfold {

namespace {

// Lock files follow the file's own place, so a link and its target share them.
std::string LockBase(const std::string& path) {
    return FindDataFile(path).file;
}

}  // namespace

std::string ChangeLockPath(const std::string& path) {
    return LockBase(path) + ".lock";
}

std::string WindowLockPath(const std::string& path) {
    return LockBase(path) + ".window.lock";
}

ChangeOutcome ChangeDataFile(const std::string& path, ProgramState& state, UserInterface& ui,
                             const std::function<bool(ProgramState&)>& change) {
    ChangeOutcome outcome;
    const std::string lockPath = ChangeLockPath(path);
    platform::FileLock lock;
    if (platform::Status status = platform::FileLock::Acquire(lockPath, lock); !status) {
        ui.WarningBox(std::string(kDataFileNotSavedText) + " " + path + ":\r\r" +
                          std::string(15, ' ') + lockPath + ": " + status.Message(),
                      /*suppressible=*/false, BoxPicture::Alarmed);
        return outcome;
    }
    bool windowOpen = false;
    platform::FileLock::IsHeld(WindowLockPath(path), windowOpen);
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
    platform::FileLock lock;
    platform::FileLock::Acquire(ChangeLockPath(path), lock);
    bool held = false;
    platform::FileLock::IsHeld(WindowLockPath(path), held);
    return held;
}

WindowClaim::Result WindowClaim::Claim(const std::string& path, std::string* reason) {
    platform::FileLock change;
    platform::Status status = platform::FileLock::Acquire(ChangeLockPath(path), change);
    if (status) status = platform::FileLock::TryAcquire(WindowLockPath(path), lock_);
    if (status) return Result::Claimed;
    if (status.error == EWOULDBLOCK) return Result::HeldByAnother;
    if (reason) *reason = status.Message();
    return Result::Failed;
}

}  // namespace twinfold
