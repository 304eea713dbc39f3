#pragma once
// Writes the framework's pictures and sounds into a resources folder.
#include <string>
#include <vector>

namespace artmaker {

class Maker {
public:
    // Every file make() writes, relative to the output folder: each picture
    // at scale 1 and 2, then the page-turn sound in its bundle.
    static std::vector<std::string> outputFiles();

    // Writes every file of outputFiles() into `outDir` (created when
    // missing), each one atomically; other files there are left alone.
    // When `expected` is not empty it must name exactly the files of
    // outputFiles() (in any order), else nothing is written: the build
    // lists what it expects, and a picture missing on either side is an
    // error. False with `error` set on failure.
    static bool make(const std::string& outDir, const std::vector<std::string>& expected, std::string& error);
};

} // namespace artmaker
