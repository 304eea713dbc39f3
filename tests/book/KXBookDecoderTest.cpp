// book.xml: the fields of the book record, the buttons, the thumbnails,
// pages and sections, and what the reader hands to the page decoder.
#include "BookFixtures.h"

#include "book/KXBookDecoder.h"
#include "book/KXPageDecoder.h"

#include <gtest/gtest.h>

using booktest::TempDir;

namespace {

// A folder holding only a book.xml made of `bookInfo` and `rest`.
std::string bookWith(const TempDir& dir, const std::string& bookInfo, const std::string& rest = {}) {
    // Both strings go in as raw markup, so a case can leave an element out, empty it or repeat it.
    // `rest` lands beside BookInfo, directly under the root, where the page, snapshot and section
    // lists belong.
    booktest::writeFile(dir.sub("book.xml"), "<Book><BookInfo>" + bookInfo + "</BookInfo>" + rest + "</Book>");
    return dir.path();
}

} // namespace

// Decoding has two results: the returned record, and the size and platform flag left in
// KXPageDecoder's static state. The last three checks read that static state, so they have to
// follow the decode.
TEST(KXBookDecoder, ReadsTheBasicFixture) {
    TempDir dir;
    const std::string folder = booktest::packFixture("basic", dir);
    auto book = KXBookDecoder::decode(folder);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->rootPath, folder);
    EXPECT_EQ(book->entityid, "");
    EXPECT_EQ(book->name, "Basic sample");
    EXPECT_EQ(book->deviceType, "ipad_book");
    EXPECT_EQ(book->bookType, "interact_book_hor");
    EXPECT_FALSE(book->isVerticalMode);
    EXPECT_FALSE(book->isVerHorMode);
    EXPECT_EQ(book->navType, "indesign_slider_view");
    EXPECT_EQ(book->width, 1024);
    EXPECT_EQ(book->height, 768);
    EXPECT_FALSE(book->isLoadNavi) << "\"no\" is a platform NO";
    EXPECT_TRUE(book->isLoadSnap) << "only exactly \"false\" turns it off";
    EXPECT_EQ(book->filpType, "slider_flip");
    EXPECT_EQ(book->homepageid, "p1");
    EXPECT_EQ(book->backgroundMusic, "music.mp3");
    EXPECT_FLOAT_EQ(book->startDelay, 0.1f);
    EXPECT_EQ(book->launchPage, "launch");
    EXPECT_EQ(book->pages, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    // The assert ends the test before an index could run past the list. There are five snapshots
    // for four pages, because the list keeps one entry per record in the file and is not merged by
    // page.
    ASSERT_EQ(book->snapshots.size(), 5u);
    EXPECT_EQ(book->snapshots[2].fileid, "p3.jpg");
    EXPECT_EQ(book->snapshots[2].pageid, "p3");
    EXPECT_EQ(book->snapshots[2].pageTitle, "");
    ASSERT_EQ(book->sections.size(), 3u);
    EXPECT_EQ(book->sections[1].pages, (std::vector<std::string>{"p3", "p4"}));
    EXPECT_TRUE(book->sections[2].pages.empty());
    EXPECT_EQ(book->sections[0].sectionid, "");
    EXPECT_FALSE(KXPageDecoder::getAndroidType());
    EXPECT_EQ(KXPageDecoder::getBookWidth(), 1024.0f);
    EXPECT_EQ(KXPageDecoder::getBookHeight(), 768.0f);
}

// Buttons are held by pointer, one member per type, and a null pointer means the book has none.
// isUserDef has two inputs: UserDefNav if the element is there, otherwise whether Source names an
// image.
TEST(KXBookDecoder, ButtonsFollowTheirReadingRules) {
    TempDir dir;
    auto book = KXBookDecoder::decode(booktest::packFixture("basic", dir));
    ASSERT_TRUE(book);
    // The second home button replaces the first.
    ASSERT_TRUE(book->homeBtn);
    EXPECT_EQ(book->homeBtn->btnImg, "home.png");
    EXPECT_EQ(book->homeBtn->btnHighlightImg, "home-d.png");
    EXPECT_FLOAT_EQ(book->homeBtn->x, 12.5f);
    EXPECT_FLOAT_EQ(book->homeBtn->y, 22);
    EXPECT_FLOAT_EQ(book->homeBtn->width, 44);
    EXPECT_FLOAT_EQ(book->homeBtn->height, 33);
    EXPECT_TRUE(book->homeBtn->isVisible);
    EXPECT_TRUE(book->homeBtn->isUserDef) << "a Source of its own";
    // "TRUE" is not "true"; a full-width "－1" Source names no image.
    ASSERT_TRUE(book->rightBtn);
    EXPECT_FALSE(book->rightBtn->isVisible);
    EXPECT_FALSE(book->rightBtn->isUserDef);
    // "UserDefNav" decides when present.
    ASSERT_TRUE(book->leftBtn);
    EXPECT_FALSE(book->leftBtn->isUserDef);
    // An empty Source names no image.
    ASSERT_TRUE(book->searchBtn);
    EXPECT_FALSE(book->searchBtn->isUserDef);
    // Types the book has no button of, and the unknown type, stay empty.
    EXPECT_FALSE(book->snapBtn);
    EXPECT_FALSE(book->vhomeBtn);
    EXPECT_FALSE(book->bgMusicBtn);
    EXPECT_FALSE(book->exitBtn);
}

