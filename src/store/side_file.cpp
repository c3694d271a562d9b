/*
 * Converts between the side file's TOML text and SideSettings, and reads and writes that file.
 * Reading parses the whole text with toml++, flattens nested tables into dotted keys, and keeps
 * the entries under the top-level tasks table apart, one flat map per mirror folder name. Writing
 * reverses this by splitting each dotted key back into nested tables. LoadSideFile clears the
 * settings before reading, so a missing or damaged file leaves them empty, and SaveSideFile marks
 * them saved only after the atomic write succeeded.
 */
#include "store/side_file.h"

#include <toml++/toml.h>
#include <cerrno>
#include <sstream>

namespace twinfold {
namespace {

// The only top-level name that is read as per-task tables rather than as a program-wide group.
constexpr std::string_view kTasksTable = "tasks";

// What TOML holds that a setting can be; dates and mixed arrays are no settings of ours.
bool ToValue(const toml::node& node, SideValue& value) {
    if (const auto* b = node.as_boolean()) return value = b->get(), true;
    if (const auto* i = node.as_integer()) return value = i->get(), true;
    if (const auto* f = node.as_floating_point()) return value = f->get(), true;
    if (const auto* s = node.as_string()) return value = s->get(), true;
    if (const auto* a = node.as_array()) {
        std::vector<std::string> texts;
        for (const toml::node& item : *a) {
            const auto* s = item.as_string();
            if (s == nullptr) return false;
            texts.push_back(s->get());
        }
        return value = std::move(texts), true;
    }
    return false;
}

// Recurses into inner tables and joins the names with dots, so [versions] keep_days = 3 becomes
// versions.keep_days. When two spellings lead to the same dotted name, the one visited last wins
// through insert_or_assign. Values that ToValue rejects are skipped silently.
void Flatten(const toml::table& table, const std::string& prefix, SideValues& out) {
    for (const auto& [key, node] : table) {
        const std::string name =
            prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
        if (const auto* inner = node.as_table()) {
            Flatten(*inner, name, out);
            continue;
        }
        SideValue value;
        if (ToValue(node, value)) out.insert_or_assign(name, std::move(value));
    }
}

// Walks the dotted key one part at a time. For versions.keep_days it finds or creates the table
// versions and then sets keep_days in it. insert leaves an existing table in place, so keys of the
// same group end up side by side.
void Insert(toml::table& table, std::string_view key, const SideValue& value) {
    toml::table* place = &table;
    size_t start = 0;
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', start)) {
        const std::string part(key.substr(start, dot - start));
        auto [it, added] = place->insert(part, toml::table{});
        toml::table* inner = it->second.as_table();
        if (inner == nullptr) return;  // a value already has that name; keys are ours, never so
        place = inner;
        start = dot + 1;
    }
    const std::string last(key.substr(start));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // A string list has to be rebuilt as a TOML array; each other alternative of the
            // variant is a scalar that insert_or_assign takes as it is.
            if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                toml::array array;
                for (const std::string& text : v) array.push_back(text);
                place->insert_or_assign(last, std::move(array));
            } else {
                place->insert_or_assign(last, v);
            }
        },
        value);
}

}  // namespace

// Keeps everything up to and including the last slash, so /home/u/data/x gives /home/u/data/
// followed by the side file name. A path with no slash gives the bare name.
std::string SideFilePath(const std::string& dataPath) {
    const size_t slash = dataPath.rfind('/');
    return slash == std::string::npos ? std::string(kSideFileName)
                                      : dataPath.substr(0, slash + 1) + kSideFileName;
}

bool ParseSideText(std::string_view text, SideSettings& settings, std::string& reason) {
    toml::table root;
    // toml::parse throws parse_error on bad text. The reason carries the parser's description and
    // the line where the error begins.
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        std::ostringstream where;
        where << error.description() << " (line " << error.source().begin.line << ")";
        reason = where.str();
        return false;
    }
    SideValues values;
    std::map<std::string, SideValues, std::less<>> tasks;
    // A top-level entry goes one of three ways: the tasks table is split per mirror folder, any
    // other table is flattened under its own name, and a bare value keeps its plain name.
    for (const auto& [key, node] : root) {
        if (key.str() == kTasksTable) {
            const auto* all = node.as_table();
            // A tasks entry that is not a table, or a task entry inside it that is not a table, is
            // skipped rather than failing the whole file.
            if (all == nullptr) continue;
            for (const auto& [mirror, own] : *all) {
                const auto* table = own.as_table();
                if (table == nullptr) continue;
                Flatten(*table, "", tasks[std::string(mirror.str())]);
            }
            continue;
        }
        if (const auto* table = node.as_table()) {
            Flatten(*table, std::string(key.str()), values);
            continue;
        }
        SideValue value;
        if (ToValue(node, value)) values.insert_or_assign(std::string(key.str()), std::move(value));
    }
    // Reached only after a full parse, so a parse error leaves settings untouched.
    settings.Replace(std::move(values), std::move(tasks));
    return true;
}

// Program-wide keys are written at the top level, and each mirror folder's keys go in their own
// table under tasks.
std::string SideText(const SideSettings& settings) {
    toml::table root;
    for (const auto& [key, value] : settings.Values()) Insert(root, key, value);
    toml::table tasks;
    for (const auto& [mirror, values] : settings.Tasks()) {
        toml::table own;
        for (const auto& [key, value] : values) Insert(own, key, value);
        tasks.insert_or_assign(mirror, std::move(own));
    }
    // The tasks table is added only when some task has values, so settings without any per-task
    // values produce no empty tasks table.
    if (!tasks.empty()) root.insert_or_assign(std::string(kTasksTable), std::move(tasks));
    std::ostringstream out;
    out << "# Velmor Twinfold: settings beside Posl.ofs, written by the program.\n\n"
        << root << "\n";
    return out.str();
}

SideFileResult LoadSideFile(const std::string& path, SideSettings& settings, std::string& reason) {
    // Cleared first, so every failing return below leaves empty settings.
    settings.Replace({}, {});
    reason.clear();
    std::vector<uint8_t> bytes;
    const platform::Status status = platform::ReadWholeFile(path, bytes, kMaxSideFileBytes);
    if (!status) {
        // A missing file (ENOENT) is not damage. Any other read failure, including one caused by
        // the size limit handed to the read, counts as damaged.
        if (status.error == ENOENT) return SideFileResult::Missing;
        reason = status.Message();
        return SideFileResult::Damaged;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // ParseSideText fails before touching settings, so damaged text also leaves the empty settings
    // from the clearing above.
    if (!ParseSideText(text, settings, reason)) return SideFileResult::Damaged;
    return SideFileResult::Loaded;
}

platform::Status SaveSideFile(const std::string& path, SideSettings& settings,
                              const platform::WriteFault& fault) {
    const std::string text = SideText(settings);
    const platform::Status status = platform::WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), fault);
    // Only a successful write marks the settings saved.
    if (status) settings.MarkSaved();
    return status;
}

}  // namespace twinfold
