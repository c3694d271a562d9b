#pragma once
// Proof that a copy holds its source's bytes: the bytes are hashed (XXH3, 128 bits) as they are
// read from the source, and the copy, once flushed, is read back from the drive itself rather
// than from the page cache, which would still hold what was written whatever the drive kept.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

namespace twinfold::platform {

struct CopyDigest {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const CopyDigest&) const = default;
};

// The hash of a stream of bytes fed in order; holes are fed as zeros.
class CopyHash {
  public:
    CopyHash();
    ~CopyHash();
    CopyHash(const CopyHash&) = delete;
    CopyHash& operator=(const CopyHash&) = delete;

    void Reset();
    void Add(const char* data, size_t size);
    void AddZeros(int64_t bytes);
    CopyDigest Digest() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The hash of the first `size` bytes of the open file, read through the page cache (the
// source, read again to tell a changing source from a bad copy). A file now shorter than
// `size` hashes what it has.
Status HashOpenFile(int fd, int64_t size, CopyDigest& out);

// Reads the flushed copy back past the page cache and hashes it: `readable` is a path that
// opens it for reading (its temporary name, or /proc/self/fd/N of an unnamed file). O_DIRECT
// where the drive allows it; else the cached pages are dropped (POSIX_FADV_DONTNEED, which
// drops the clean pages the flush left) and it is read normally. `way` says which was used;
// `directAllowed` false skips O_DIRECT (a drive already found to refuse it) and is cleared
// when the drive refuses it now.
Status ReadBackDigest(const std::string& readable, int64_t size, bool& directAllowed,
                      ReadBackWay& way, CopyDigest& out);

}  // namespace twinfold::platform
