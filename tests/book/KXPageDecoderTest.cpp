// Page headers: every reading rule of the header table, the page and content
// sizes in 32-bit floats, the lazily built index and the page-body walk.
#include "BookFixtures.h"

#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "platform/base/Object.h"
#include "platform/base/Trace.h"
#include "tools/bookpack/PagePack.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <map>

using booktest::TempDir;

namespace {

// The texts match the "YES" and "NO" of the expected column in kHeaderCases exactly, because
// HeaderTable compares strings.
std::string flag(bool b) { return b ? "YES" : "NO"; }
// The comma goes in only once the result holds text, so "sub-1" and "sub-2" give "sub-1,sub-2" and
// an empty list gives "". An empty first entry leaves no trace: "" and "a" also give "a".
std::string join(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
    return out;
}

// Each header field as text, so that one table covers every rule.
const std::map<std::string, std::function<std::string(const KXPageEntity&)>>& fields() {
    // Built on the first call and kept for the whole run, so handing out a reference is sound. The
    // readers capture nothing and work on whichever record they are given.
    static const std::map<std::string, std::function<std::string(const KXPageEntity&)>> f = {
        {"entityid", [](const KXPageEntity& p) { return p.entityid; }},
        {"title", [](const KXPageEntity& p) { return p.title; }},
        {"description", [](const KXPageEntity& p) { return p.description; }},
        {"animationType", [](const KXPageEntity& p) { return p.animationType; }},
        {"animationDir", [](const KXPageEntity& p) { return p.animationDir; }},
        {"animationDuration", [](const KXPageEntity& p) { return p.animationDuration; }},
        {"state", [](const KXPageEntity& p) { return std::to_string(p.state); }},
        {"isCached", [](const KXPageEntity& p) { return flag(p.isCached); }},
        {"cacheImageID", [](const KXPageEntity& p) { return p.cacheImageID; }},
        {"isUseSlide", [](const KXPageEntity& p) { return flag(p.isUseSlide); }},
        {"isVerticalPageType", [](const KXPageEntity& p) { return flag(p.isVerticalPageType); }},
        {"enbableNavigation", [](const KXPageEntity& p) { return flag(p.enbableNavigation); }},
        {"isGroupPlay", [](const KXPageEntity& p) { return flag(p.isGroupPlay); }},
        {"enableGesture", [](const KXPageEntity& p) { return flag(p.enableGesture); }},
        {"linkPageID", [](const KXPageEntity& p) { return p.linkPageID; }},
        {"beCoveredPageID", [](const KXPageEntity& p) { return p.beCoveredPageID; }},
        {"navPages", [](const KXPageEntity& p) { return join(p.navPages); }},
        {"CoverPageIds", [](const KXPageEntity& p) { return join(p.CoverPageIds); }},
        {"contentWidth", [](const KXPageEntity& p) { return std::to_string(p.contentWidth); }},
        {"contentHeight", [](const KXPageEntity& p) { return std::to_string(p.contentHeight); }},
        {"isLoaded", [](const KXPageEntity& p) { return flag(p.isLoaded); }},
    };
    return f;
}

// One expectation: page is the id passed to decode, field is a key of fields(), and expected is
// the text that reader must return. Numbers are therefore written as std::to_string prints them,
// such as "100" for a state.
struct HeaderCase {
    const char* page;
    const char* field;
    const char* expected;
};

// The order of the rows carries no meaning, since HeaderTable decodes the page afresh for each
// one. A new row needs a page in the "headers" fixture and a field that fields() knows.
const HeaderCase kHeaderCases[] = {
    // A page with none of the optional elements keeps the start values.
    {"plain", "entityid", "plain"},
    {"plain", "title", "Plain page"},
    {"plain", "description", "No optional element at all"},
    {"plain", "isVerticalPageType", "NO"},
    {"plain", "enbableNavigation", "YES"},
    {"plain", "isGroupPlay", "NO"},
    {"plain", "isCached", "YES"},
    {"plain", "enableGesture", "YES"},
    {"plain", "isUseSlide", "NO"},
    {"plain", "state", "0"},
    {"plain", "animationType", ""},
    {"plain", "animationDir", ""},
    {"plain", "animationDuration", ""},
    {"plain", "isLoaded", "NO"},
    // Effect numbers, directions ("down" 2 before "up" 3) and durations.
    {"fx-fade", "animationType", "0"},
    {"fx-fade", "animationDir", "2"},
    {"fx-fade", "animationDuration", "250"},
    {"fx-uncurl", "animationType", "9"},
    {"fx-uncurl", "animationDir", "3"},
    {"fx-uncurl", "animationDuration", "500"},
    {"fx-unknown", "animationType", "10"},
    {"fx-unknown", "animationDir", "4"},
    {"fx-unknown", "animationDuration", "500"},
    {"fx-cube", "animationType", "4"},
    {"fx-cube", "animationDir", "1"},
    {"fx-cube", "animationDuration", "500"},
    {"fx-empty", "animationType", "10"},
    {"fx-empty", "animationDir", "4"},
    {"fx-empty", "animationDuration", "500"},
    // State: only the two exact texts change it.
    {"state-static", "state", "100"},
    {"state-normal", "state", "101"},
    {"state-other", "state", "0"},
    // SnapID and IsLoadSnap.
    {"snap-id", "isCached", "YES"},
    {"snap-id", "cacheImageID", "snap.jpg"},
    {"snap-empty", "isCached", "NO"},
    {"snap-empty", "cacheImageID", ""},
    {"snap-noload", "isCached", "NO"},
    {"snap-noload", "isUseSlide", "YES"},
    {"snap-noload", "cacheImageID", "snap.jpg"},
    {"snap-load-cap", "isCached", "YES"},
    {"snap-load-cap", "isUseSlide", "NO"},
    // Type: anything but "PAGE_TYPE_HOR", the empty text included, is portrait.
    {"type-hor", "isVerticalPageType", "NO"},
    {"type-empty", "isVerticalPageType", "YES"},
    {"type-ver", "isVerticalPageType", "YES"},
    // EnableNavigation: only exactly "false" turns it off.
    {"nav-false", "enbableNavigation", "NO"},
    {"nav-empty", "enbableNavigation", "YES"},
    {"nav-caps", "enbableNavigation", "YES"},
    // IsGroupPlay: present and not exactly "false".
    {"group-true", "isGroupPlay", "YES"},
    {"group-false", "isGroupPlay", "NO"},
    {"group-empty", "isGroupPlay", "YES"},
    // EnablePageTurnByHand: the platform's boolean reading.
    {"gesture-zero", "enableGesture", "NO"},
    {"gesture-yes", "enableGesture", "YES"},
    {"gesture-no", "enableGesture", "NO"},
    // Relations between pages.
    {"relations", "linkPageID", "relations-portrait"},
    {"relations", "beCoveredPageID", "cover"},
    {"relations", "navPages", "sub-1,sub-2"},
    {"relations", "CoverPageIds", "cover,cover-2"},
    // Sizes that do not fit an integer saturate.
    {"size-big", "contentWidth", "2147483647"},
};

// GoogleTest makes a new fixture object for each test, so packs written by one test are not in the
// folder of the next. The decoder's factors, index and walk are static and do not belong to this
// object; IndexIsBuiltOnceUntilClose, for one, counts on finding no index when it starts.
class PageDecoderTest : public testing::Test {
protected:
    TempDir dir;
};

} // namespace

