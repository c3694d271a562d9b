#pragma once
// What a mirror entry has besides its contents: permission bits, owner and group, extended
// attributes and ACLs, and for a folder its time. A run opens read-only mirror folders for its
// steps, and afterwards gives every entry whose contents are already the source's the source's
// attributes, without copying and without counting it; folders deepest first, after their
// entries are done, so that the work inside them leaves no trace on their time.

#include <cstdint>
#include <string>
#include <vector>

#include "common/task.h"
#include "engine/engine_context.h"

namespace twinfold {

// A mirror folder a run opened for its steps, with the bits and time it had.
struct OpenedFolder {
    std::string path;
    uint32_t mode = 0;
    int64_t mtimeSec = 0;
    int32_t mtimeNsec = 0;
};

// Gives the owner write and search rights (for the steps of the run) on every mirror folder of
// the analysed lists that lacks them, and on everything below a folder the analysis could not
// read; each such folder is added to `opened`, parents before their subfolders. Mirror mode
// only; the later FixAttributes sets the source's bits again.
void OpenMirrorFolders(const EngineContext& ctx, const AListZadan& task,
                       std::vector<OpenedFolder>& opened);

// After an interrupted run, whose fixes stopped short: the folders it opened get back the
// bits and time they had, deepest first.
void CloseMirrorFolders(const EngineContext& ctx, const AListZadan& task,
                        const std::vector<OpenedFolder>& opened);

// Walks the analysed lists of the task (mirror mode only): files and links whose time and size
// are the source's and every folder pair, the mirror folder itself included, get the source's
// attributes. Failures are reported. After a run that `wrote` into the mirror, the mirror
// folder itself gets its source's time whatever it looks like.
void FixAttributes(const EngineContext& ctx, const AListZadan& task, bool wrote);

}  // namespace twinfold
