// The host's page keys in a document book's reader screen, for the sample
// PDF book and the sample EPUB book (laid out and shown by the real browser
// engine): Left and Right turn one page back and forward, as the reader's
// own strips and swipes do, and nothing before the first page or past the
// last; Home and Backspace have nothing to do there.
#include "host/HostInput.h"
#include "tests/host/HostLaunching.h"

#include "book/KXBookController.h"
#include "book/bookLoom.h"
#include "readers/EPubViewController.h"
#include "readers/KXReaderViewController.h"
#include "readers/ReaderDocument.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/web/Browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace host_reader_keys_test {

namespace {

using hosttest::spinUntil;

// One second of the virtual clock, with the browser's answers let in.
void settle() {
    for (int i = 0; i < 100; ++i) {
        base::RunLoop::main().advance(0.01);
        std::this_thread::sleep_for(2ms);
    }
}

// A sample book with a reader screen: where the build packs it, whether
// its screen needs the browser, and the page that screen shows (1 the
// first) with the book's page count, once the screen is ready (0 before).
struct ReaderBook {
    const char* folder;
    bool needsBrowser;
    std::function<int(const KXBookController&)> page;
    std::function<int(const KXBookController&)> count;
};

const ReaderBook kPdf{
    "book-pdf", false,
    [](const KXBookController& c) {
        auto reader = std::dynamic_pointer_cast<KXReaderViewController>(c.readerViewController);
        return reader && reader->getDocument() ? reader->getDocument()->pageNumber() : 0;
    },
    [](const KXBookController& c) {
        auto reader = std::dynamic_pointer_cast<KXReaderViewController>(c.readerViewController);
        return reader && reader->getDocument() ? reader->getDocument()->pageCount() : 0;
    }};

const ReaderBook kEpub{
    "book-epub", true,
    [](const KXBookController& c) {
        auto screen = std::dynamic_pointer_cast<EPubViewController>(c.ePubViewController);
        return screen ? screen->getCurPageIndex() : 0;
    },
    [](const KXBookController& c) {
        auto screen = std::dynamic_pointer_cast<EPubViewController>(c.ePubViewController);
        return screen && !screen->isOpening() && !screen->isPaginating() ? screen->getTotalPagesCount() : 0;
    }};

// The book of a row, by its folder.
const ReaderBook& readerBook(const std::string& folder) { return folder == kPdf.folder ? kPdf : kEpub; }

class HostReaderKeys : public hosttest::HostLaunching<::testing::TestWithParam<const char*>> {};

} // namespace

TEST_P(HostReaderKeys, LeftAndRightTurnOnePageEachWayWithinTheBook) {
    const ReaderBook& book = readerBook(GetParam());
    if (book.needsBrowser && web::Browser::program().empty()) GTEST_SKIP() << "no headless browser installed";
    ASSERT_TRUE(ui::Device::current().useProfile("tablet"));
    launchHost(std::string(BOOKLOOM_BINARY_DIR) + "/resources/" + book.folder, false);
    base::RunLoop::main().advance(3);
    base::Strong<bookLoom> facade = bookLoom::openedBook();
    ASSERT_TRUE(facade && facade->bookController);
    const KXBookController& controller = *facade->bookController;
    ASSERT_TRUE(spinUntil([&] { return book.count(controller) > 0; })) << "the reader screen gets its book";
    const int count = book.count(controller);
    ASSERT_GE(count, 3);
    ASSERT_EQ(book.page(controller), 1);

    struct Step {
        const char* key;
        bool taken;
        int page;
    };
    std::vector<Step> steps{{"left", true, 1}, {"right", true, 2}, {"right", true, 3}, {"left", true, 2},
                            {"home", false, 2}, {"back", false, 2}};
    for (int page = 3; page <= count + 1; ++page) steps.push_back({"right", true, std::min(page, count)});
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.key << " to page " << s.page);
        EXPECT_EQ(HostInput::pressKey(s.key), s.taken);
        spinUntil([&] { return book.page(controller) == s.page; });
        settle();
        ASSERT_EQ(book.page(controller), s.page);
    }
}

std::string bookName(const ::testing::TestParamInfo<const char*>& param) {
    return &readerBook(param.param) == &kPdf ? "Pdf" : "Epub";
}

INSTANTIATE_TEST_SUITE_P(Books, HostReaderKeys, ::testing::Values(kPdf.folder, kEpub.folder), bookName);

} // namespace host_reader_keys_test
