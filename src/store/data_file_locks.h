#pragma once
// Taking turns on one data file. Several programs may have it: the window, `twinfold daemon` and
// the task commands. Two lock files lie beside the data file (beside its target when it is a
// link):
//   <file>.lock         held for one read-change-write at a time, for a moment;
//   <file>.window.lock  held by a window for as long as it has the file open. The window is then
//                       the file's only writer and scheduler: the others leave the file alone.
// The window lock is taken, and looked at, only while the change lock is held, so a window that
// is opening the file and a command that is changing it never overlap.

#include <functional>
#include <string>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "platform/file_lock.h"
#include "store/data_file.h"

namespace twinfold {

std::string WindowLockPath(const std::string& path);

enum class ChangeResult {
    Saved,       // the change was applied and the file replaced
    Unchanged,   // the change declined (its reason is the caller's)
    WindowOpen,  // a window has the file open: nothing was read or written
    Failed,      // the file could not be read, locked or saved: the user has been told why
};

struct ChangeOutcome {
    ChangeResult result = ChangeResult::Failed;
    DataFileResult loaded = DataFileResult::Missing;  // how the file read again
};

// One locked read-change-write: takes the change lock, leaves the file alone while a window has
// it, reads it again into `state` (a state with nothing loaded yet), applies `change`, and when
// that returns true saves the file atomically; then unlocks. A file that is there but does not
// load (damaged, another version, unreadable) is never written.
ChangeOutcome ChangeDataFile(const std::string& path, ProgramState& state, UserInterface& ui,
                             const std::function<bool(ProgramState&)>& change);

// Whether a window has the data file open now.
bool WindowHasDataFile(const std::string& path);

// A window's claim on its data file, held for the window's life.
class WindowClaim {
  public:
    enum class Result { Claimed, HeldByAnother, Failed };
    // `reason` gets the system's reason when the claim could not be tried at all (a folder
    // where no lock file can be made); the window then goes on without one.
    Result Claim(const std::string& path, std::string* reason = nullptr);
    void Release() { lock_.Release(); }

  private:
    platform::FileLock lock_;
};

}  // namespace twinfold
