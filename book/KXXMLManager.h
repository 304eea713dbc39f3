#pragma once
// The index of one page pack (book.dat):
//
//   bytes 0..3      N, big-endian unsigned 32-bit: length of the index
//   bytes 4..4+N-1  the index, UTF-8 XML: a root of any name whose
//                   "xmlIndex" children each hold "id", "startnumber" and
//                   "endnumber"
//   bytes 4+N..     the data area: the page XML texts one after another
//
// A page's text is the data-area bytes [startnumber, endnumber).
#include "book/KXXMLItem.h"

#include "platform/base/Files.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class KXXMLManager {
public:
    KXXMLManager();

    // Empties the entry list and appends one entry per "xmlIndex" child of
    // the root, in order. A text without a root element leaves it empty and
    // answers NO.
    bool decode(std::string_view indexText);
    // The first entry whose id equals `id`, or none (the empty id matches
    // nothing). The pointer is valid until `items` changes. Found through an
    // index by id that decode builds; once entries have been added or removed
    // by hand they are looked up one by one instead (an entry replaced in
    // place is not seen: decode again after such a change).
    const KXXMLItem* getXMLItem(const std::string& id) const;
    // The page text of the entry; "" for an id the index lacks, for a range
    // outside the data area and for bytes that are not valid UTF-8.
    std::string getStringByID(const std::string& id) const;
    // The same text, read in place: valid until `data` changes.
    std::string_view textByID(const std::string& id) const;
    // textByID without the UTF-8 check, for a reader that checks the bytes
    // itself (the XML parser refuses what is not UTF-8).
    std::string_view bytesByID(const std::string& id) const;

    std::vector<KXXMLItem> items;
    base::Bytes data;   // the whole content of book.dat
    int offset = 0;     // N + 4: file position of the data area

private:
    std::unordered_map<std::string, std::size_t> firstById_;   // id -> position of its first entry
    std::size_t indexedCount_ = 0;                             // items.size() when it was built
};
