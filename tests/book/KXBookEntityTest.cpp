// The records' start values and the book record's queries over sections,
// thumbnails, titles and sub-pages.
#include "BookFixtures.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

using booktest::TempDir;
using Ids = std::vector<std::string>;

// These values matter wherever decoding leaves a field alone. A PDF book, for example, keeps width
// 0 because the decoder returns before it gets to the size.
TEST(Records, StartValues) {
    KXPageEntity page;
    EXPECT_TRUE(page.enbableNavigation);
    EXPECT_TRUE(page.enableGesture);
    EXPECT_FALSE(page.isVerticalPageType);
    EXPECT_FALSE(page.isGroupPlay);
    EXPECT_FALSE(page.isLoaded);
    EXPECT_FALSE(page.isUseSlide);
    EXPECT_TRUE(page.isCached);
    EXPECT_EQ(page.state, 0);
    // Joined conditions report as one check, so a failure here says that some list is not empty
    // but not which one.
    EXPECT_TRUE(page.containers.empty() && page.groups.empty() && page.groupDelay.empty() &&
                page.navPages.empty() && page.CoverPageIds.empty());
    EXPECT_FALSE(page.background);

    KXContainerEntity container;
    // Playing at the start and a repeat count of 1 are the exceptions; the flags checked below
    // start out false.
    EXPECT_TRUE(container.isPlayAtBegining);
    EXPECT_EQ(container.repeatCount, 1);
    EXPECT_FALSE(container.isHideAtBegining || container.isPlayAnimationAtBegining ||
                 container.isPlayAudioOrVideoAtBegining || container.isLoopPlay ||
                 container.isPlayCacheAnimationAtBegining || container.isPlayCacheAudioOrVideoAtBegining ||
                 container.isPushBack || container.isStroyTelling || container.isEnableGyroHor ||
                 container.isUseSlide || container.isPageInnerSlide);
    EXPECT_TRUE(container.behaviors.empty() && container.animations.empty() &&
                container.beLinkageArray.empty() && container.stroyTellPt.empty());
    EXPECT_EQ(container.x, 0.0f);
    EXPECT_EQ(container.sliderAlpha, 0.0f);

    KXLinkageEntity link;
    EXPECT_EQ(link.rate, 0.0f);
    EXPECT_EQ(link.linkID, "");

    KXBookEntity book;
    EXPECT_TRUE(book.isLoadSnap);
    EXPECT_TRUE(book.isLoadNavi);
    EXPECT_FALSE(book.isVerticalMode || book.isVerHorMode);
    EXPECT_FLOAT_EQ(book.startDelay, 2.0f);
    EXPECT_EQ(book.width, 0);
    EXPECT_EQ(book.navType, "");
    EXPECT_FALSE(book.homeBtn);

    KXButtonEntity button;
    // Only a button made in code keeps this value. The book decoder overwrites it and reads a
    // missing isVisible as false.
    EXPECT_TRUE(button.isVisible);
    EXPECT_FALSE(button.isUserDef);
}

namespace {
// A component record that reads its own keys in the two hooks.
class CaptionRecord : public KXContainerEntity {
public:
    // The child is dereferenced without a check, so this record may only be given a container that
    // has a Caption.
    void decode(const xml::Node& container) override { caption = container.firstChild("Caption")->text(); }
    // The optional carries the case of a component without data: the hook is still called, with
    // nullopt.
    void decodeData(const std::optional<xml::Node>& data) override { hasData = data.has_value(); }
    std::string caption;
    bool hasData = false;
};
} // namespace

TEST(Records, ComponentRecordsOverrideTheHooks) {
    auto doc = xml::Document::parse("<Container><Caption>hello</Caption></Container>");
    ASSERT_TRUE(doc);
    // The calls go through a base pointer, as for code that knows only KXContainerEntity, so they
    // reach CaptionRecord by virtual dispatch.
    std::shared_ptr<KXContainerEntity> record = std::make_shared<CaptionRecord>();
    record->decode(doc->root());
    record->decodeData(std::nullopt);
    // The cast result is a borrowed pointer; `record` keeps ownership and has to stay alive while
    // it is used.
    auto* caption = dynamic_cast<CaptionRecord*>(record.get());
    EXPECT_EQ(caption->caption, "hello");
    EXPECT_FALSE(caption->hasData);
    // The base hooks do nothing.
    KXContainerEntity plain;
    plain.decode(doc->root());
    plain.decodeData(doc->root());
    EXPECT_EQ(plain.name, "");
}

