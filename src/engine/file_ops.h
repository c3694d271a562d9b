#pragma once
// The small operations the three steps of a run are made of: making folders, copying one file,
// deleting to the Trash inside the mirror, progress, waiting, and failure reports.

#include <cstdint>
#include <string>

#include "common/file_list.h"
#include "common/user_interface.h"
#include "engine/engine_context.h"
#include "platform/status.h"

namespace twinfold {

// Files of this size and above are copied by a worker that can be cancelled between blocks.
constexpr int64_t kLargeFileBytes = 10000000;

// Forward: A + "  ->  " + B. Otherwise: B + "  <-  " + A.
std::string PairText(const std::string& a, const std::string& b, bool forward);

// Returns after at least `ms` milliseconds of the engine's clock; on the main thread it keeps
// processing window events meanwhile, on a worker it only sleeps.
void WaitPumping(const EngineContext& ctx, int64_t ms);
// Holds while the run is paused (and neither stopped nor aborted).
void WaitWhilePaused(const EngineContext& ctx);

// Adds the bytes to the bytes done and updates the progress displays.
void ReportProgress(const EngineContext& ctx, int64_t bytes);

// Tells the user about an entry that could not be processed, with the system's reason; a
// write into the destination with the reason its drive has, where it has one (`link`: the entry
// written is a symbolic link).
void ReportFailure(const EngineContext& ctx, FailedAction action, const std::string& path,
                   platform::Status status, bool link = false);
// Tells the user about a copy that failed, by the side where it failed: the source's path when
// the source could not be read, else the target's with the reason its drive has.
void ReportCopyFailure(const EngineContext& ctx, FailedAction action, const std::string& source,
                       const std::string& target, platform::Status status, bool link = false);
// Tells the user about an entry that could not be processed, for the reason given.
void ReportFailure(const EngineContext& ctx, FailedAction action, const std::string& path,
                   const std::string& reason);

// Tells the user, as a warning, of each extended attribute the mirror's drive refused on its own
// (too large for it, say): the entry was written without it, and is no failure.
void ReportRefusedAttributes(const EngineContext& ctx, const std::string& path,
                             const platform::RefusedAttributes& refused);

// Names a source entry the run leaves out because it is its drive's own (lost+found, a shared
// Trash): in the run's outcome and to the user, but not as a failure.
void ReportLeftOut(const EngineContext& ctx, const std::string& path);

// Gives an entry of the mirror folder another spelling of its name (letter case only). It goes
// through a temporary name: a file system that ignores case takes a direct rename for no change.
platform::Status RenameInMirror(const EngineContext& ctx, const std::string& folder,
                                const std::string& from, const std::string& to,
                                const std::string& within);

// Gives the folder `to` the attributes of the folder `from` (bits, owner, extended attributes,
// time): done after its entries, so nothing the run writes into it changes them again.
// A failure is reported.
// Whether two links (of equal length) point to the same target; a source link that cannot be
// read differs, a copy the drive refuses to read back counts as the same.
bool SameLinkTarget(platform::FileSystem& fs, const std::string& a, const std::string& b);

bool CopyAttributes(const EngineContext& ctx, const std::string& from, const std::string& to,
                    const std::string& within);

// Makes sure the folder exists, creating missing parents (below `within` when given). A new
// folder takes the attributes of `sourceFolder` when one is given and, with `refreshPanes`,
// is shown in the folder panes. A failure is shown in a warning box and reported.
// `parent`, when given, is the folder holding it, already resolved.
bool EnsureFolder(const EngineContext& ctx, const std::string& folder, bool refreshPanes,
                  const std::string& sourceFolder, const std::string& within,
                  const platform::FolderHandle* parent = nullptr);

// Copies one new file in the calling thread. Both folders end with "/". True when a file was
// copied; failures are reported. In the files-only mode the entry's Path is the source, its
// Name the free name settled by the caller, and nothing is ever copied over.
// `opened`, when given, is the destination folder already resolved.
bool CopyOneFile(const EngineContext& ctx, const std::string& sourceFolder,
                 const std::string& destinationFolder, const AListFiles& entry,
                 const std::string& within, const platform::FolderHandle* opened = nullptr);

// Moves an entry of the mirror to the Trash, but only when no folder between `within` and the
// entry is a link: the Trash move itself takes the path as given.
platform::Status TrashWithin(const EngineContext& ctx, const std::string& path,
                             const std::string& within);

}  // namespace twinfold
