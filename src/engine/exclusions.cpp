#include "engine/exclusions.h"

#include <fnmatch.h>

#include <array>
#include <string>

namespace twinfold {

namespace {

std::vector<std::string> SplitSegments(std::string_view text) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string_view::npos ? text.size() : slash;
        // "a//b" means what "a/b" does.
        if (end > start) segments.emplace_back(text.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

bool SegmentMatches(const std::string& pattern, const char* name) {
    return fnmatch(pattern.c_str(), name, 0) == 0;
}

// Pattern segments from `p` against path segments from `s`; "**" takes none or more of them,
// at the end at least one (what is inside the folder, not the folder itself).
bool MatchSegments(const std::vector<std::string>& pattern, size_t p, const char* const* path,
                   size_t count, size_t s) {
    while (p < pattern.size()) {
        if (pattern[p] == "**") {
            if (p + 1 == pattern.size()) return s < count;
            for (size_t skip = s; skip <= count; ++skip) {
                if (MatchSegments(pattern, p + 1, path, count, skip)) return true;
            }
            return false;
        }
        if (s == count || !SegmentMatches(pattern[p], path[s])) return false;
        ++p;
        ++s;
    }
    return s == count;
}

// The relative path, split in place at its slashes. Held on the stack for ordinary depths,
// so that asking about an entry allocates nothing.
class SplitPath {
  public:
    SplitPath(std::string_view folder, const std::string& name) {
        const size_t length = folder.size() + name.size();
        if (length + 1 > stack_.size()) {
            heap_.resize(length + 1);
            text_ = heap_.data();
        } else {
            text_ = stack_.data();
        }
        folder.copy(text_, folder.size());
        name.copy(text_ + folder.size(), name.size());
        text_[length] = '\0';
        // The slashes become the ends of the segments.
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i) {
            if (i < length && text_[i] != '/') continue;
            text_[i] = '\0';
            if (i > start) Push(text_ + start);
            start = i + 1;
        }
    }

    const char* const* Segments() const {
        return count_ <= kStackSegments ? fixed_.data() : more_.data();
    }
    size_t Count() const { return count_; }

  private:
    static constexpr size_t kStackSegments = 64;

    void Push(const char* segment) {
        if (count_ < kStackSegments) {
            fixed_[count_] = segment;
        } else {
            if (more_.empty()) more_.assign(fixed_.begin(), fixed_.end());
            more_.push_back(segment);
        }
        ++count_;
    }

    std::array<char, 1024> stack_;
    std::string heap_;
    char* text_ = nullptr;
    std::array<const char*, kStackSegments> fixed_{};
    std::vector<const char*> more_;
    size_t count_ = 0;
};

}  // namespace

ExclusionRules::ExclusionRules(const std::vector<std::string>& patterns) {
    for (const std::string& text : patterns) {
        std::string_view rest = text;
        Pattern pattern;
        if (!rest.empty() && rest.back() == '/') {
            pattern.foldersOnly = true;
            while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        }
        // A slash at the start or inside ties the pattern to the top of the tree.
        pattern.anchored = rest.find('/') != std::string_view::npos;
        if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        pattern.segments = SplitSegments(rest);
        if (pattern.segments.empty()) continue;
        for (const std::string& segment : pattern.segments) {
            if (segment == "**") pattern.hasDoubleStar = true;
        }
        if (pattern.anchored) anyAnchored_ = true;
        for (size_t i = 0; i < pattern.segments.size(); ++i) {
            if (i > 0) pattern.whole += '/';
            pattern.whole += pattern.segments[i];
        }
        patterns_.push_back(std::move(pattern));
    }
}

bool ExclusionRules::Excludes(std::string_view folder, const std::string& name,
                              bool isFolder) const {
    // Unanchored single names first: the common case, one call on the name as it is.
    for (const Pattern& pattern : patterns_) {
        if (pattern.anchored || (pattern.foldersOnly && !isFolder)) continue;
        if (pattern.segments.size() == 1 && !pattern.hasDoubleStar) {
            if (SegmentMatches(pattern.whole, name.c_str())) return true;
        }
    }
    bool needPath = anyAnchored_;
    for (const Pattern& pattern : patterns_) {
        if (!pattern.anchored && pattern.hasDoubleStar) needPath = true;
    }
    if (!needPath) return false;
    SplitPath path(folder, name);
    for (const Pattern& pattern : patterns_) {
        if (pattern.foldersOnly && !isFolder) continue;
        if (!pattern.anchored) {
            // "**" alone (or "**/x"): any depth, so against the whole path with a free start.
            if (!pattern.hasDoubleStar) continue;
            for (size_t start = 0; start < path.Count(); ++start) {
                if (MatchSegments(pattern.segments, 0, path.Segments(), path.Count(), start))
                    return true;
            }
            continue;
        }
        if (pattern.hasDoubleStar &&
            MatchSegments(pattern.segments, 0, path.Segments(), path.Count(), 0)) {
            return true;
        }
        if (!pattern.hasDoubleStar && pattern.segments.size() == path.Count()) {
            bool all = true;
            for (size_t i = 0; all && i < path.Count(); ++i) {
                all = SegmentMatches(pattern.segments[i], path.Segments()[i]);
            }
            if (all) return true;
        }
    }
    return false;
}

}  // namespace twinfold
