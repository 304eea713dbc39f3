/*
 * Answers whether a path exists, turning away unusable paths before asking the platform's file
 * layer.
 */
#include "book/KXFileUtility.h"

#include "platform/base/Files.h"

bool KXFileUtility::checkFileAtPaht(const std::string& path) {
    // C file calls stop at a zero byte, so "a\0b" could otherwise be answered for "a".
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return base::Files::exists(path);
}
