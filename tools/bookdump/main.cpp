// bookdump DIR
//
// Reads the publication folder DIR (book.xml and book.dat) with the system's
// own readers and prints, as JSON on standard output, the book record, the
// page-pack index and the header of every page in the pack. Sizes are in
// book units (scale factors 1.0). Exit status: 0 when book.xml and book.dat
// were read, 1 when either could not be (a pack that cannot be read is said
// on standard error, after what could be read of it), 2 for a wrong command
// line.
#include "BookDump.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fprintf(stderr, "usage: bookdump DIR\n"
                             "Prints the book record and every page header of the publication folder DIR as JSON.\n");
        return argc == 2 ? 0 : 2;
    }
    std::string packProblem;
    auto json = bookdump::dumpPublication(argv[1], &packProblem);
    if (!json) {
        std::fprintf(stderr, "bookdump: no readable book.xml in %s\n", argv[1]);
        return 1;
    }
    std::cout << json->dump(2) << '\n';
    if (!packProblem.empty()) {
        std::cout.flush();
        std::fprintf(stderr, "bookdump: %s: %s\n", argv[1], packProblem.c_str());
        return 1;
    }
    return 0;
}