// GoogleTest builds a new fixture object for each test, so a test may change its book's lists
// without affecting the others.
class BookQueries : public testing::Test {
protected:
    void SetUp() override {
        folder = booktest::packFixture("basic", dir);
        book = KXBookDecoder::decode(folder);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // `book` without checking it.
        ASSERT_TRUE(book);
    }
    // The folder is needed beyond SetUp: the sub-page queries read page headers from the pack when
    // they are called.
    TempDir dir;
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
};

TEST_F(BookQueries, PagesAndSections) {
    EXPECT_EQ(book->getPageIndex("p3"), 2);
    // The launch page is held in its own field and is not in the page list, so it has no index.
    EXPECT_EQ(book->getPageIndex("launch"), -1);
    EXPECT_EQ(book->getPageSection("p1"), 0);
    EXPECT_EQ(book->getPageSection("p3"), 0) << "held by two sections: the lower index";
    EXPECT_EQ(book->getPageSection("p4"), 1);
    EXPECT_EQ(book->getPageSection("nowhere"), -1);
    // The answer is the id itself if the book has the page, and an empty string if not.
    EXPECT_EQ(book->getPageByID("p4"), "p4");
    EXPECT_EQ(book->getPageByID("nowhere"), "");
    EXPECT_TRUE(book->sections[0].isPageExist("p2"));
    EXPECT_FALSE(book->sections[0].isPageExist("p4"));
    EXPECT_EQ(book->getSectionPages(1), (Ids{"p3", "p4"}));
    // Comparing addresses shows that a reference is returned, so it is tied to the book's section
    // list and must not be kept beyond it.
    EXPECT_EQ(&book->getSectionPages(1), &book->sections[1].pages) << "the list itself, not a copy";
}

// Such entries occur in real input, since the decoder stores an empty string for a Page without an
// ID. Without a guard the empty id would be found at index 4, after p1 to p4, and in section 2.
TEST_F(BookQueries, EmptyIdMatchesNothing) {
    // Empty entries in the book's lists must not answer an empty id.
    book->pages.push_back("");
    book->sections[2].pages.push_back("");
    // pageid is left unset, so it is empty and would equal the empty id asked for below.
    SnapshotEntity blank;
    blank.fileid = "blank.jpg";
    blank.pageTitle = "Blank";
    book->snapshots.push_back(blank);
    EXPECT_EQ(book->getPageIndex(""), -1);
    EXPECT_EQ(book->getPageSection(""), -1);
    EXPECT_EQ(book->getPageByID(""), "");
    EXPECT_FALSE(book->sections[2].isPageExist(""));
    EXPECT_EQ(book->getSnapshot(""), "");
    EXPECT_EQ(book->getSnapshotTitle(""), "");
}

TEST_F(BookQueries, ThumbnailsAndTitlesKeepOneEntryPerPage) {
    EXPECT_EQ(book->getSnapshot("p1"), "p1.jpg");
    EXPECT_EQ(book->getSnapshot("p2"), "");
    EXPECT_EQ(book->getSnapshot("p3"), "p3.jpg") << "the first record decides";
    EXPECT_EQ(book->getSnapshotTitle("p1"), "Cover");
    // The search stops at the first record for the page, even if a later one could supply the
    // missing title.
    EXPECT_EQ(book->getSnapshotTitle("p3"), "") << "the first record has no title";
    // Entry i belongs to page i of the section, also after a page without
    // a thumbnail or a title.
    EXPECT_EQ(book->getSectionSnapshots(0), (Ids{"p1.jpg", "", "p3.jpg"}));
    EXPECT_EQ(book->getSectionSnapTitles(0), (Ids{"Cover", "", ""}));
    EXPECT_EQ(book->getSectionSnapshots(1), (Ids{"p3.jpg", "p4.jpg"}));
    // p4 has no file in the pack but still gets its title, because titles come from the snapshots
    // in book.xml.
    EXPECT_EQ(book->getSectionSnapTitles(1), (Ids{"", "Lost page"}));
}

