#pragma once
// Two path helpers beside Files: a path made absolute, and whether a path is
// itself a symbolic link.
#include <string>
#include <string_view>

namespace base {

// The path made absolute against the working folder ("." and ".."
// components dropped, links not resolved, no trailing "/"); "" stays "".
std::string absolutePath(std::string_view path);
// The path itself is a symbolic link (not followed).
bool isSymbolicLink(const std::string& path);

} // namespace base
