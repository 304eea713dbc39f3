// Going to a page by id or by index: within the section, across sections,
// and across the two orientations of a portrait-and-landscape book.
#include "FlipBaseFixture.h"

#include "platform/base/EventLog.h"
#include "platform/base/Trace.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fliptest {
namespace {

using Strings = std::vector<std::string>;

// Two sections; page "b" has no thumbnail and "e" no title.
const char kSectionsBook[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Sections</Name><BookType>interact_book</BookType>
    <BookWidth>1024</BookWidth><BookHeight>768</BookHeight></BookInfo>
  <Snapshots>
    <Snapshot><SnapshotId>a.jpg</SnapshotId><PageId>a</PageId><PageTitle>A</PageTitle></Snapshot>
    <Snapshot><SnapshotId>c.jpg</SnapshotId><PageId>c</PageId><PageTitle>C</PageTitle></Snapshot>
    <Snapshot><SnapshotId>d.jpg</SnapshotId><PageId>d</PageId><PageTitle>D</PageTitle></Snapshot>
    <Snapshot><SnapshotId>e.jpg</SnapshotId><PageId>e</PageId></Snapshot>
  </Snapshots>
  <Pages><Page><ID>a</ID></Page><Page><ID>b</ID></Page><Page><ID>c</ID></Page>
    <Page><ID>d</ID></Page><Page><ID>e</ID></Page></Pages>
  <StartPageID>a</StartPageID>
  <Sections>
    <Section><Pages><Page>a</Page><Page>b</Page><Page>c</Page></Pages></Section>
    <Section><Pages><Page>d</Page><Page>e</Page></Pages></Section>
  </Sections>
</Book>
)";

// Starts every test at page "a" of section 0, with the turner's event log and trace messages
// collected in two lists that the tests compare whole.
class FlipBaseGoto : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> pages;
        for (const char* id : {"a", "b", "c", "d", "e"}) pages.emplace_back(id, pageXml(id));
        folder = writeBook(dir, "sections", kSectionsBook, pages);
        book = readBook(folder);
        turner = base::make<LandingTurner>();
        turner->setRootPath(folder);
        turner->setBookEntity(book);
        // This must be a CountingNavView, because LandingTurner::nav() casts to that type without
        // checking.
        turner->setNavView(base::make<CountingNavView>());
        turner->openBook();
        turner->place(0, "a");
        // Drops everything up to the first space of a line, leaving text such as "turner goto c
        // animate=1". A line without a space is kept whole, since npos + 1 wraps to 0. The sinks
        // are set last, so opening and placing the book leave nothing in the lists.
        base::setEventLogSink([this](const std::string& line) { log.push_back(line.substr(line.find(' ') + 1)); });
        base::setTraceSink([this](const base::TraceRecord& r) { traces.push_back(r.message); });
    }
    // Both sinks capture this fixture, so they must be removed before it is destroyed; a later
    // event would otherwise write into dead lists.
    void TearDown() override {
        base::setEventLogSink({});
        base::setTraceSink({});
    }

    TempDir dir;
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
    base::Strong<LandingTurner> turner;
    Strings log;
    Strings traces;
};

TEST_F(FlipBaseGoto, APageOfTheSectionIsTakenWithoutTouchingTheSection) {
    EXPECT_TRUE(turner->gotoPageWithPageID("c", true));
    ASSERT_EQ(turner->landings.size(), 1u);
    const Landing& l = turner->landings[0];
    EXPECT_EQ(l.index, 2);
    EXPECT_TRUE(l.animate);
    // The flag is still set when the turner takes the go-to. LandingTurner clears it only after
    // noting it.
    EXPECT_TRUE(l.confire);
    EXPECT_EQ(l.section, 0);
    EXPECT_EQ(l.preSection, 0);
    EXPECT_EQ(l.nextSection, 0);
    EXPECT_EQ(l.sectionPages, (Strings{"a", "b", "c"}));
    EXPECT_EQ(l.navRefreshes, 0);
    EXPECT_TRUE(l.navSnapshots.empty());
    EXPECT_EQ(turner->currentPageid, "c");
    EXPECT_EQ(log, (Strings{"turner goto c animate=1"}));
}

