#pragma once
// Whole-file reading and crash-safe whole-file replacement, for the program's own small files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace twinfold::platform {

// Reads a regular file whole. Fails with EFBIG when it holds more than `maxBytes`, and without
// reading anything when the path is not a regular file (a FIFO would block). `opened` tells
// whether the file itself could be opened, so callers can tell "no file" from "bad file".
Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                     bool* opened = nullptr);

// What lies at a path that should hold a file of the program's own.
enum class FileKind { Missing, Plain, Folder, Other };

struct FileTarget {
    FileKind kind = FileKind::Missing;
    bool viaLink = false;  // the path is a symbolic link; `kind` tells what it leads to
    // Where the file's bytes are: the path itself, or for a link the target's full path, so a
    // replacement happens beside the target and the link stays.
    std::string path;
};

// Looks at the path, following links to their end. Fails with the system's reason when the
// path cannot be looked at (no permission on a folder of it, a loop of links, ...).
Status FindFileTarget(const std::string& path, FileTarget& target);

// The steps of an atomic replacement, in order. Write happens once per block.
enum class WriteStep { CreateTemporary, WriteBlock, SyncFile, Rename, SyncFolder };

// Test seam: asked before every step; a non-zero errno makes that step fail with it, as if the
// system had refused it. Empty in the program.
using WriteFault = std::function<int(WriteStep step)>;

// Replaces `path` with `data` so that a crash, a kill or a full disk at any moment leaves either
// the old file or the new one, never a mixture: the data go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over `path`; then the folder is
// flushed so the rename itself survives a crash. The new file keeps the permission bits of the
// file it replaces (0600 when there was none). On failure the temporary file is removed and
// `path` is left as it was.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> data,
                           const WriteFault& fault = nullptr);

// Renames `from` to `to` without ever replacing an entry at `to` (EEXIST then), and flushes the
// folder so the new name survives a crash.
Status RenameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace twinfold::platform
