#pragma once
// A small file utility: whether something exists at a path.
#include <string>

class KXFileUtility {
public:
    KXFileUtility() = delete;

    // YES when a file or folder exists at the path (a link counts by what
    // it points to). The empty path answers NO.
    static bool checkFileAtPaht(const std::string& path);
};