// "e" is not among a, b, c but is the second page of section 1, so the turner should receive index
// 1 with the lists of that section already loaded and the navigation view refreshed once.
TEST_F(FlipBaseGoto, APageOfAnotherSectionSwitchesTheSectionBeforeTheTurnerTakesIt) {
    EXPECT_TRUE(turner->gotoPageWithPageID("e", false));
    ASSERT_EQ(turner->landings.size(), 1u);
    const Landing& l = turner->landings[0];
    EXPECT_EQ(l.index, 1);
    EXPECT_FALSE(l.animate);
    // The old index would mean another page in the new section's list, so the base is expected to
    // hold -1 until the turner lands.
    EXPECT_EQ(l.pageIndexBefore, -1);
    EXPECT_EQ(l.section, 1);
    EXPECT_EQ(l.preSection, 0);
    EXPECT_EQ(l.nextSection, 1);
    EXPECT_EQ(l.sectionPages, (Strings{"d", "e"}));
    EXPECT_EQ(l.sectionSnapshots, (Strings{"d.jpg", "e.jpg"}));
    EXPECT_EQ(l.navSnapshots, (Strings{"d.jpg", "e.jpg"}));
    EXPECT_EQ(l.navTitles, (Strings{"D", ""}));
    EXPECT_EQ(l.navRefreshes, 1);

    // And back: the thumbnail list keeps one entry per page, the one of the
    // page without a thumbnail empty.
    EXPECT_TRUE(turner->gotoPageWithPageID("c", true));
    ASSERT_EQ(turner->landings.size(), 2u);
    const Landing& back = turner->landings[1];
    EXPECT_EQ(back.index, 2);
    // The pair records where the go-to came from and where it leads: 0 to 1 on the way out, 1 to 0
    // on the way back.
    EXPECT_EQ(back.preSection, 1);
    EXPECT_EQ(back.nextSection, 0);
    EXPECT_EQ(back.navSnapshots, (Strings{"a.jpg", "", "c.jpg"}));
    EXPECT_EQ(back.navTitles, (Strings{"A", "", "C"}));
}

TEST_F(FlipBaseGoto, AnIdNoSectionHoldsIsRefusedAndThePositionStays) {
    // The empty id is refused like an unknown one, although both would leave different log lines:
    // for "" the first reads "turner goto  animate=1" with two spaces. Both lists are cleared each
    // round because the sinks keep adding to them.
    for (const std::string id : {"zz", ""}) {
        SCOPED_TRACE("id \"" + id + "\"");
        log.clear();
        traces.clear();
        EXPECT_FALSE(turner->gotoPageWithPageID(id, true));
        EXPECT_TRUE(turner->landings.empty());
        EXPECT_EQ(turner->currentPageid, "a");
        EXPECT_EQ(turner->currentSectionIndex, 0);
        EXPECT_EQ(turner->getSectionPages(), (Strings{"a", "b", "c"}));
        EXPECT_EQ(traces, (Strings{"nonononoonoon"}));
        EXPECT_EQ(log, (Strings{"turner goto " + id + " animate=1", "turner refused goto " + id}));
    }
}

TEST_F(FlipBaseGoto, AnIndexOutsideTheSectionChangesNothing) {
    struct Case {
        int index;
        bool taken;
    };
    // The section has three pages, so -1 and 3 are the nearest indexes outside it. Index 0 is the
    // page already shown and is still taken.
    for (const Case c : {Case{-1, false}, Case{3, false}, Case{9, false}, Case{0, true}, Case{2, true}}) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        // Landings add up over the cases, so each case checks growth by one or by none rather than
        // a total.
        std::size_t before = turner->landings.size();
        log.clear();
        EXPECT_EQ(turner->gotoPage(c.index, false), c.taken);
        EXPECT_EQ(turner->landings.size(), before + (c.taken ? 1 : 0));
        Strings expected{"turner goto-index " + std::to_string(c.index) + " animate=0"};
        if (!c.taken) expected.push_back("turner refused goto-index " + std::to_string(c.index));
        EXPECT_EQ(log, expected);
    }
}

TEST_F(FlipBaseGoto, SearchFindsTheFirstEqualEntryOnly) {
    // "x" stands at 0 and 2 to show that the first one wins. The last entry is empty, yet
    // searching for "" must answer -1, so an empty id never matches a page. The comparison also
    // respects case.
    turner->sectionPages = {"x", "y", "x", ""};
    EXPECT_EQ(turner->searchPageIndex("x"), 0);
    EXPECT_EQ(turner->searchPageIndex("y"), 1);
    EXPECT_EQ(turner->searchPageIndex("X"), -1);
    EXPECT_EQ(turner->searchPageIndex(""), -1);
}

TEST_F(FlipBaseGoto, OpenBookStartsAtTheFirstPageOfTheFirstSection) {
    // Moves to section 1 and marks the turner busy first, so that the values checked below can
    // only come from openBook resetting them.
    turner->gotoPageWithPageID("e", true);
    turner->isBusy = true;
    turner->openBook();
    EXPECT_EQ(turner->currentSectionIndex, 0);
    EXPECT_EQ(turner->currentPageIndex, 0);
    EXPECT_FALSE(turner->confireGotoPage);
    EXPECT_FALSE(turner->isBusy);
    EXPECT_TRUE(turner->canPrient);
    EXPECT_TRUE(turner->isOrientation);
    EXPECT_EQ(turner->getSectionPages(), (Strings{"a", "b", "c"}));
    EXPECT_EQ(turner->sectionSnapshots, (Strings{"a.jpg", "", "c.jpg"}));
}

