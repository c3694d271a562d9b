#include "store/mirror_identities.h"

#include <map>
#include <utility>
#include <vector>

#include "notify/json_line.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/state_files.h"

namespace twinfold {

namespace {

constexpr size_t kMaxBytes = 16u << 20;
using Pair = std::pair<std::string, std::string>;

// What the file holds: the file system of each pair ({"from", "to", "fs"} lines) and the source
// of each mirror folder ({"mirror", "from"} lines).
struct Records {
    std::map<Pair, std::string> drives;
    std::map<std::string, std::string> sources;
};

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

platform::Status MirrorIdentities::Recorded(const std::string& Otkuda, const std::string& Kuda,
                                            std::optional<std::string>& identity,
                                            std::string& where) const {
    identity.reset();
    where = folder_;
    // The folder must take what this run will remember, or the next run has nothing to go by.
    if (platform::Status made = platform::MakeStateDir(folder_); !made) return made;
    where = Path() + ".lock";
    platform::FileLock lock;
    if (platform::Status locked = platform::FileLock::Acquire(where, lock); !locked) return locked;
    where = Path();
    Records all;
    if (platform::Status read = ReadAll(where, all); !read) return read;
    where.clear();
    const auto found = all.drives.find({Otkuda, Kuda});
    if (found != all.drives.end()) identity = found->second;
    return platform::Status::Ok();
}

platform::Status MirrorIdentities::Remember(const std::string& Otkuda, const std::string& Kuda,
                                            const std::string& identity, std::string& where) const {
    where.clear();
    if (identity.empty()) return platform::Status::Ok();
    where = folder_;
    if (platform::Status made = platform::MakeStateDir(folder_); !made) return made;
    where = Path() + ".lock";
    platform::FileLock lock;
    if (platform::Status locked = platform::FileLock::Acquire(where, lock); !locked) return locked;
    where = Path();
    Records all;
    // What cannot be read is never written over with the one pair of this run.
    if (platform::Status read = ReadAll(Path(), all); !read) return read;
    std::string& kept = all.drives[{Otkuda, Kuda}];
    if (kept == identity) {
        where.clear();
        return platform::Status::Ok();
    }
    kept = identity;
    const platform::Status written = WriteAll(Path(), all);
    if (written) where.clear();
    return written;
}

std::optional<std::string> MirrorIdentities::SourceOf(const std::string& mirrorFolder) const {
    platform::FileLock lock;
    platform::FileLock::Acquire(Path() + ".lock", lock);
    Records all;
    if (!ReadAll(Path(), all)) return std::nullopt;
    const auto found = all.sources.find(mirrorFolder);
    if (found == all.sources.end()) return std::nullopt;
    return found->second;
}

platform::Status MirrorIdentities::RememberSource(const std::string& mirrorFolder,
                                                  const std::string& Otkuda) const {
    if (mirrorFolder.empty() || Otkuda.empty()) return platform::Status::Ok();
    if (platform::Status made = platform::MakeStateDir(folder_); !made) return made;
    platform::FileLock lock;
    if (platform::Status locked = platform::FileLock::Acquire(Path() + ".lock", lock); !locked)
        return locked;
    Records all;
    if (platform::Status read = ReadAll(Path(), all); !read) return read;
    std::string& kept = all.sources[mirrorFolder];
    if (kept == Otkuda) return platform::Status::Ok();
    kept = Otkuda;
    return WriteAll(Path(), all);
}

}  // namespace twinfold
