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

// Every pair of the file; damaged lines are left out.
std::map<Pair, std::string> ReadAll(const std::string& path) {
    std::map<Pair, std::string> all;
    std::string text;
    if (!platform::ReadTextFile(path, text, kMaxBytes)) return all;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::optional<JsonValue> line = ReadJson(text.substr(start, end - start));
        if (line && line->kind == JsonValue::Kind::Object && !(*line)["fs"].Text().empty())
            all[{(*line)["from"].Text(), (*line)["to"].Text()}] = (*line)["fs"].Text();
        start = end + 1;
    }
    return all;
}

}  // namespace

std::optional<std::string> MirrorIdentities::Recorded(const std::string& Otkuda,
                                                      const std::string& Kuda) const {
    platform::FileLock lock;
    platform::FileLock::Acquire(Path() + ".lock", lock);
    const std::map<Pair, std::string> all = ReadAll(Path());
    const auto found = all.find({Otkuda, Kuda});
    if (found == all.end()) return std::nullopt;
    return found->second;
}

platform::Status MirrorIdentities::Remember(const std::string& Otkuda, const std::string& Kuda,
                                            const std::string& identity) const {
    if (identity.empty()) return platform::Status::Ok();
    if (platform::Status made = platform::MakeStateDir(folder_); !made) return made;
    platform::FileLock lock;
    if (platform::Status locked = platform::FileLock::Acquire(Path() + ".lock", lock); !locked)
        return locked;
    std::map<Pair, std::string> all = ReadAll(Path());
    std::string& kept = all[{Otkuda, Kuda}];
    if (kept == identity) return platform::Status::Ok();
    kept = identity;
    std::string text;
    for (const auto& [pair, fs] : all) {
        JsonValue line = JsonValue::Object();
        line.fields["from"] = JsonValue::Of(pair.first);
        line.fields["to"] = JsonValue::Of(pair.second);
        line.fields["fs"] = JsonValue::Of(fs);
        text += WriteJson(line) + "\n";
    }
    return platform::WriteFileAtomically(
        Path(),
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace twinfold
