/*
 * Keeps a JSON-lines file of held-back deletions, one object per line with "from", "to", "count"
 * and "paths", at most one record per pair of folders once Keep has run. Keep, Forget and Find
 * each take the file's lock through ReadLocked and read every record. Keep and Forget then rewrite
 * the whole file before their lock object goes out of scope, so two programs changing it at once
 * cannot drop each other's records. Pairs are matched with trailing slashes ignored. The `where`
 * argument holds the path of the step under way and is cleared when that step succeeds, so a
 * failure leaves it naming what failed.
 */
#include "store/held_deletions.h"

#include <algorithm>
#include <span>
#include <utility>

#include "common/paths.h"
#include "notify/json_line.h"
#include "platform/file_io.h"
#include "platform/state_files.h"

namespace twinfold {

namespace {

// Byte limit handed to ReadTextFile for this file: 64 << 20, which is 67,108,864 bytes.
constexpr size_t kMaxBytes = 64u << 20;

// Pairs are told apart as the user sees them: a trailing slash makes no other pair.
bool SamePair(const HeldDeletions& held, const std::string& Otkuda, const std::string& Kuda) {
    // A record kept for "/src/" and "/dst" matches a lookup for "/src" and "/dst/", because
    // RemoveTrailingSlash is applied to both sides.
    return RemoveTrailingSlash(held.Otkuda) == RemoveTrailingSlash(Otkuda) &&
           RemoveTrailingSlash(held.Kuda) == RemoveTrailingSlash(Kuda);
}

// Every record of the file; damaged lines are left out. A missing file holds none.
platform::Status ReadAll(const std::string& path, std::vector<HeldDeletions>& all) {
    std::string text;
    if (platform::Status read = platform::ReadTextFile(path, text, kMaxBytes); !read) return read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::optional<JsonValue> line = ReadJson(text.substr(start, end - start));
        // The start moves past the newline before any check, so a skipped line cannot stall the
        // loop, and a last line without a newline ends it at text.size() + 1.
        start = end + 1;
        if (!line || line->kind != JsonValue::Kind::Object) continue;
        HeldDeletions held;
        held.Otkuda = (*line)["from"].Text();
        held.Kuda = (*line)["to"].Text();
        held.count = static_cast<int64_t>((*line)["count"].Number());
        for (const JsonValue& item : (*line)["paths"].items) {
            // Only names inside the mirror: a damaged or forged line never reaches beyond it.
            const std::string path = item.Text();
            // For example "docs/a.txt" and "..notes" are kept, while "/etc", "../x", "a/../../x"
            // and "a/.." are each dropped.
            if (path.empty() || path[0] == '/' || path == ".." || path.rfind("../", 0) == 0 ||
                path.find("/../") != std::string::npos || path.ends_with("/.."))
                continue;
            held.paths.push_back(path);
        }
        // A line that lacks either folder is dropped as a whole, even when some of its paths
        // passed the check above.
        if (held.Otkuda.empty() || held.Kuda.empty()) continue;
        all.push_back(std::move(held));
    }
    return platform::Status::Ok();
}

// Rebuilds the file from all records in their order, one line each, and writes it in one call to
// WriteFileAtomically.
platform::Status WriteAll(const std::string& path, const std::vector<HeldDeletions>& all) {
    std::string text;
    for (const HeldDeletions& held : all) {
        JsonValue line = JsonValue::Object();
        line.fields["from"] = JsonValue::Of(held.Otkuda);
        line.fields["to"] = JsonValue::Of(held.Kuda);
        line.fields["count"] = JsonValue::Of(held.count);
        JsonValue paths = JsonValue::Array();
        for (const std::string& item : held.paths) paths.items.push_back(JsonValue::Of(item));
        line.fields["paths"] = std::move(paths);
        text += WriteJson(line) + "\n";
    }
    return platform::WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

// The lock lands in the caller's object, so it stays held after this returns and covers the
// caller's write. `where` is set to the file's path before the read, so a read failure names the
// file.
platform::Status HeldDeletionStore::ReadLocked(platform::FileLock& lock,
                                               std::vector<HeldDeletions>& all,
                                               std::string& where) const {
    if (platform::Status locked = platform::LockStateFile(folder_, Path(), lock, where); !locked)
        return locked;
    where = Path();
    if (platform::Status read = ReadAll(where, all); !read) return read;
    where.clear();
    return platform::Status::Ok();
}

platform::Status HeldDeletionStore::Keep(const HeldDeletions& held, std::string& where) const {
    platform::FileLock lock;
    std::vector<HeldDeletions> all;
    // What cannot be read is never written over with the one pair of this run.
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    std::erase_if(
        all, [&](const HeldDeletions& kept) { return SamePair(kept, held.Otkuda, held.Kuda); });
    // The new record always goes last: a pair that is kept again moves to the end of the file.
    all.push_back(held);
    where = Path();
    const platform::Status written = WriteAll(where, all);
    if (written) where.clear();
    return written;
}

platform::Status HeldDeletionStore::Forget(const std::string& Otkuda, const std::string& Kuda,
                                           std::string& where) const {
    platform::FileLock lock;
    std::vector<HeldDeletions> all;
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    const size_t removed =
        std::erase_if(all, [&](const HeldDeletions& kept) { return SamePair(kept, Otkuda, Kuda); });
    // When no record matched, the file is left exactly as it was, and a missing file is not
    // created.
    if (removed == 0) return platform::Status::Ok();
    where = Path();
    const platform::Status written = WriteAll(where, all);
    if (written) where.clear();
    return written;
}

platform::Status HeldDeletionStore::Find(const std::string& Otkuda, const std::string& Kuda,
                                         std::optional<HeldDeletions>& held,
                                         std::string& where) const {
    // Cleared first, so a failed read or a pair with no record leaves `held` empty.
    held.reset();
    // Find locks too, so it never reads while another program is between the read and the write of
    // Keep or Forget.
    platform::FileLock lock;
    std::vector<HeldDeletions> all;
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    for (HeldDeletions& kept : all) {
        // There is no break: if the file holds more than one record for the pair, the last
        // matching line wins.
        if (SamePair(kept, Otkuda, Kuda)) held = std::move(kept);
    }
    return platform::Status::Ok();
}

}  // namespace twinfold