// Two readings of a flag meet in one button. UserDefNav accepts "yes", while isVisible needs
// exactly "true". The Source here would give false by itself, as it does for the right button of
// the fixture, so the true result can only come from UserDefNav.
TEST(KXBookDecoder, UserDefNavUsesThePlatformBoolean) {
    TempDir dir;
    const std::string button = "<Button><Type>bg_audio_btn</Type><Source>－1</Source><UserDefNav>yes</UserDefNav></Button>";
    auto book = KXBookDecoder::decode(bookWith(dir, "<Buttons>" + button + "</Buttons>"));
    // The left side is tested first, so a null book fails the assert and is not dereferenced.
    ASSERT_TRUE(book && book->bgMusicBtn);
    EXPECT_TRUE(book->bgMusicBtn->isUserDef);
    // A new KXButtonEntity starts out visible, so the decoder has to write false here and cannot
    // just leave the field alone.
    EXPECT_FALSE(book->bgMusicBtn->isVisible) << "a missing isVisible is not \"true\"";
    EXPECT_EQ(book->bgMusicBtn->x, 0.0f);
}

// An absent or empty element keeps the record's 2 seconds. Any other text is read as a number,
// with 0 for what does not read, and then raised to at least 0.1. So "abc" becomes 0 and then 0.1,
// 0.05 becomes 0.1, and 3.5 stays. The day limit is inclusive: 86400 is kept, 90000 is not.
TEST(KXBookDecoder, StartPageTime) {
    struct Case {
        const char* xml;
        float seconds;
    };
    const Case cases[] = {
        {"<StartPageTime>0</StartPageTime>", 0.1f},    {"<StartPageTime>-3</StartPageTime>", 0.1f},
        {"<StartPageTime>0.05</StartPageTime>", 0.1f}, {"<StartPageTime>abc</StartPageTime>", 0.1f},
        {"<StartPageTime>0.1</StartPageTime>", 0.1f},  {"<StartPageTime>3.5</StartPageTime>", 3.5f},
        {"<StartPageTime></StartPageTime>", 2.0f},     {"", 2.0f},
        // Not finite, or beyond a day: read as 0, so the least wait.
        {"<StartPageTime>1e400</StartPageTime>", 0.1f}, {"<StartPageTime>90000</StartPageTime>", 0.1f},
        {"<StartPageTime>86400</StartPageTime>", 86400.0f},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto book = KXBookDecoder::decode(bookWith(dir, c.xml));
        ASSERT_TRUE(book);
        EXPECT_FLOAT_EQ(book->startDelay, c.seconds) << c.xml;
    }
}

