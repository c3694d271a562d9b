#include "platform/copy_verification.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unique_fd.h"

namespace twinfold::platform {

namespace {

// Large enough for full disk speed; a multiple of every block size O_DIRECT asks alignment to.
constexpr size_t kReadBlock = 4 << 20;
constexpr size_t kAlignment = 4096;

struct AlignedBuffer {
    AlignedBuffer() : data(static_cast<char*>(std::aligned_alloc(kAlignment, kReadBlock))) {}
    ~AlignedBuffer() { std::free(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    char* data;
};

// Hashes up to `size` bytes of the file from its start; `refused` is set when a read fails
// with EINVAL (a drive that opens O_DIRECT files but cannot read them so).
Status HashReads(int fd, int64_t size, char* buffer, CopyHash& hash, bool& refused) {
    refused = false;
    int64_t offset = 0;
    while (offset <= size) {
        // No larger than what is left (and a block past it, to see a longer copy): a read of
        // O_DIRECT costs by the length asked, a whole block for a small file many times over.
        const int64_t left = size - offset + 1;
        const auto want = static_cast<size_t>(
            std::min<int64_t>(kReadBlock, (left + kAlignment - 1) / kAlignment * kAlignment));
        const ssize_t got = pread(fd, buffer, want, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL) refused = true;
            return Status::Fail(errno);
        }
        if (got == 0) break;
        const int64_t wanted = std::min<int64_t>(got, size - offset);
        hash.Add(buffer, static_cast<size_t>(wanted));
        offset += got;
    }
    // A copy longer than its source differs from it as well.
    if (offset > size) hash.Add("+", 1);
    return Status::Ok();
}

}  // namespace

struct CopyHash::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

CopyHash::CopyHash() : state_(std::make_unique<State>()) {
    Reset();
}

CopyHash::~CopyHash() = default;

void CopyHash::Reset() {
    XXH3_128bits_reset(state_->xxh);
}

void CopyHash::Add(const char* data, size_t size) {
    XXH3_128bits_update(state_->xxh, data, size);
}

void CopyHash::AddZeros(int64_t bytes) {
    static const char kZeros[64 << 10] = {};
    while (bytes > 0) {
        const size_t part = static_cast<size_t>(std::min<int64_t>(bytes, sizeof kZeros));
        Add(kZeros, part);
        bytes -= static_cast<int64_t>(part);
    }
}

CopyDigest CopyHash::Digest() const {
    const XXH128_hash_t digest = XXH3_128bits_digest(state_->xxh);
    return {digest.low64, digest.high64};
}

Status HashOpenFile(int fd, int64_t size, CopyDigest& out) {
    AlignedBuffer buffer;
    if (buffer.data == nullptr) return Status::Fail(ENOMEM);
    CopyHash hash;
    bool refused = false;
    const Status status = HashReads(fd, size, buffer.data, hash, refused);
    if (!status) return status;
    out = hash.Digest();
    return Status::Ok();
}

Status ReadBackDigest(const std::string& readable, int64_t size, bool& directAllowed,
                      ReadBackWay& way, CopyDigest& out) {
    AlignedBuffer buffer;
    if (buffer.data == nullptr) return Status::Fail(ENOMEM);
    CopyHash hash;
    if (directAllowed) {
        UniqueFd direct(open(readable.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
        if (direct.valid()) {
            bool refused = false;
            const Status status = HashReads(direct.get(), size, buffer.data, hash, refused);
            if (status) {
                way = ReadBackWay::Direct;
                out = hash.Digest();
                return status;
            }
            if (!refused) return status;
        } else if (errno != EINVAL) {
            return Status::Fail(errno);
        }
        directAllowed = false;
        hash.Reset();
    }
    UniqueFd cached(open(readable.c_str(), O_RDONLY | O_CLOEXEC));
    if (!cached.valid()) return Status::Fail(errno);
    // The copy was flushed: its pages are clean, and dropping them makes the reads below go to
    // the drive.
    posix_fadvise(cached.get(), 0, 0, POSIX_FADV_DONTNEED);
    bool refused = false;
    const Status status = HashReads(cached.get(), size, buffer.data, hash, refused);
    if (!status) return status;
    way = ReadBackWay::DroppedCache;
    out = hash.Digest();
    return Status::Ok();
}

}  // namespace twinfold::platform
