#pragma once
// Helpers of the book controller and facade tests: small publications
// written on disk from a few book.xml settings, and opening them on a
// device profile.
#include "tests/support/TempDir.h"

#include <optional>
#include <string>

class KXBookController;

namespace bookctltest {

// The book.xml settings a test varies; an empty text leaves the element out.
struct BookSpec {
    std::string bookType = "interact_book_hor";
    std::string deviceType;
    std::string navType = "threed_navigation_view";
    std::string flipType;
    std::string width = "1024";
    std::string height = "768";
    // NO: a book.xml without "BookInfo".
    bool withInfo = true;
};

// Writes `folder`/book.xml as `spec` describes it (one section of two pages, with no
// page pack: nothing here shows a page) and answers the folder.
std::string writeBook(const std::string& folder, const BookSpec& spec);

// Runs the main loop until the EPUB screen of `controller` (if it has one)
// has finished opening its archive, which happens off the main loop; gives
// up after 20 s.
void waitForDocumentOpening(const KXBookController& controller);

} // namespace bookctltest
