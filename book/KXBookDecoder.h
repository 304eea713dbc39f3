#pragma once
// Reads the book description book.xml of a publication folder into a new
// KXBookEntity, and hands the android flag and the book size to the page
// decoder.
#include "book/KXBookEntity.h"

#include <memory>
#include <string>

class KXBookDecoder {
public:
    KXBookDecoder() = delete;

    // The book record of the folder's book.xml, or none when there is no
    // file, no readable text or no root element. A document book ("PDF",
    // "EPUB") keeps everything after its "BookType" at the start values.
    static std::shared_ptr<KXBookEntity> decode(const std::string& folder);
};