// A portrait-and-landscape book. Section 0: landscape L1 (twin P1) and L2
// (no twin). Section 1: portrait P1 (twin L1) and P2. Section 2: landscape
// X and Y linked to each other. Section 3: landscape Z linked to itself.
const char kTwinsBook[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Twins</Name><BookType>interact_book_hor_ver</BookType>
    <BookWidth>1024</BookWidth><BookHeight>768</BookHeight></BookInfo>
  <Pages><Page><ID>L1</ID></Page><Page><ID>L2</ID></Page><Page><ID>P1</ID></Page>
    <Page><ID>P2</ID></Page><Page><ID>X</ID></Page><Page><ID>Y</ID></Page><Page><ID>Z</ID></Page></Pages>
  <StartPageID>L1</StartPageID>
  <Sections>
    <Section><Pages><Page>L1</Page><Page>L2</Page></Pages></Section>
    <Section><Pages><Page>P1</Page><Page>P2</Page></Pages></Section>
    <Section><Pages><Page>X</Page><Page>Y</Page></Pages></Section>
    <Section><Pages><Page>Z</Page></Pages></Section>
  </Sections>
</Book>
)";

// An empty link still writes the LinkPageID element, only with no text in it; that is how a page
// without a twin is described here.
std::string twinPage(const std::string& id, bool portrait, const std::string& link) {
    return pageXml(id, std::string("<Type>") + (portrait ? "PAGE_TYPE_VER" : "PAGE_TYPE_HOR") +
                           "</Type><LinkPageID>" + link + "</LinkPageID>");
}

// A page in another section whose orientation does not suit the device is replaced by the page it
// links to, and that link is followed one time only. The cases cover a suitable twin, a missing
// one, and links that lead to no suitable page.
TEST(FlipBaseGotoTwins, APageOfTheOtherOrientationGoesToItsTwinOnce) {
    TempDir dir;
    std::string folder = writeBook(dir, "twins", kTwinsBook,
                                   {{"L1", twinPage("L1", false, "P1")},
                                    {"L2", twinPage("L2", false, "")},
                                    {"P1", twinPage("P1", true, "L1")},
                                    {"P2", twinPage("P2", true, "")},
                                    {"X", twinPage("X", false, "Y")},
                                    {"Y", twinPage("Y", false, "X")},
                                    {"Z", twinPage("Z", false, "Z")}});
    auto book = readBook(folder);
    // The cases below rest on the book being read as one with both orientations, so the test stops
    // here if it is not.
    ASSERT_TRUE(book->isVerHorMode);

    const int upright = 1, landscape = 3;
    struct Case {
        const char* what;
        int orientation;
        int startSection;
        std::string start;
        std::string target;
        std::string landsOn;   // "" when refused
        int section;
    };
    // In the third case L1 is landscape while the device is upright, so its link leads to P1 in
    // section 1. In the first, L2 lies in the current section and is taken as it is; in the
    // second, P1 is the twin of the page shown and is taken directly. X links to Y, which is
    // landscape too, so the go-to is refused rather than bouncing between them.
    const Case cases[] = {
        {"landscape page of the section, held upright", upright, 0, "L1", "L2", "L2", 0},
        {"the twin of the page shown (the device turned)", landscape, 0, "L1", "P1", "P1", 1},
        {"landscape page of another section, held upright: its twin", upright, 1, "P2", "L1", "P1", 1},
        {"same page, held sideways: itself", landscape, 1, "P2", "L1", "L1", 0},
        {"landscape page without a twin, held upright", upright, 1, "P1", "L2", "", 1},
        {"portrait page without a twin, held sideways", landscape, 0, "L1", "P2", "", 0},
        {"two landscape pages linked to each other", upright, 1, "P1", "X", "", 1},
        {"a landscape page linked to itself", upright, 1, "P1", "Z", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The application object is shared by all cases, so each one sets the orientation it needs
        // before asking for a page.
        ui::Application::shared().setStatusBarOrientation(c.orientation);
        // A new turner for each case starts with no landings, so the counts below belong to this
        // case alone. The book record is shared.
        auto turner = base::make<LandingTurner>();
        turner->setRootPath(folder);
        turner->setBookEntity(book);
        turner->openBook();
        turner->place(c.startSection, c.start);

        EXPECT_EQ(turner->gotoPageWithPageID(c.target, true), !c.landsOn.empty());
        if (c.landsOn.empty()) {
            EXPECT_TRUE(turner->landings.empty());
            EXPECT_EQ(turner->currentPageid, c.start);
        } else {
            // Exactly one landing shows that a replaced page is not landed on before its twin.
            EXPECT_EQ(turner->landings.size(), 1u);
            EXPECT_EQ(turner->currentPageid, c.landsOn);
        }
        // For a refused go-to the expected section is the starting one, which shows that the
        // search through other sections left the position alone.
        EXPECT_EQ(turner->currentSectionIndex, c.section);
    }
}

} // namespace
} // namespace fliptest
