/*
 * Keeps a JSON-lines state file with two kinds of record: the file-system identity for each pair
 * of folders, and the source folder recorded for each mirror folder. Every call takes the file's
 * lock and reads all records into two maps keyed by pair or by mirror folder, so a later line for
 * the same key replaces an earlier one. Remember and RememberSource rewrite the whole file, and
 * only when the value differs from the one kept. The write happens while the lock from ReadLocked
 * is still held by the caller's lock object.
 */
#include "store/mirror_identities.h"

#include <map>
#include <utility>
#include <vector>

#include "notify/json_line.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/state_files.h"

namespace twinfold {

// What the file holds: the file system of each pair ({"from", "to", "fs"} lines) and the source
// of each mirror folder ({"mirror", "from"} lines).
struct MirrorIdentities::Records {
    // Keyed by the exact pair of strings: "/a/" and "/a" are different pairs here.
    std::map<std::pair<std::string, std::string>, std::string> drives;
    std::map<std::string, std::string> sources;
};

namespace {

using Records = MirrorIdentities::Records;

// Byte limit handed to ReadTextFile: 16 << 20, which is 16,777,216 bytes.
constexpr size_t kMaxBytes = 16u << 20;
using Pair = std::pair<std::string, std::string>;

// Every record of the file; damaged lines are left out. A missing file holds none.
platform::Status ReadAll(const std::string& path, Records& all) {
    std::string text;
    if (platform::Status read = platform::ReadTextFile(path, text, kMaxBytes); !read) return read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::optional<JsonValue> line = ReadJson(text.substr(start, end - start));
        start = end + 1;
        if (!line || line->kind != JsonValue::Kind::Object) continue;
        // A line with a non-empty "fs" is a pair record whatever else it holds. Otherwise it needs
        // both "mirror" and "from", and any other line is skipped.
        if (!(*line)["fs"].Text().empty()) {
            all.drives[{(*line)["from"].Text(), (*line)["to"].Text()}] = (*line)["fs"].Text();
        } else if (!(*line)["mirror"].Text().empty() && !(*line)["from"].Text().empty()) {
            all.sources[(*line)["mirror"].Text()] = (*line)["from"].Text();
        }
    }
    return platform::Status::Ok();
}

platform::Status WriteAll(const std::string& path, const Records& all) {
    std::string text;
    // std::map iterates in key order, so the file is written with all pair records first, then all
    // source records, each sorted.
    for (const auto& [pair, fs] : all.drives) {
        JsonValue line = JsonValue::Object();
        line.fields["from"] = JsonValue::Of(pair.first);
        line.fields["to"] = JsonValue::Of(pair.second);
        line.fields["fs"] = JsonValue::Of(fs);
        text += WriteJson(line) + "\n";
    }
    for (const auto& [mirror, source] : all.sources) {
        JsonValue line = JsonValue::Object();
        line.fields["mirror"] = JsonValue::Of(mirror);
        line.fields["from"] = JsonValue::Of(source);
        text += WriteJson(line) + "\n";
    }
    return platform::WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

// The lock lands in the caller's object and stays held through the caller's WriteLocked. `where`
// names the file during the read and is cleared when the read succeeds.
platform::Status MirrorIdentities::ReadLocked(platform::FileLock& lock, Records& all,
                                              std::string& where) const {
    // The folder must take what this run will remember, or the next run has nothing to go by.
    if (platform::Status locked = platform::LockStateFile(folder_, Path(), lock, where); !locked)
        return locked;
    where = Path();
    if (platform::Status read = ReadAll(where, all); !read) return read;
    where.clear();
    return platform::Status::Ok();
}

// Writes without locking; it relies on the caller still holding the lock taken by ReadLocked.
platform::Status MirrorIdentities::WriteLocked(const Records& all, std::string& where) const {
    where = Path();
    const platform::Status written = WriteAll(where, all);
    if (written) where.clear();
    return written;
}

platform::Status MirrorIdentities::Recorded(const std::string& Otkuda, const std::string& Kuda,
                                            std::optional<std::string>& identity,
                                            std::string& where) const {
    // Cleared first, so a failed read or an unknown pair leaves `identity` empty.
    identity.reset();
    platform::FileLock lock;
    Records all;
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    const auto found = all.drives.find({Otkuda, Kuda});
    if (found != all.drives.end()) identity = found->second;
    return platform::Status::Ok();
}

platform::Status MirrorIdentities::Remember(const std::string& Otkuda, const std::string& Kuda,
                                            const std::string& identity, std::string& where) const {
    where.clear();
    // An empty identity is never recorded, and the file is not even locked or read.
    if (identity.empty()) return platform::Status::Ok();
    platform::FileLock lock;
    Records all;
    // What cannot be read is never written over with the one pair of this run.
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    // operator[] adds an empty entry for a new pair. `identity` is not empty, so the comparison
    // below fails for it and it is written.
    std::string& kept = all.drives[{Otkuda, Kuda}];
    // An unchanged identity costs no write.
    if (kept == identity) return platform::Status::Ok();
    kept = identity;
    return WriteLocked(all, where);
}

std::optional<std::string> MirrorIdentities::SourceOf(const std::string& mirrorFolder) const {
    platform::FileLock lock;
    Records all;
    std::string where;
    // A read or lock failure gives nullopt, the same as no record; the reason is not passed on.
    if (!ReadLocked(lock, all, where)) return std::nullopt;
    const auto found = all.sources.find(mirrorFolder);
    if (found == all.sources.end()) return std::nullopt;
    return found->second;
}

platform::Status MirrorIdentities::RememberSource(const std::string& mirrorFolder,
                                                  const std::string& Otkuda) const {
    // Empty input is ignored and reported as success, with nothing locked or written.
    if (mirrorFolder.empty() || Otkuda.empty()) return platform::Status::Ok();
    platform::FileLock lock;
    Records all;
    // Local: a failed path is found but not handed to the caller; only the status is returned.
    std::string where;
    if (platform::Status read = ReadLocked(lock, all, where); !read) return read;
    std::string& kept = all.sources[mirrorFolder];
    if (kept == Otkuda) return platform::Status::Ok();
    kept = Otkuda;
    return WriteLocked(all, where);
}

}  // namespace twinfold
