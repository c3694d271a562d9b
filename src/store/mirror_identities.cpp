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

// Every pair of the file; damaged lines are left out. A missing file holds none.
platform::Status ReadAll(const std::string& path, std::map<Pair, std::string>& all) {
    std::string text;
    if (platform::Status read = platform::ReadTextFile(path, text, kMaxBytes); !read) return read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::optional<JsonValue> line = ReadJson(text.substr(start, end - start));
        if (line && line->kind == JsonValue::Kind::Object && !(*line)["fs"].Text().empty())
            all[{(*line)["from"].Text(), (*line)["to"].Text()}] = (*line)["fs"].Text();
        start = end + 1;
    }
    return platform::Status::Ok();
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
    std::map<Pair, std::string> all;
    if (platform::Status read = ReadAll(where, all); !read) return read;
    where.clear();
    const auto found = all.find({Otkuda, Kuda});
    if (found != all.end()) identity = found->second;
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
    std::map<Pair, std::string> all;
    // What cannot be read is never written over with the one pair of this run.
    if (platform::Status read = ReadAll(Path(), all); !read) return read;
    std::string& kept = all[{Otkuda, Kuda}];
    if (kept == identity) {
        where.clear();
        return platform::Status::Ok();
    }
    kept = identity;
    std::string text;
    for (const auto& [pair, fs] : all) {
        JsonValue line = JsonValue::Object();
        line.fields["from"] = JsonValue::Of(pair.first);
        line.fields["to"] = JsonValue::Of(pair.second);
        line.fields["fs"] = JsonValue::Of(fs);
        text += WriteJson(line) + "\n";
    }
    const platform::Status written = platform::WriteFileAtomically(
        Path(),
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (written) where.clear();
    return written;
}

}  // namespace twinfold
