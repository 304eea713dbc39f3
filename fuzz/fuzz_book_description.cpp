// Fuzzes the book description reader and the book record's queries: the
// input is a book.xml.
#include "fuzz/FuzzSupport.h"

#include "book/KXBookDecoder.h"
#include "book/KXPageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    fuzzsupport::writeScratch("book.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    KXPageDecoder::reset();
    auto book = KXBookDecoder::decode(fuzzsupport::scratchFolder());
    if (!book) return 0;
    // A NaN delay fails this comparison too.
    check(book->startDelay >= 0.1f, "the start delay is never below 0.1");
    check(book->width >= 0 && book->height >= 0, "a stored book size is never negative");
    // Signed, because against a size_t the -1 that starts the loop would convert to a huge value
    // and the loop would never run. With 2 sections, i takes -1, 0, 1 and 2.
    const int sections = static_cast<int>(book->sections.size());
    // Every query, one index past each end included.
    for (int i = -1; i <= sections; ++i) {
        // For an index outside the sections the sizes must still agree.
        check(book->getSectionSnapshots(i).size() == book->getSectionPages(i).size(),
              "one thumbnail entry per page of a section");
        check(book->getSectionSnapTitles(i).size() == book->getSectionPages(i).size(),
              "one title entry per page of a section");
        // The sub-page lists are asked for only at indexes -1 to 3, however many sections the
        // input declares.
        if (i < 4) check(book->getAllPageId(i, book->rootPath).size() == book->getSectionPages(i).size(),
                         "one sub-page list per page of a section");
    }
    // The results are dropped: these lookups only have to return without crashing.
    for (const auto& page : book->pages) {
        book->getPageIndex(page);
        book->getPageSection(page);
        book->getPageByID(page);
        book->getSnapshotTitle(page);
    }
    KXPageDecoder::close();
    return 0;
}