// Walks the whole table against one pack. The index is built by the first decode, and the later
// rows reuse it.
TEST_F(PageDecoderTest, HeaderTable) {
    const std::string folder = booktest::packFixture("headers", dir);
    for (const auto& c : kHeaderCases) {
        auto page = KXPageDecoder::decode(c.page, folder);
        // A null record would be dereferenced on the next line, so this ends the test instead of
        // going on to the next row.
        ASSERT_TRUE(page);
        // A field name missing from the map makes at() throw, which fails the test rather than
        // skipping the row. The page and field are printed because the line number is the same for
        // all rows.
        EXPECT_EQ(fields().at(c.field)(*page), c.expected) << c.page << " " << c.field;
    }
}

// The first decode needs finite factors, so it comes before the setters further down. Its page has
// sizes too large in both directions: the width ends at the upper integer limit and the height at
// the lower one.
TEST_F(PageDecoderTest, SizesSaturateBothWays) {
    const std::string folder = booktest::packFixture("headers", dir);
    auto page = KXPageDecoder::decode("size-big", folder);
    EXPECT_EQ(page->contentWidth, INT_MAX);
    EXPECT_EQ(page->contentHeight, INT_MIN);
    // Factors that are not finite never turn into undefined integers.
    KXPageDecoder::setSX(std::numeric_limits<float>::infinity());
    // NaN compares false with both integer limits, so clamping alone would let it through to a
    // float-to-int conversion that C++ leaves undefined. It needs its own result, and that is 0.
    KXPageDecoder::setSY(std::numeric_limits<float>::quiet_NaN());
    page = KXPageDecoder::decode("plain", folder);
    // A positive width times infinity stays infinity and saturates like any other oversized
    // product.
    EXPECT_EQ(page->contentWidth, INT_MAX);
    EXPECT_EQ(page->contentHeight, 0);
}

