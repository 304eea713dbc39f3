#pragma once
// What the EPUB benchmarks share to make their books: a folder of their own
// under /tmp, source files written into it, and the sources zipped as a book.

#include "platform/base/Files.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace epub_bench {

// Makes a new folder "/tmp/<prefix>-XXXXXX" (or answers "/tmp" if it cannot).
inline std::string makeWorkFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string("/tmp");
}

// Writes a file of a book's sources, making its folder.
inline void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!base::Files::writeAtomic(path, text)) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

// Zips a folder of sources into a book with Python's zipfile: the mimetype
// entry first and stored, the rest deflated in name order.
inline bool zipFolder(const std::string& src, const std::string& out) {
    const std::string command =
        "cd '" + src + "' && python3 -c \"import os, zipfile\n"
        "z = zipfile.ZipFile('" + out + "', 'w')\n"
        "z.write('mimetype', compress_type=zipfile.ZIP_STORED)\n"
        "for d, _, fs in sorted(os.walk('.')):\n"
        "    for f in sorted(fs):\n"
        "        p = os.path.relpath(os.path.join(d, f))\n"
        "        if p != 'mimetype': z.write(p, compress_type=zipfile.ZIP_DEFLATED)\n"
        "z.close()\"";
    return std::system(command.c_str()) == 0;
}

} // namespace epub_bench
