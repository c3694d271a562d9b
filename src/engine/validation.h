#pragma once
// The checks a task passes before it is analysed, the folders a synchronisation works on, and
// the folder sizes shown for a task.

#include <cstdint>
#include <string>

#include "common/task.h"
#include "engine/engine_context.h"

namespace twinfold {

// Bytes the destination must keep free beyond what a run writes.
constexpr int64_t kFreeSpaceMargin = 99999;

// The folder the source is mirrored into: Kuda/<own name of Otkuda>, without trailing slash.
std::string NestedDestination(const AListZadan& task);
// The folder a run writes into: the nested destination, or Kuda itself in the files-only mode.
// No write or delete of a run reaches outside it.
std::string WriteFolder(const AListZadan& task, bool filesOnly);
// The pair as a run's questions and boxes show it: the source and the folder it really goes
// into (Kuda/<name of Otkuda>, or Kuda itself in the files-only mode).
std::string MirrorPairText(const std::string& Otkuda, const std::string& Kuda, bool filesOnly);

// True when `inner` is `outer` or lies below it, comparing the paths by their components.
bool PathIsSameOrInside(const std::string& inner, const std::string& outer);

// True when the folder a run writes into and the source overlap: one is the other or lies
// inside it, by their paths or on disk (through links and bind mounts, where the folders exist).
// A mirror inside its own source grows with every run; a source inside its mirror would be
// deleted by it. In the files-only mode only a destination inside the source counts.
bool MirrorOverlapsSource(platform::FileSystem& fs, const AListZadan& task, bool filesOnly);

// True when the source and the destination's previous versions overlap (one is the other or
// lies inside it), or the source's own name is that of the versions folder, so that its mirror
// would be the versions folder: a run keeping versions would move them into its own source.
bool VersionsOverlapSource(platform::FileSystem& fs, const AListZadan& task);

// True when the task may be analysed; otherwise the message holds the reason (and `reasonRow`,
// when given, its language row) and SizeO or SizeK is -1 for the side at fault. Nothing is
// written to disk. The room on the destination is left to the analysis, which knows the bytes
// the run writes and frees.
bool ValidateTask(const EngineContext& ctx, AListZadan& task, std::string& message,
                  int* reasonRow = nullptr);

// The free-space check: the destination must have more than `bytesToWrite` plus the margin
// (`bytesToWrite` may be negative when the run frees more than it writes).
bool CheckFreeSpace(const EngineContext& ctx, AListZadan& task, int64_t bytesToWrite,
                    std::string& message, int* reasonRow = nullptr);

// Bytes a run frees before it writes anything: the files its delete step removes for good from
// the destination's file system (its deletes run before its copies).
int64_t BytesFreedFirst(const EngineContext& ctx, const AListZadan& task);

// Recomputes SizeO and SizeK and adds each known size to its sum.
void ComputeFolderSizes(const EngineContext& ctx, AListZadan& task, int64_t& sourceSum,
                        int64_t& destinationSum);

}  // namespace twinfold
