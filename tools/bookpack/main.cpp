// bookpack: builds a publication folder from its sources, and lists the page
// index of a pack.
//
//   bookpack pack SRC OUT      copy SRC (book.xml, media) to OUT and write OUT/book.dat
//   bookpack list FILE         print "id<TAB>start<TAB>end" for each index entry
#include "tools/bookpack/Packer.h"

#include <cstring>
#include <iostream>

namespace {

int usage() {
    std::cerr << "usage: bookpack pack SRC OUT\n"
                 "       bookpack list OUT/book.dat\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string error;
    if (std::strcmp(argv[1], "pack") == 0 && argc == 4) {
        std::vector<std::string> warnings;
        bool ok = bookpack::Packer::pack(argv[2], argv[3], error, warnings);
        for (const auto& w : warnings) std::cerr << "bookpack: warning: " << w << '\n';
        if (!ok) {
            std::cerr << "bookpack: " << error << '\n';
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "list") == 0 && argc == 3) {
        if (!bookpack::Packer::list(argv[2], std::cout, error)) {
            std::cerr << "bookpack: " << error << '\n';
            return 1;
        }
        return 0;
    }
    return usage();
}
