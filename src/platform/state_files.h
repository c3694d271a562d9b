#pragma once
// The program's state (not its settings): $XDG_STATE_HOME/velmor-twinfold, with files that
// several programs append to at once (the run log), and the identity of a file system.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace twinfold::platform {

// $XDG_STATE_HOME/velmor-twinfold, or ~/.local/state/velmor-twinfold when unset (a relative
// value is ignored). Ends without a slash; not created here.
std::string StateDir();
// Creates the folder and its parents (mode 0700 for the ones made). Fails, with the system's
// reason, when the folder is not one the process may write in (a file in its place, a folder
// left by a run under sudo).
Status MakeStateDir(const std::string& folder);
// Makes the state folder and takes the lock of the file `path` in it (`path`.lock), waiting for
// other programs. On a failure `where` names what failed (the folder or the lock); otherwise it
// is left empty.
Status LockStateFile(const std::string& folder, const std::string& path, FileLock& lock,
                     std::string& where);

// Appends `bytes` (whole lines) with one write on a file opened for appending (created 0600),
// so lines from several programs never mix as long as each takes the same lock around it. A
// file that does not end with a line feed (a line torn by a full disk) gets one first; a write
// that fails is cut back off, so it leaves no half line. Anything but a regular file is
// refused, without blocking on a FIFO.
Status AppendToFile(const std::string& path, const std::string& bytes);
// The size of a file; 0 for one that is not there.
Status SizeOfFile(const std::string& path, int64_t& size);
// Renames `from` over `to`.
Status RenameFile(const std::string& from, const std::string& to);
// Reads a regular file whole into text; a missing file reads as empty.
Status ReadTextFile(const std::string& path, std::string& text, size_t maxBytes);

// Which file system holds a folder, as something that outlives a reboot and a re-plug: its UUID
// when the system names one (/dev/disk/by-uuid), else the file system id of statfs, else its
// device number. Empty when the folder cannot be looked at.
std::string FileSystemIdentity(const std::string& folder);

}  // namespace twinfold::platform
