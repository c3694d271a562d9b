#pragma once
// What a task leaves out of its mirror: patterns in the manner of .gitignore, compiled once per
// run and asked about every entry of both trees.
//
//   *.tmp        a name at any depth
//   node_modules/  folders only (a trailing "/"), at any depth
//   /Cache/      anchored at the top of the mirror (a leading "/")
//   a/b/*.log    a "/" inside anchors the pattern too
//   **/build/    "**" stands for any number of folders, none included
//   a/**/b       ... also in the middle; "a/**" is everything inside a
//
// "*", "?" and "[...]" never match a "/"; a name beginning with a dot is matched like any other.
// Names are byte strings: the patterns match them byte for byte, whatever their encoding.
// An excluded folder is not entered, so everything below it is left out with it.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace twinfold {

// The side file's key of a task's patterns (a list of texts, keyed by the mirror folder).
inline constexpr std::string_view kExcludePatternsKey = "exclude.patterns";

class ExclusionRules {
  public:
    ExclusionRules() = default;
    // Blank patterns are ignored; surrounding spaces are kept (a name may end with one).
    explicit ExclusionRules(const std::vector<std::string>& patterns);

    bool Empty() const { return patterns_.empty(); }

    // `folder`: the path of the entry's folder relative to the top of the tree, empty at the
    // top, else ending with "/"; `name`: the entry's own name.
    bool Excludes(std::string_view folder, const std::string& name, bool isFolder) const;

  private:
    struct Pattern {
        // Anchored patterns are matched against the whole relative path, split into segments;
        // the others against the name alone (one segment).
        std::vector<std::string> segments;
        bool anchored = false;
        bool foldersOnly = false;
        bool hasDoubleStar = false;
        std::string whole;  // the segments joined, for the one-call match without "**"
    };

    std::vector<Pattern> patterns_;
    bool anyAnchored_ = false;
};

// An entry left out of a run, relative to the top of the tree (folders end with "/").
struct LeftOutEntry {
    std::string path;
    int64_t size = 0;       // -1 for a folder
    int64_t time = 0;       // UTC seconds
    bool inMirror = false;  // seen in the mirror's tree, not the source's
};

// Collects the entries left out while the trees are read, from any of the reading threads.
class LeftOutList {
  public:
    void Add(LeftOutEntry entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<LeftOutEntry> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(entries_);
    }

  private:
    std::mutex mutex_;
    std::vector<LeftOutEntry> entries_;
};

}  // namespace twinfold
