/*
 * Makes a typed path absolute with the links of its existing part resolved, falling back to a
 * lexical cleanup, or to the input itself when absolute() fails.
 */
#include "cli/user_path.h"

#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace twinfold::cli {

std::string ResolvePath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) return path;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    return RemoveTrailingSlash(resolved.string());
}

}  // namespace twinfold::cli