TEST_F(BookQueries, SectionAnswersFollowChangedSnapshots) {
    // The section queries look the pages up through an index of the
    // snapshots: a snapshot added, changed or put first later is seen.
    SnapshotEntity added;
    added.pageid = "p2";
    added.fileid = "p2.jpg";
    added.pageTitle = "Second";
    book->snapshots.push_back(added);
    EXPECT_EQ(book->getSectionSnapshots(0), (Ids{"p1.jpg", "p2.jpg", "p3.jpg"}));
    EXPECT_EQ(book->getSectionSnapTitles(0), (Ids{"Cover", "Second", ""}));
    // Editing a record in place leaves the list's length unchanged, so an index that is only
    // renewed when the count changes would still answer p2.jpg.
    book->snapshots.back().fileid = "p2b.jpg";
    SnapshotEntity first;
    first.pageid = "p3";
    first.fileid = "p3-first.jpg";
    first.pageTitle = "Third";
    // Inserting at the front moves the other records up by one and puts a second p3 record ahead
    // of the old one. Stored positions would now be wrong, and the new record has to win.
    book->snapshots.insert(book->snapshots.begin(), first);
    EXPECT_EQ(book->getSectionSnapshots(0), (Ids{"p1.jpg", "p2b.jpg", "p3-first.jpg"}));
    EXPECT_EQ(book->getSectionSnapTitles(0), (Ids{"Cover", "Second", "Third"}));
    // Index 2 is p3, the third page of the section. It has no sub-pages, so its list holds just
    // its own thumbnail.
    EXPECT_EQ(book->getIndesignSectionSnapshots(0, folder)[2], Ids{"p3-first.jpg"});
}

TEST_F(BookQueries, SubPagesReadFromThePack) {
    using Lists = std::vector<Ids>;
    // The counter is shared by the whole process and other tests may have raised it, so only the
    // difference is compared.
    const std::uint64_t readsBefore = KXPageDecoder::headerReadCount();
    EXPECT_EQ(book->getAllPageId(0, folder), (Lists{{"p1", "p1a", "p1b"}, {"p2"}, {"p3"}}));
    // p4 is missing from the pack: its list holds itself alone.
    EXPECT_EQ(book->getAllPageId(1, folder), (Lists{{"p3"}, {"p4"}}));
    // Sub-pages without a thumbnail are skipped, pages keep a (maybe empty) list.
    EXPECT_EQ(book->getIndesignSectionSnapshots(0, folder), (Lists{{"p1.jpg", "p1a.jpg"}, {}, {"p3.jpg"}}));
    // This query takes no folder and works from the book's own rootPath. The third section has no
    // pages but keeps its place as an empty list.
    EXPECT_EQ(book->getAllSectionPageId(),
              (std::vector<Lists>{{{"p1", "p1a", "p1b"}, {"p2"}, {"p3"}}, {{"p3"}, {"p4"}}, {}}));
    EXPECT_EQ(book->getAllPageId(0, folder), book->getAllPageId(0, folder));
    // Each page's header is read once for all the queries (an open book
    // asks them again at every page it shows): p1, p2, p3 and the missing p4.
    EXPECT_EQ(book->rootPath, folder);
    // The six queries ask for 3 + 2 + 3 + 5 + 3 + 3 = 19 page lists, yet only four headers are
    // read. p3 counts once although two sections hold it, and the failed read of p4 is remembered
    // too.
    EXPECT_EQ(KXPageDecoder::headerReadCount() - readsBefore, 4u);
}

TEST_F(BookQueries, EmptyAndMissingSections) {
    // Index 2 is a real section without pages; 3 is one past the end. Both give the same empty
    // answer, so a caller cannot tell them apart by the result.
    for (int index : {2, 3, -1, 1000}) {
        EXPECT_TRUE(book->getSectionPages(index).empty()) << index;
        EXPECT_TRUE(book->getSectionSnapshots(index).empty()) << index;
        EXPECT_TRUE(book->getSectionSnapTitles(index).empty()) << index;
        EXPECT_TRUE(book->getIndesignSectionSnapshots(index, folder).empty()) << index;
        EXPECT_TRUE(book->getAllPageId(index, folder).empty()) << index;
    }
    // A record that was never decoded has no sections and no root path, and the query still has to
    // return an empty list.
    KXBookEntity none;
    EXPECT_TRUE(none.getAllSectionPageId().empty());
}