// An id the pack lacks and the empty id behave alike: decode still returns a record, so callers
// must tell failure by the empty entityid and not by a null pointer.
TEST_F(PageDecoderTest, UnknownPageKeepsStartValues) {
    const std::string folder = booktest::packFixture("headers", dir);
    for (const char* id : {"no-such-page", ""}) {
        auto page = KXPageDecoder::decode(id, folder);
        EXPECT_EQ(page->entityid, "");
        EXPECT_TRUE(page->isCached);
        EXPECT_TRUE(page->enbableNavigation);
        EXPECT_EQ(page->width, 0.0f) << "no size is computed for a page without text";
    }
}

TEST_F(PageDecoderTest, EveryCallMakesANewRecord) {
    const std::string folder = booktest::packFixture("headers", dir);
    auto a = KXPageDecoder::decode("plain", folder);
    auto b = KXPageDecoder::decode("plain", folder);
    // Both records are still held here, so different addresses really mean two objects; had the
    // first been freed, its address could have been used again.
    EXPECT_NE(a.get(), b.get());
    // Writing to one record and reading the other shows that they share no title, so a caller may
    // change what decode returned without touching later reads.
    a->title = "changed";
    EXPECT_EQ(b->title, "Plain page");
}

// The factors 0.5 and 0.75 are exact in binary, so the expected products carry no rounding error
// and any difference comes from the choice of factor or from the cut to an integer.
TEST_F(PageDecoderTest, ScalesInThirtyTwoBitFloats) {
    const std::string folder = booktest::packFixture("verhor", dir);
    KXPageDecoder::setBookWidth(1024);
    KXPageDecoder::setBookHeight(768);
    KXPageDecoder::setSX(0.5f);
    KXPageDecoder::setSY(0.75f);
    // Single-orientation book: every page uses (psx, psy).
    auto land = KXPageDecoder::decode("land", folder);
    EXPECT_EQ(land->contentWidth, 500) << "1001 x 0.5 is cut toward zero";
    EXPECT_EQ(land->contentHeight, 1152);
    // The page size comes from the book's sides and not from the page's own: 1024 x 0.5 = 512 wide
    // and 768 x 0.75 = 576 high.
    EXPECT_FLOAT_EQ(land->width, 512.0f);
    EXPECT_FLOAT_EQ(land->height, 576.0f);
    auto port = KXPageDecoder::decode("port", folder);
    EXPECT_EQ(port->contentWidth, 384);
    EXPECT_EQ(port->contentHeight, 750) << "1001 x 0.75 = 750.75";
    // The portrait page gets the same 512 as the landscape one, because orientation plays no part
    // until the portrait-and-landscape mode is on.
    EXPECT_FLOAT_EQ(port->width, 512.0f);

    // Portrait-and-landscape book: portrait pages use (psx1, psy1) with the
    // book's sides swapped; landscape pages keep (psx, psy).
    KXPageDecoder::setHorVerMode(true);
    // The second pair is the first one swapped, so using the wrong pair shows at once: the
    // portrait width would be 768 x 0.5 = 384 instead of 768 x 0.75 = 576.
    KXPageDecoder::setSX1(0.75f);
    KXPageDecoder::setSY1(0.5f);
    port = KXPageDecoder::decode("port", folder);
    EXPECT_FLOAT_EQ(port->width, 768 * 0.75f);
    EXPECT_FLOAT_EQ(port->height, 1024 * 0.5f);
    EXPECT_EQ(port->contentWidth, 576);
    EXPECT_EQ(port->contentHeight, 500) << "1001 x 0.5";
    // Read again after the mode change to show that landscape pages are untouched by it. With the
    // portrait factor, 1001 x 0.75 would be cut to 750 instead of 500.
    land = KXPageDecoder::decode("land", folder);
    EXPECT_FLOAT_EQ(land->width, 512.0f);
    EXPECT_EQ(land->contentWidth, 500);
    // objectFactors picks its pair by the same rule as the page size, so it depends on both the
    // page's orientation and the mode that is still on here.
    EXPECT_EQ(KXPageDecoder::objectFactors(*port), std::make_pair(0.75f, 0.5f));
    EXPECT_EQ(KXPageDecoder::objectFactors(*land), std::make_pair(0.5f, 0.75f));
}

