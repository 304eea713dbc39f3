/*
 * Turns a publication's book.xml into a filled KXBookEntity in one pass from top to bottom. decode
 * loads and parses the text, then lets readBookInfo take the general settings; its false result
 * ends the reading early, and otherwise decode goes on to snapshots, pages, the start page and
 * sections. Small helpers supply the fallbacks for absent elements, so a sparse description still
 * gives a record. The page decoder's android flag and book size are static, shared state, so
 * decoding a second book overwrites what the first one set.
 */
#include "book/KXBookDecoder.h"

#include "book/KXPageDecoder.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/xml/Document.h"

#include <optional>

namespace {

// An absent element and an empty one both come back as "". Fields that must keep their start value
// when the element is absent test the node themselves instead.
std::string bookTextOf(const std::optional<xml::Node>& node) { return node ? node->text() : std::string(); }

// A "Source" that names no image of the author's: empty, or a full-width
// hyphen-minus (U+FF0D) followed by "1".
bool isNoSource(const std::string& source) { return source.empty() || source == "\xEF\xBC\x8D" "1"; }

std::shared_ptr<KXButtonEntity> readButton(const xml::Node& element) {
    auto button = std::make_shared<KXButtonEntity>();
    button->x = base::readFloat(bookTextOf(element.firstChild("X")));
    button->y = base::readFloat(bookTextOf(element.firstChild("Y")));
    button->width = base::readFloat(bookTextOf(element.firstChild("Width")));
    button->height = base::readFloat(bookTextOf(element.firstChild("Height")));
    button->isVisible = bookTextOf(element.firstChild("isVisible")) == "true";
    button->btnImg = bookTextOf(element.firstChild("Source"));
    button->btnHighlightImg = bookTextOf(element.firstChild("SelectedSource"));
    // An explicit "UserDefNav" wins over the guess from the image. Without it, a "Source" of
    // "home.png" makes the button user-defined, while an empty one does not.
    if (auto userDef = element.firstChild("UserDefNav"))
        button->isUserDef = base::platformBool(userDef->text());
    else
        button->isUserDef = !isNoSource(button->btnImg);
    return button;
}

// The book field that takes a button of this "Type", or none.
std::shared_ptr<KXButtonEntity>* buttonSlot(KXBookEntity& book, const std::string& type) {
    // The match is exact and case-sensitive. Null tells the caller that the book has no field for
    // this type.
    if (type == "home_page_btn") return &book.homeBtn;
    if (type == "next_page_btn") return &book.rightBtn;
    if (type == "pre_page_btn") return &book.leftBtn;
    if (type == "open_navigate_btn") return &book.snapBtn;
    if (type == "ver_open_navigate_btn") return &book.vsnapBtn;
    if (type == "ver_pre_page_btn") return &book.vleftBtn;
    if (type == "ver_next_page_btn") return &book.vrightBtn;
    if (type == "ver_home_page_btn") return &book.vhomeBtn;
    if (type == "bg_audio_btn") return &book.bgMusicBtn;
    if (type == "search_page_btn") return &book.searchBtn;
    return nullptr;
}

// A book size of 0 or less (missing, zero, negative or unreadable text) is
// replaced by the default of the book's mode, so no later division by the
// book size gives an infinite or undefined factor.
int bookSize(const std::optional<xml::Node>& element, int fallback) {
    if (!element) return fallback;
    const int value = base::readInt(element->text());
    return value > 0 ? value : fallback;
}

// Returns false for a document book, whose description ends after "BookType".
bool readBookInfo(KXBookEntity& book, const xml::Node& info) {
    auto platform = info.firstChild("PlatformType");
    // Runs before the document-book return and also when the element is absent, so a flag left
    // true by an earlier book is cleared here for every description that has a "BookInfo".
    KXPageDecoder::setAndroidType(platform && platform->text() == "android_platform");
    if (auto device = info.firstChild("DeviceType")) book.deviceType = device->text();
    if (auto name = info.firstChild("Name")) book.name = name->text();

    book.bookType = bookTextOf(info.firstChild("BookType"));
    // Both mode flags must be set before the sizes are read, because the default size depends on
    // isVerticalMode.
    book.isVerHorMode = book.bookType == "interact_book_hor_ver";
    book.isVerticalMode = book.bookType == "interact_book_ver";
    if (book.bookType == "PDF" || book.bookType == "EPUB") return false;

    book.navType = "threed_navigation_view";
    if (auto nav = info.firstChild("BookNavType")) book.navType = nav->text();

    // A vertical book with a "BookWidth" of "0" gets 768 and, without a "BookHeight", 1024. Every
    // other interactive book, the "interact_book_hor_ver" one included, falls back to 1024 x 768.
    book.width = bookSize(info.firstChild("BookWidth"), book.isVerticalMode ? 768 : 1024);
    KXPageDecoder::setBookWidth(static_cast<float>(book.width));
    book.height = bookSize(info.firstChild("BookHeight"), book.isVerticalMode ? 1024 : 768);
    KXPageDecoder::setBookHeight(static_cast<float>(book.height));

    if (auto navi = info.firstChild("IsLoadNavigation")) book.isLoadNavi = base::platformBool(navi->text());
    // Only the exact text "false" switches this off; "False" or "0" leaves the start value in
    // place.
    if (auto snap = info.firstChild("IsLoadSnap"))
        if (snap->text() == "false") book.isLoadSnap = false;

    if (auto buttons = info.firstChild("Buttons")) {
        for (auto element = buttons->firstChild("Button"); element; element = element->nextSibling("Button")) {
            auto button = readButton(*element);
            // A button of an unknown type is dropped, and a later button of the same type replaces
            // the earlier one.
            if (auto* slot = buttonSlot(book, bookTextOf(element->firstChild("Type")))) *slot = std::move(button);
        }
    }

    book.filpType = bookTextOf(info.firstChild("BookFlipType"));
    if (auto home = info.firstChild("HomePageID")) book.homepageid = home->text();
    if (auto music = info.firstChild("BackgroundMusicId")) book.backgroundMusic = music->text();
    if (auto start = info.firstChild("StartPageTime")) {
        const std::string text = start->text();
        if (!text.empty()) {
            float seconds = base::readTimeSpan(text);
            // Keeps the delay at 0.1 seconds or more: "0" gives 0.1, and two seconds stay 2.0. An
            // absent or empty element leaves the entity's own start value.
            if (seconds <= 0.1f) seconds = 0.1f;
            book.startDelay = seconds;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<KXBookEntity> KXBookDecoder::decode(const std::string& folder) {
    auto bytes = base::Files::readText(base::Files::appendComponent(folder, "book.xml"));
    if (!bytes) return nullptr;
    auto doc = xml::Document::parse(*bytes);
    if (!doc) return nullptr;
    const xml::Node root = doc->root();

    auto book = std::make_shared<KXBookEntity>();
    book->rootPath = folder;
    // Without a "BookInfo" element the reading continues, and the page decoder keeps its earlier
    // flag and size. A document book returns here as a valid record, not as a failure.
    if (auto info = root.firstChild("BookInfo"))
        if (!readBookInfo(*book, *info)) return book;

    if (auto snapshots = root.firstChild("Snapshots")) {
        // File order is kept, and it matters when two snapshots name the same page: the entity's
        // lookups use the first.
        for (auto element = snapshots->firstChild("Snapshot"); element; element = element->nextSibling("Snapshot")) {
            SnapshotEntity snap;
            snap.fileid = bookTextOf(element->firstChild("SnapshotId"));
            snap.pageid = bookTextOf(element->firstChild("PageId"));
            if (auto title = element->firstChild("PageTitle")) snap.pageTitle = title->text();
            book->snapshots.push_back(std::move(snap));
        }
    }
    if (auto pages = root.firstChild("Pages"))
        for (auto page = pages->firstChild("Page"); page; page = page->nextSibling("Page"))
            book->pages.push_back(bookTextOf(page->firstChild("ID")));
    book->launchPage = bookTextOf(root.firstChild("StartPageID"));
    if (auto sections = root.firstChild("Sections")) {
        for (auto element = sections->firstChild("Section"); element; element = element->nextSibling("Section")) {
            KXSectionEntity section;
            if (auto pages = element->firstChild("Pages"))
                for (auto page = pages->firstChild("Page"); page; page = page->nextSibling("Page"))
                    section.pages.push_back(page->text());
            // A section without "Pages" is still added, empty, so section numbers follow the order
            // in the file. Its page ids are the text of each "Page" itself, not of an "ID" child
            // as in the book's page list.
            book->sections.push_back(std::move(section));
        }
    }
    return book;
}
