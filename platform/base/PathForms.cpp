/*
 * Turns paths absolute and detects symbolic links, reporting filesystem errors through return
 * values, not exceptions.
 */
#include "platform/base/PathForms.h"

#include <filesystem>

namespace base {

namespace fs = std::filesystem;

std::string absolutePath(std::string_view path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(std::string(path)), ec);
    if (ec) return std::string(path);
    // Normalising "/a/b/.." leaves "/a/", so trailing slashes are trimmed next.
    std::string out = full.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool isSymbolicLink(const std::string& path) {
    std::error_code ec;
    // A missing path yields not_found, hence false.
    return !path.empty() && fs::is_symlink(fs::symlink_status(path, ec));
}

} // namespace base