// A float has 24 significant bits, so 16777217, which is 2 to the 24th plus 1, lies halfway
// between two floats and rounds to the even one, 16777216.
TEST_F(PageDecoderTest, ProductIsAFloatNotADouble) {
    // 16777217 is not a float: the 32-bit product of the rounded width gives
    // 16777216, where a double product would give 16777217.
    const std::string page = "<Page><ID>big</ID><Width>16777217</Width><Height>1024</Height></Page>";
    bookpack::PageSource src{"big", page};
    auto pack = bookpack::PagePack::build({src});
    ASSERT_TRUE(pack);
    // The decoder looks for the pack under the name book.dat in the folder it is given, so the
    // file must have exactly this name.
    booktest::writeFile(dir.sub("book.dat"), *pack);
    // Only the vertical factor is set. The width relies on the horizontal factor still having its
    // start value of 1, which leaves the rounding of the width as the only thing that can change
    // it.
    KXPageDecoder::setSY(0.75f);
    auto p = KXPageDecoder::decode("big", dir.path());
    EXPECT_EQ(p->contentWidth, 16777216);
    EXPECT_EQ(p->contentHeight, 768) << "1024 x 0.75";
}

// The index belongs to the open book and not to the path of a call. Moving to another book
// therefore takes a close first, or pages are looked up in the old one.
TEST_F(PageDecoderTest, IndexIsBuiltOnceUntilClose) {
    const std::string headers = booktest::packFixture("headers", dir);
    const std::string verhor = booktest::packFixture("verhor", dir);
    EXPECT_EQ(KXPageDecoder::xmlManager(), nullptr);
    EXPECT_EQ(KXPageDecoder::decode("plain", headers)->entityid, "plain");
    // Later reads use the first folder's index whatever path they pass.
    EXPECT_EQ(KXPageDecoder::decode("land", verhor)->entityid, "");
    // The page is found although the path names a folder whose pack does not have it, so the path
    // is not even used as a fallback.
    EXPECT_EQ(KXPageDecoder::decode("plain", verhor)->entityid, "plain");
    KXPageDecoder::close();
    EXPECT_EQ(KXPageDecoder::xmlManager(), nullptr);
    // The same call gave an empty record before the close; now it builds the index from its own
    // path and finds the page.
    EXPECT_EQ(KXPageDecoder::decode("land", verhor)->entityid, "land");
}

