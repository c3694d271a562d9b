/*
 * Slash handling for "/"-separated paths: JoinPath builds on AddBackslash and ExpandHome builds on
 * JoinPath, so all three follow one trailing-slash rule.
 */
#include "common/paths.h"

namespace twinfold {

std::string AddBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

std::string RemoveTrailingSlash(const std::string& path) {
    if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return AddBackslash(folder) + name;
}

std::string ExpandHome(const std::string& path, const std::string& home) {
    if (home.empty() || path.empty() || path[0] != '~') return path;
    if (path.size() == 1 || path == "~/") return home;
    if (path[1] != '/') return path;
    // With home "/home/u", "~/docs" gives "/home/u/docs". A home that already ends in "/" gets no
    // second one.
    return JoinPath(home, path.substr(2));
}

}  // namespace twinfold
