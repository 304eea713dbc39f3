// bookdump DIR
//
// Reads the publication folder DIR (book.xml and book.dat) with the system's
// own readers and prints, as JSON on standard output, the book record, the
// page-pack index and the header of every page in the pack. Sizes are in
// book units (scale factors 1.0). Exit status: 0 when book.xml was read,
// 1 when it could not be, 2 for a wrong command line.
#include "BookDump.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fprintf(stderr, "usage: bookdump DIR\n"
                             "Prints the book record and every page header of the publication folder DIR as JSON.\n");
        return argc == 2 ? 0 : 2;
    }
    auto json = bookdump::dumpPublication(argv[1]);
    if (!json) {
        std::fprintf(stderr, "bookdump: no readable book.xml in %s\n", argv[1]);
        return 1;
    }
    std::cout << json->dump(2) << '\n';
    return 0;
}
