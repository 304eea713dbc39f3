// Fuzzes the page-pack index: the input is a whole book.dat.
#include "fuzz/FuzzSupport.h"

#include "book/KXPageDecoder.h"
#include "book/KXXMLManager.h"
#include "platform/base/Files.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    fuzzsupport::writeScratch("book.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    // Each input reuses the same file name, so an index kept from the previous one would describe
    // bytes that are gone.
    KXPageDecoder::close();
    KXPageDecoder::initXmlManager(fuzzsupport::scratchFolder());
    const KXXMLManager* index = KXPageDecoder::xmlManager();
    check(index != nullptr, "an index exists after initXmlManager");
    // The lower bound is tested first, so a negative offset never reaches the cast, where it would
    // become huge. An offset equal to the size passes: the data area is then empty.
    check(index->items.empty() || (index->offset >= 4 && static_cast<std::size_t>(index->offset) <= size),
          "entries only when the data area lies inside the file");
    std::size_t headers = 0;
    for (const auto& item : index->items) {
        const std::string text = index->getStringByID(item.itemid);
        // A repeated id reads as its first entry.
        const KXXMLItem* first = index->getXMLItem(item.itemid);
        // The address comparison relies on item being a reference into items, not a copy. With ids
        // a, b, a the third entry must look up the first.
        check(item.itemid.empty() ? first == nullptr : first != nullptr && first <= &item,
              "lookup finds the first entry of an id, never one for the empty id");
        if (!text.empty()) {
            check(base::Files::isValidUtf8(text), "page texts are valid UTF-8");
            // The end is exclusive: start 10 and end 25 mean 15 bytes. The order test runs before
            // the subtraction, which could otherwise wrap.
            check(first->start >= 0 && first->end >= first->start &&
                      text.size() == static_cast<std::size_t>(first->end) - static_cast<std::size_t>(first->start),
                  "page texts are exactly their entry's range");
        }
        // Read a few headers through the index, as the turners do.
        if (headers++ < 4) {
            // Entries without text count towards the four as well, and must still give a record.
            auto page = KXPageDecoder::decode(item.itemid, fuzzsupport::scratchFolder());
            check(page != nullptr, "a header read always gives a record");
        }
    }
    KXPageDecoder::close();
    return 0;
}