// The numeric settings each get a different value, none of them the start value 1, so a setting
// that is left out of the reset cannot pass unnoticed.
TEST_F(PageDecoderTest, ResetRestoresStartValues) {
    const std::string folder = booktest::packFixture("headers", dir);
    KXPageDecoder::setSX(2);
    KXPageDecoder::setSY(3);
    KXPageDecoder::setSX1(4);
    KXPageDecoder::setSY1(5);
    KXPageDecoder::setBookWidth(6);
    KXPageDecoder::setBookHeight(7);
    KXPageDecoder::setHorVerMode(true);
    KXPageDecoder::setAndroidType(true);
    // This decode is here for its side effect: it builds an index, without which the last check
    // for a null manager would hold even if the reset did not close the book.
    KXPageDecoder::decode("plain", folder);
    base::resetForTests();
    EXPECT_EQ(KXPageDecoder::getSX(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getSY(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getSX1(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getSY1(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getBookWidth(), 1.0f);
    EXPECT_EQ(KXPageDecoder::getBookHeight(), 1.0f);
    EXPECT_FALSE(KXPageDecoder::getHorVerMode());
    EXPECT_FALSE(KXPageDecoder::getAndroidType());
    EXPECT_EQ(KXPageDecoder::xmlManager(), nullptr);
}

namespace {
// Installs a body walk for one test and takes it out again.
struct WalkGuard {
    // Both functions go into the decoder's static state, so they serve whatever load runs next.
    // With no object read given, the objects stay in the tree and the walk has to find them
    // itself.
    explicit WalkGuard(KXPageDecoder::BodyWalk walk, KXPageDecoder::ObjectRead objectRead = nullptr) {
        KXPageDecoder::setBodyWalk(std::move(walk), std::move(objectRead));
    }
    // Runs also when an ASSERT leaves the test early. The walks capture test locals by reference,
    // so a guard must be declared after those locals to be destroyed before them. It clears the
    // walk and does not bring back an earlier one.
    ~WalkGuard() { KXPageDecoder::setBodyWalk(nullptr); }
};
} // namespace

TEST_F(PageDecoderTest, LoadWithoutWalkSaysSoAndLeavesThePageUnloaded) {
    const std::string folder = booktest::packFixture("basic", dir);
    // The rest of the test means nothing if another test left a walk installed, so this stops it
    // at once.
    ASSERT_FALSE(KXPageDecoder::hasBodyWalk());
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    KXPageEntity page;
    page.entityid = "p1";
    KXPageDecoder::load(&page, folder);
    // The sink refers to the local list, so it is taken out before the first check that could end
    // the test and destroy that list.
    base::setTraceSink(nullptr);
    EXPECT_FALSE(page.isLoaded) << "an empty page must not pass for the real one";
    EXPECT_TRUE(page.containers.empty());
    // Exactly one message is expected, and the check is fatal because the next line reads the
    // first element.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("no page-body walk"), std::string::npos) << traces[0];
    KXPageDecoder::load(nullptr, folder);   // nothing happens
}

TEST_F(PageDecoderTest, LoadHandsThePageRootToTheWalk) {
    const std::string folder = booktest::packFixture("basic", dir);
    std::vector<std::string> seen;
    // Notes the flag as the walk finds it on each load, which is the only way to see that it is
    // set after the walk and not before.
    std::vector<bool> loadedBeforeWalk;
    WalkGuard guard([&](KXPageEntity& page, const xml::Node& root) {
        loadedBeforeWalk.push_back(page.isLoaded);
        auto containers = root.firstChild("Containers");
        // A fatal check inside the lambda leaves only the lambda. The test itself goes on after
        // load, and the checks on seen then fail as well.
        ASSERT_TRUE(containers);
        auto first = containers->firstChild("Container");
        ASSERT_TRUE(first);
        seen.push_back(page.entityid + ":" + first->firstChild("ID")->text());
        page.containers.push_back(std::make_shared<KXContainerEntity>());
    });
    KXPageEntity page;
    page.entityid = "p1";
    KXPageDecoder::load(&page, folder);
    EXPECT_TRUE(page.isLoaded);
    EXPECT_EQ(seen, std::vector<std::string>{"p1:title"});
    // The decoder does not look at isLoaded: a second read appends again.
    KXPageDecoder::load(&page, folder);
    // One container comes from each load, so a caller that wants a page read only once has to test
    // isLoaded itself.
    EXPECT_EQ(page.containers.size(), 2u);
    EXPECT_EQ(loadedBeforeWalk, (std::vector<bool>{false, true})) << "the page is marked loaded after the walk";

    // A page the pack lacks is marked loaded without a walk.
    KXPageEntity missing;
    missing.entityid = "p4";
    KXPageDecoder::load(&missing, folder);
    EXPECT_TRUE(missing.isLoaded);
    // Still the two walks of "p1": the missing page added no third one.
    EXPECT_EQ(seen.size(), 2u);
}

// Objects are handed over while the text is still being parsed, before anyone knows whether it is
// well formed. That is why load must be able to take them back from the page when the parse fails
// later.
TEST_F(PageDecoderTest, AnObjectReadTakesEachObjectAsItIsParsedAndABrokenPageKeepsNone) {
    const std::string objects = "<Containers>\n <Container><ID>a</ID></Container>\n <Container><ID>b</ID></Container>"
                                "<Note>kept</Note></Containers>";
    // "whole" has two decoys, a container under Background and a second list, which must not reach
    // the object read. PagePack::build takes the unclosed page as it is, so the fault only comes
    // out when the page is loaded.
    const std::vector<bookpack::PageSource> sources = {
        {"whole", "<Page><ID>whole</ID>" + objects +
                      "<Background><Container><ID>bg</ID></Container></Background>"
                      "<Containers><Container><ID>second list</ID></Container></Containers></Page>"},
        {"broken", "<Page><ID>broken</ID>" + objects},   // never closed
        {"no-objects", "<Page><ID>no-objects</ID><Containers/></Page>"},
    };
    auto pack = bookpack::PagePack::build(sources);
    ASSERT_TRUE(pack);
    booktest::writeFile(dir.sub("book.dat"), *pack);

    std::vector<std::string> read;   // each object read, then what the walk found
    WalkGuard guard(
        [&](KXPageEntity& page, const xml::Node& root) {
            std::string left;
            // Lists what remains under the first list. Objects already handed to the object read
            // are gone from the tree, so only Note is left, and a walk used with an object read
            // must not expect them there.
            for (const auto& c : root.firstChild("Containers")->children()) left += c.name() + " ";
            read.push_back(page.entityid + " walk sees: " + left + "| background " +
                           root.firstChild("Background")->firstChild("Container")->firstChild("ID")->text());
        },
        [&](KXPageEntity& page, const xml::Node& container) {
            read.push_back(page.entityid + " object " + container.firstChild("ID")->text());
            auto record = std::make_shared<KXContainerEntity>();
            record->entityid = container.firstChild("ID")->text();
            page.containers.push_back(record);
        });

    KXPageEntity whole;
    whole.entityid = "whole";
    KXPageDecoder::load(&whole, dir.path());
    EXPECT_TRUE(whole.isLoaded);
    // The order matters too: both objects come before the walk, so the walk can rely on the page
    // already holding its containers.
    EXPECT_EQ(read, (std::vector<std::string>{"whole object a", "whole object b",
                                              "whole walk sees: Note | background bg"}))
        << "only the first list streams; the walk gets the rest";
    // The walk above adds nothing, so these two records come from the object read alone.
    ASSERT_EQ(whole.containers.size(), 2u);

    // A text found broken after two objects: both were read, and both go
    // again; what the page held before stays.
    read.clear();
    KXPageEntity broken;
    broken.entityid = "broken";
    broken.containers.push_back(std::make_shared<KXContainerEntity>());
    broken.containers.back()->entityid = "held before";
    KXPageDecoder::load(&broken, dir.path());
    EXPECT_EQ(read, (std::vector<std::string>{"broken object a", "broken object b"})) << "no walk";
    // A broken page counts as loaded, as a missing one does; only the absence of a walk leaves the
    // flag off.
    EXPECT_TRUE(broken.isLoaded);
    // The page went from one container to three during the parse and is back at one, so the
    // objects are cut back to the earlier count and the list is not simply cleared.
    ASSERT_EQ(broken.containers.size(), 1u);
    EXPECT_EQ(broken.containers[0]->entityid, "held before");

    read.clear();
    KXPageEntity empty;
    empty.entityid = "no-objects";
    // Replaces the functions of the first guard, which is still alive. Both destructors clear the
    // walk, so the order in which they run does no harm.
    WalkGuard plain([&](KXPageEntity&, const xml::Node& root) { read.push_back(root.firstChild("ID")->text()); },
                    [&](KXPageEntity&, const xml::Node&) { read.push_back("an object"); });
    KXPageDecoder::load(&empty, dir.path());
    // An empty list calls the object read not once, yet the walk still runs.
    EXPECT_EQ(read, std::vector<std::string>{"no-objects"});
}

TEST_F(PageDecoderTest, ObjectsReadAsParsedAreThoseOfTheWalkWhenAnEntityHoldsAList) {
    // An entity whose text holds a list of objects, referenced in the page
    // before the page's own list (and after it, and inside an object): the
    // tree keeps only the reference, so the objects read as the text is
    // parsed must be the page's own, as the walk over the tree finds them.
    const std::string entity = "<Containers><Container><ID>from the entity</ID></Container></Containers>";
    const std::vector<bookpack::PageSource> sources = {
        {"entity", "<!DOCTYPE Page [<!ENTITY list \"" + entity + "\">]><Page><ID>entity</ID>&list;"
                   "<Containers><Container><ID>a</ID></Container><Container><ID>b &list;</ID></Container>"
                   "</Containers>&list;</Page>"},
    };
    auto pack = bookpack::PagePack::build(sources);
    ASSERT_TRUE(pack);
    booktest::writeFile(dir.sub("book.dat"), *pack);

    const auto idOf = [](const xml::Node& container) { return container.firstChild("ID")->text(); };
    std::vector<std::string> walked;
    {
        // With no object read the full tree reaches the walk, which gives the reference answer.
        // The block ends the guard before the second one is installed.
        WalkGuard walkOnly([&](KXPageEntity&, const xml::Node& root) {
            for (auto c = root.firstChild("Containers")->firstChild("Container"); c; c = c->nextSibling("Container"))
                walked.push_back(idOf(*c));
        });
        KXPageEntity page;
        page.entityid = "entity";
        KXPageDecoder::load(&page, dir.path());
    }
    std::vector<std::string> streamed;
    {
        // The walk does nothing but must be there, since load leaves a page unloaded when none is
        // installed.
        WalkGuard asParsed([](KXPageEntity&, const xml::Node&) {},
                           [&](KXPageEntity&, const xml::Node& container) { streamed.push_back(idOf(container)); });
        KXPageEntity page;
        page.entityid = "entity";
        KXPageDecoder::load(&page, dir.path());
        EXPECT_TRUE(page.isLoaded);
    }
    // The second id keeps its trailing space and takes nothing from the entity reference behind
    // it, and no id from inside the entity appears.
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b "}));
    EXPECT_EQ(streamed, walked);
}

// No decode comes first, so the index found afterwards can only have been built by load itself.
TEST_F(PageDecoderTest, LoadBuildsTheIndexFromItsPath) {
    const std::string folder = booktest::packFixture("basic", dir);
    WalkGuard guard([](KXPageEntity&, const xml::Node&) {});
    KXPageEntity page;
    page.entityid = "p2";
    KXPageDecoder::load(&page, folder);
    ASSERT_NE(KXPageDecoder::xmlManager(), nullptr);
    EXPECT_NE(KXPageDecoder::xmlManager()->getXMLItem("p2"), nullptr);
}

TEST_F(PageDecoderTest, SubPagesAnswerAsTheHeaderDoes) {
    // The quick answer for a page that names no sub-page list must be the
    // header's, and a text that only mentions the list must still be read.
    struct Case {
        const char* id;
        const char* body;
        std::vector<std::string> expected;
    };
    // A list counts only as a direct child of the page with exactly this name. The later rows put
    // the name where a plain text search would find it: in a comment, in CDATA, deeper in the
    // tree, behind a prefix and as the start of a longer name.
    const std::vector<Case> cases = {
        {"none", "<Title>t</Title>", {}},
        {"listed", "<Title>t</Title><NavePageIds><NavePageId>a</NavePageId><NavePageId>b</NavePageId></NavePageIds>",
         {"a", "b"}},
        {"listed-last", "<Containers><Container/></Containers><NavePageIds><NavePageId>c</NavePageId></NavePageIds>",
         {"c"}},
        {"empty-list", "<NavePageIds/>", {}},
        {"in-comment", "<!-- <NavePageIds><NavePageId>x</NavePageId></NavePageIds> -->", {}},
        {"in-cdata", "<Title><![CDATA[<NavePageIds><NavePageId>x</NavePageId></NavePageIds>]]></Title>", {}},
        {"nested", "<Containers><NavePageIds><NavePageId>x</NavePageId></NavePageIds></Containers>", {}},
        {"prefixed", "<p:NavePageIds xmlns:p=\"urn:p\"><NavePageId>x</NavePageId></p:NavePageIds>", {}},
        {"longer-name", "<NavePageIdsOld><NavePageId>x</NavePageId></NavePageIdsOld>", {}},
    };
    std::vector<bookpack::PageSource> sources;
    for (const Case& c : cases)
        sources.push_back({c.id, std::string("<Page><ID>") + c.id + "</ID>" + c.body + "</Page>"});
    auto pack = bookpack::PagePack::build(sources);
    ASSERT_TRUE(pack);
    booktest::writeFile(dir.sub("book.dat"), *pack);
    for (const Case& c : cases) {
        // Both ways of asking are held to the same expected list, so the quick answer and the full
        // header cannot drift apart unseen.
        EXPECT_EQ(KXPageDecoder::subPages(c.id, dir.path()), c.expected) << c.id;
        EXPECT_EQ(KXPageDecoder::decode(c.id, dir.path())->navPages, c.expected) << c.id;
    }
    // A page the pack lacks has none, and every answer counts as a header read.
    const std::uint64_t before = KXPageDecoder::headerReadCount();
    EXPECT_TRUE(KXPageDecoder::subPages("missing", dir.path()).empty());
    EXPECT_TRUE(KXPageDecoder::subPages("listed", dir.path()).size() == 2);
    EXPECT_EQ(KXPageDecoder::headerReadCount() - before, 2u);
}
