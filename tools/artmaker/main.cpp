// artmaker: draws the framework's own pictures and makes its sounds.
//
//   artmaker OUT [FILE...]   write every picture (at scale 1 and 2) and the
//                            page-turn sound into OUT; the FILEs, when given,
//                            must be exactly the files written (relative to OUT)
//   artmaker --list          print the files it writes, one a line
#include "tools/artmaker/Maker.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: artmaker OUT [FILE...]\n"
                 "       artmaker --list\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string first = argv[1];
    if (first == "--list") {
        if (argc != 2) return usage();
        for (const auto& f : artmaker::Maker::outputFiles()) std::cout << f << '\n';
        return 0;
    }
    if (first.empty() || first[0] == '-') return usage();
    std::vector<std::string> expected(argv + 2, argv + argc);
    std::string error;
    if (!artmaker::Maker::make(first, expected, error)) {
        std::cerr << "artmaker: " << error << '\n';
        return 1;
    }
    return 0;
}