// Width and height are settled separately, each falling back to its own default. In the last case
// the width saturates at 2147483647 and is kept, while the height saturates at the negative end,
// counts as 0 or less and becomes 768.
TEST(KXBookDecoder, BookSizeDefaultsByMode) {
    struct Case {
        const char* info;
        int width;
        int height;
    };
    const Case cases[] = {
        {"<BookType>interact_book_ver</BookType>", 768, 1024},
        {"<BookType>interact_book_hor_ver</BookType>", 1024, 768},
        {"", 1024, 768},
        {"<BookWidth>800</BookWidth><BookHeight>600</BookHeight>", 800, 600},
        // A size of 0 or less, or one that does not read, takes the default
        // of the book's mode.
        {"<BookWidth>0</BookWidth><BookHeight>-5</BookHeight>", 1024, 768},
        {"<BookWidth>abc</BookWidth><BookHeight></BookHeight>", 1024, 768},
        {"<BookType>interact_book_ver</BookType><BookWidth>-1</BookWidth><BookHeight>0</BookHeight>", 768, 1024},
        // Sizes that do not fit saturate.
        {"<BookWidth>99999999999</BookWidth><BookHeight>-99999999999</BookHeight>", 2147483647, 768},
    };
    // A new folder per case keeps one case's book.xml away from the next.
    for (const auto& c : cases) {
        TempDir dir;
        auto book = KXBookDecoder::decode(bookWith(dir, c.info));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->width, c.width) << c.info;
        EXPECT_EQ(book->height, c.height) << c.info;
        // The page decoder holds the size as float. 2147483647 has no exact float and rounds to
        // 2147483648, so the expected value goes through the same conversion before the exact
        // comparison.
        EXPECT_EQ(KXPageDecoder::getBookWidth(), static_cast<float>(c.width)) << c.info;
        EXPECT_EQ(KXPageDecoder::getBookHeight(), static_cast<float>(c.height)) << c.info;
    }
}

TEST(KXBookDecoder, ModesAndNavigationType) {
    TempDir a, b, c;
    auto vertical = KXBookDecoder::decode(bookWith(a, "<BookType>interact_book_ver</BookType>"));
    EXPECT_TRUE(vertical->isVerticalMode);
    EXPECT_FALSE(vertical->isVerHorMode);
    // A missing BookNavType takes this default, but an empty element, as in the next book, is kept
    // as an empty string.
    EXPECT_EQ(vertical->navType, "threed_navigation_view");
    auto both = KXBookDecoder::decode(bookWith(b, "<BookType>interact_book_hor_ver</BookType><BookNavType></BookNavType>"));
    EXPECT_FALSE(both->isVerticalMode);
    EXPECT_TRUE(both->isVerHorMode);
    EXPECT_EQ(both->navType, "");
    // The type is compared with case, so this spelling matches no mode and the book gets the
    // landscape width of 1024.
    auto other = KXBookDecoder::decode(bookWith(c, "<BookType>Interact_Book_Ver</BookType>"));
    EXPECT_FALSE(other->isVerticalMode);
    EXPECT_EQ(other->width, 1024);
}

// The two flags look alike but follow different rules. "0" turns navigation off and leaves the
// thumbnails on, because IsLoadSnap reacts to "false" alone. An empty IsLoadNavigation is false,
// whereas a missing one stays true.
TEST(KXBookDecoder, FlagsOfTheBookInfo) {
    struct Case {
        const char* info;
        bool loadNavi;
        bool loadSnap;
    };
    const Case cases[] = {
        {"", true, true},
        {"<IsLoadNavigation>0</IsLoadNavigation><IsLoadSnap>0</IsLoadSnap>", false, true},
        {"<IsLoadNavigation>false</IsLoadNavigation><IsLoadSnap>false</IsLoadSnap>", false, false},
        {"<IsLoadNavigation>Yes</IsLoadNavigation><IsLoadSnap></IsLoadSnap>", true, true},
        {"<IsLoadNavigation></IsLoadNavigation>", false, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto book = KXBookDecoder::decode(bookWith(dir, c.info));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->isLoadNavi, c.loadNavi) << c.info;
        EXPECT_EQ(book->isLoadSnap, c.loadSnap) << c.info;
    }
}

TEST(KXBookDecoder, AndroidFlag) {
    TempDir a, b;
    // The returned record is dropped, since the flag lives in KXPageDecoder and outlasts the book.
    KXBookDecoder::decode(bookWith(a, "<PlatformType>android_platform</PlatformType>"));
    EXPECT_TRUE(KXPageDecoder::getAndroidType());
    // This must run second: the flag is still true from the first book, so false shows that a
    // decode also clears it and that "android" alone does not match.
    KXBookDecoder::decode(bookWith(b, "<PlatformType>android</PlatformType>"));
    EXPECT_FALSE(KXPageDecoder::getAndroidType());
}

// For these two types the decoder keeps what it has read up to the type and returns. The document
// still supplies a navigation type, a width and filled lists, so the empty fields below come from
// the early return and not from missing input.
TEST(KXBookDecoder, DocumentBookStopsAfterItsType) {
    const std::string rest =
        "<Snapshots><Snapshot><SnapshotId>a.jpg</SnapshotId><PageId>a</PageId></Snapshot></Snapshots>"
        "<Pages><Page><ID>a</ID></Page></Pages><StartPageID>a</StartPageID>"
        "<Sections><Section><Pages><Page>a</Page></Pages></Section></Sections>";
    for (const char* type : {"PDF", "EPUB"}) {
        TempDir dir;
        // 5 differs from the 300 in the document and from both default widths, so finding it
        // afterwards proves that nothing was written. It is set again for each type.
        KXPageDecoder::setBookWidth(5);
        auto book = KXBookDecoder::decode(bookWith(
            dir, std::string("<Name>Doc</Name><BookType>") + type +
                     "</BookType><BookNavType>x</BookNavType><BookWidth>300</BookWidth>", rest));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->name, "Doc");
        EXPECT_EQ(book->bookType, type);
        EXPECT_EQ(book->navType, "");
        // 0 is the record's start value; even the default of 1024 is not applied on this path.
        EXPECT_EQ(book->width, 0);
        EXPECT_TRUE(book->snapshots.empty());
        EXPECT_TRUE(book->pages.empty());
        EXPECT_TRUE(book->sections.empty());
        EXPECT_EQ(book->launchPage, "");
        EXPECT_EQ(KXPageDecoder::getBookWidth(), 5.0f) << "the page decoder's size is not touched";
    }
}

// The defaults for size and navigation type belong to reading BookInfo. Without that element the
// record keeps its start values, while the lists directly under the root are still filled.
TEST(KXBookDecoder, WithoutBookInfoOnlyTheRootListsAreRead) {
    TempDir dir;
    booktest::writeFile(dir.sub("book.xml"),
                        "<Book><Pages><Page><ID>a</ID></Page><Page/></Pages><StartPageID>a</StartPageID>"
                        "<Snapshots><Snapshot><PageId>a</PageId></Snapshot></Snapshots></Book>");
    // Values a decode could not leave by chance: 640 is no default width, and the flag is false
    // for a book that names no Android platform.
    KXPageDecoder::setBookWidth(640);
    KXPageDecoder::setAndroidType(true);
    auto book = KXBookDecoder::decode(dir.path());
    ASSERT_TRUE(book);
    // A Page without an ID still takes a place in the list, as an empty string, so the positions
    // of the other pages do not shift.
    EXPECT_EQ(book->pages, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(book->launchPage, "a");
    ASSERT_EQ(book->snapshots.size(), 1u);
    EXPECT_EQ(book->snapshots[0].fileid, "");
    EXPECT_EQ(book->navType, "");
    EXPECT_EQ(book->width, 0);
    EXPECT_FLOAT_EQ(book->startDelay, 2.0f);
    EXPECT_EQ(KXPageDecoder::getBookWidth(), 640.0f);
    EXPECT_TRUE(KXPageDecoder::getAndroidType());
}

// A null pointer is the one sign of failure, whether the text is empty, is no XML, leaves the root
// open, has no root, or holds a byte that UTF-8 does not allow.
TEST(KXBookDecoder, NoDescriptionGivesNothing) {
    const char* const texts[] = {"", "not xml at all", "<Book>", "<?xml version=\"1.0\"?>", "<Book>\xFF</Book>"};
    for (const char* text : texts) {
        TempDir dir;
        booktest::writeFile(dir.sub("book.xml"), text);
        EXPECT_FALSE(KXBookDecoder::decode(dir.path())) << text;
    }
    // Two different cases: a folder that exists but has no book.xml, and a path where there is no
    // folder.
    TempDir empty;
    EXPECT_FALSE(KXBookDecoder::decode(empty.path()));
    EXPECT_FALSE(KXBookDecoder::decode(empty.sub("missing")));
}

TEST(KXBookDecoder, ExternalEntitiesAreNotLoaded) {
    TempDir dir;
    // The file really exists beside book.xml, under the name the entity gives. An empty name
    // therefore means it was not loaded, not that it could not be found.
    booktest::writeFile(dir.sub("secret.txt"), "secret");
    booktest::writeFile(dir.sub("book.xml"),
                        "<?xml version=\"1.0\"?><!DOCTYPE Book [<!ENTITY x SYSTEM \"secret.txt\">]>"
                        "<Book><BookInfo><Name>&x;</Name></BookInfo></Book>");
    auto book = KXBookDecoder::decode(dir.path());
    // An unresolved entity is no parse error: the book is still returned.
    ASSERT_TRUE(book);
    EXPECT_EQ(book->name, "") << "the entity adds nothing and no other file is read";
}
