// The split-image columns on a shown page: the record's picture list and
// factory row, the two columns with their wrap pages and the pictures each
// page shows, offsets that always add up to (count + 1) × height however
// either column moves, the wrap at both ends, the window of decoded
// pictures, the locks a touch puts on the other column, and series of one
// picture, none, missing files and no height.
#include "ImageFixture.h"

#include "components/image/SliceEntity.h"
#include "components/image/SliderSliceComponent.h"

#include "page/ComponentCreator.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace slider_slice_component_test {

using namespace imagetest;

// Both factories choose by this id: a record carrying it decodes to SliceEntity, and that entity
// yields a SliderSliceComponent. It goes into the ModuleID of every object built below.
const char* const kModule = "moduleuicomponent.sliderhand::KXSliderSliceComponent";

// The arguments are pasted in as raw XML, so moduleData may carry whole elements. media becomes
// LocalSourceID, the folder the listed pictures are looked up in, and has to match the "m/" that
// open() writes to.
std::string sliceObject(gfx::Rect frame, const std::string& moduleData, const std::string& media = "m",
                        bool withModuleData = true) {
    std::ostringstream o;
    o << "<Container><ID>s</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>"
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>" << media << "</LocalSourceID><ModuleID>" << kModule << "</ModuleID>";
    // Leaving the element out is a different input from an empty one, and a record without
    // ModuleData must still decode, with an empty picture list.
    if (withModuleData) o << "<ModuleData>" << moduleData << "</ModuleData>";
    o << "</Data></Component></Container>";
    return o.str();
}

std::string sources(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<sourceID>p" + std::to_string(i) + ".png</sourceID>";
    return out;
}

// The columns' object: 400 × 300 at (50, 60).
const gfx::Rect kFrame{50, 60, 400, 300};
// Has to equal the height in kFrame. Page offsets and inView() are computed from it, so they hold
// only for pages opened with that height.
constexpr float kH = 300;

struct SlicePage : ImagePage {
    // Pictures p0.png … in the media folder, picture i 10 + i pixels wide.
    void open(int pictures, int files = -1, gfx::Rect frame = kFrame) {
        // A negative count means one file for each listed picture. A smaller one leaves names
        // without a file: open(3, 2) lists p0 to p2 but writes only p0 and p1.
        if (files < 0) files = pictures;
        // The files are written before load(), because the tests read the held pictures straight
        // after it without running the clock.
        for (int i = 0; i < files; ++i) picture("m/p" + std::to_string(i) + ".png", 10 + i, 10);
        load({sliceObject(frame, sources(pictures))});
    }
    // The reference points into the component that the page's object holds, so it must not be used
    // after the page is gone.
    SliderSliceComponent& slice() {
        auto k = object("s");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<SliderSliceComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    // Undoes the width chosen in open(): a picture 12 pixels wide is p2.png, so 12 − 10 gives 2. A
    // missing view and a view without an image both give −1.
    static int pictureOf(const base::Strong<ui::ImageView>& v) {
        return v && v->image() ? v->image()->pixelSize().width - 10 : -1;
    }
    // The picture each page of a column holds (−1 for none).
    std::vector<int> held(bool left) {
        std::vector<int> out;
        for (const auto& v : left ? slice().leftArray : slice().rightArray) out.push_back(pictureOf(v));
        return out;
    }
    // Read afresh on each call, since moving one column also changes the offset of the other.
    float leftY() { return slice().leftScrollView()->contentOffset().y; }
    float rightY() { return slice().rightScrollView()->contentOffset().y; }
    // The picture in view in a column (its page at the column's offset).
    int inView(bool left) {
        auto& s = slice();
        const float y = left ? leftY() : rightY();
        const auto& pages = left ? s.leftArray : s.rightArray;
        // Rounds to the nearest page, so an offset of 600 gives page 2 and so does 450, a half
        // being rounded away from zero.
        const long page = std::lround(y / kH);
        // −2 means that the offset lies outside the column's pages, which keeps it apart from the
        // −1 of a page that exists but holds no picture.
        if (page < 0 || std::size_t(page) >= pages.size()) return -2;
        return pictureOf(pages[std::size_t(page)]);
    }
    // Touch points are in page coordinates. The left column spans x 50 to 250 and the right one
    // 250 to 450, so these fall at x 150 and x 350, each in the middle of its own column.
    gfx::Point leftCentre() const { return {kFrame.origin.x + 100, kFrame.origin.y + 150}; }
    gfx::Point rightCentre() const { return {kFrame.origin.x + 300, kFrame.origin.y + 150}; }
};

TEST(SliceEntity, ReadsItsPicturesAndIsMadeByTheFactories) {
    struct Case { const char* name; std::string xml; std::vector<std::string> images; };
    const Case cases[] = {
        {"three pictures in order", sliceObject(kFrame, sources(3)), {"p0.png", "p1.png", "p2.png"}},
        {"no sourceID", sliceObject(kFrame, "<other>x</other>"), {}},
        {"no ModuleData", sliceObject(kFrame, "", "m", false), {}},
        {"other children between", sliceObject(kFrame, "<sourceID>a</sourceID><x/><sourceID>b</sourceID>"),
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = decodeRecord(c.xml);
        ASSERT_TRUE(record);
        // typeid compares the exact class, so a subclass or a plain base record fails here. The
        // assertion also makes the static_cast below valid.
        ASSERT_EQ(typeid(*record), typeid(SliceEntity));
        EXPECT_EQ(static_cast<SliceEntity&>(*record).imagePathArr, c.images);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(SliderSliceComponent));
    }
}

TEST(SliderSliceComponent, BuildsTwoHalfColumnsWithWrapPagesShowingPictureZero) {
    SlicePage page;
    page.open(3);
    auto& s = page.slice();
    EXPECT_EQ(s.count, 3);
    EXPECT_FLOAT_EQ(s.width, 400);
    EXPECT_FLOAT_EQ(s.height, 300);
    auto left = s.leftScrollView();
    auto right = s.rightScrollView();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(s.scrollBgView().get(), page.view("s").get());
    EXPECT_EQ(page.view("s")->frame(), kFrame);
    EXPECT_EQ(left->frame(), (gfx::Rect{0, 0, 200, 300}));
    EXPECT_EQ(right->frame(), (gfx::Rect{200, 0, 200, 300}));
    EXPECT_TRUE(left->pagingEnabled);
    EXPECT_FALSE(left->showsVerticalScrollIndicator);
    // Three pictures need five pages: one for each picture plus a wrap page at either end, 5 × 300
    // = 1500 points of content.
    EXPECT_EQ(left->contentSize(), (gfx::Size{200, 5 * kH}));
    EXPECT_EQ(right->contentSize(), (gfx::Size{200, 5 * kH}));
    // The columns run in opposite directions. Left page 1 is at 300 and right page 3 at 900; both
    // show picture 0, and the two offsets add up to (3 + 1) × 300 = 1200.
    EXPECT_FLOAT_EQ(page.leftY(), kH) << "left page 1";
    EXPECT_FLOAT_EQ(page.rightY(), 3 * kH) << "right page count";
    ASSERT_EQ(s.leftArray.size(), 5u);
    ASSERT_EQ(s.rightArray.size(), 5u);
    for (int p = 0; p < 5; ++p) {
        // Each picture view has the object's full width of 400 in a column 200 wide. The right
        // column's views start at −200, so it shows the right half, and the two halves join into
        // one picture at the seam.
        EXPECT_EQ(s.leftArray[std::size_t(p)]->frame(), (gfx::Rect{0, p * kH, 400, kH}));
        EXPECT_EQ(s.rightArray[std::size_t(p)]->frame(), (gfx::Rect{-200, p * kH, 400, kH}));
    }
    EXPECT_EQ(s.lastIndex, 1);
    // Left pages 0–2 and right pages 2–4 around the current picture.
    EXPECT_EQ(page.held(true), (std::vector<int>{2, 0, 1, -1, -1}));
    // The window is the current page and its two neighbours. On the right the current page is 3,
    // so pages 2 to 4 are filled, mirroring left pages 2 to 0.
    EXPECT_EQ(page.held(false), (std::vector<int>{-1, -1, 1, 0, 2}));
    EXPECT_EQ(page.inView(true), 0);
    EXPECT_EQ(page.inView(false), 0);

    // The page tables, ends included.
    const int leftPictures[] = {2, 0, 1, 2, 0};
    // For three pictures, left page p shows picture (p + 2) mod 3: page 0 gives 2, page 1 gives 0
    // and page 4 gives 0 again. The right table is the same list read backwards.
    const int rightPictures[] = {0, 2, 1, 0, 2};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(s.leftPicture(p), leftPictures[p]) << p;
        EXPECT_EQ(s.rightPicture(p), rightPictures[p]) << p;
        EXPECT_EQ(s.leftPicture(p), s.rightPicture(4 - p)) << "left p and right count + 1 − p match";
    }
    // Pages run from 0 to count + 1, here 0 to 4; an index just past either end gives −1 instead
    // of wrapping.
    EXPECT_EQ(s.leftPicture(5), -1);
    EXPECT_EQ(s.rightPicture(-1), -1);
}

TEST(SliderSliceComponent, OffsetsAlwaysAddUpToOnePastTheCountTimesTheHeight) {
    for (int n : {1, 2, 4}) {
        SCOPED_TRACE(n);
        SlicePage page;
        page.open(n);
        auto& s = page.slice();
        const float total = float(n + 1) * kH;
        EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), total) << "at rest";
        // The list mixes whole pages, positions between pages and both ends. With four pictures
        // the total is 1500, so a left offset of 450 puts the right column at 1050, while 0 and
        // 1500 also set off a wrap, which has to keep the sum as well.
        const float moves[] = {kH * 1.5f, 0, total, kH * 0.25f, kH * float(n), 7, kH};
        for (float y : moves) {
            s.leftScrollView()->setContentOffset(gfx::Point{0, y});
            EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), total) << "left set to " << y;
            s.rightScrollView()->setContentOffset(gfx::Point{0, y});
            EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), total) << "right set to " << y;
        }
        // Both columns dragged by the reader, measured while the finger moves
        // and after they settle.
        s.leftScrollView()->setContentOffset(gfx::Point{0, kH});
        for (bool left : {true, false}) {
            const gfx::Point from = left ? page.leftCentre() : page.rightCentre();
            ui::Touches::down(1, from);
            // Eight moves of 25 points take the finger 200 points up, two thirds of a page. The
            // clock runs between them so that the drag has a duration.
            for (int k = 1; k <= 8; ++k) {
                page.run(0.02);
                ui::Touches::move(1, gfx::Point{from.x, from.y - 25.0f * float(k)});
                EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), total) << "mid-drag " << k;
            }
            ui::Touches::up(1);
            // These 1.5 seconds also let the column come to rest, which lifts the lock on the
            // other one; the right column could not be dragged in the second pass otherwise.
            for (int k = 0; k < 30; ++k) {
                page.run(0.05);
                EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), total) << "settling " << k;
            }
        }
    }
}

TEST(SliderSliceComponent, DraggingTheLeftColumnUpOnePageShowsTheNextPictureInBoth) {
    SlicePage page;
    page.open(3);
    // 200 of 300 points is more than half a page, so paging settles on the next page, 300 → 600,
    // and the right column goes 900 → 600.
    ui::Touches::drag(page.leftCentre(), gfx::Point{page.leftCentre().x, page.leftCentre().y - 200}, 0.3);
    page.run(1.5);
    EXPECT_FLOAT_EQ(page.leftY(), 2 * kH);
    EXPECT_FLOAT_EQ(page.rightY(), 2 * kH) << "the right column moved down one page";
    EXPECT_EQ(page.inView(true), 1);
    EXPECT_EQ(page.inView(false), 1);
    EXPECT_EQ(page.slice().lastIndex, 2);
    // The window has moved with the page: left page 0 has let go of picture 2, and page 3 has
    // taken it up instead.
    EXPECT_EQ(page.held(true), (std::vector<int>{-1, 0, 1, 2, -1})) << "three pictures a column at most";
    EXPECT_EQ(page.held(false), (std::vector<int>{-1, 2, 1, 0, -1}));
    EXPECT_FALSE(page.slice().isTouch) << "the locks go when the column rests";
    EXPECT_TRUE(page.slice().rightScrollView()->isScrollEnabled());
    EXPECT_TRUE(page.slice().leftScrollView()->userInteractionEnabled());
}

TEST(SliderSliceComponent, PagingPastEitherEndWrapsToTheSamePicture) {
    SlicePage page;
    page.open(3);
    auto& s = page.slice();
    // Past the last picture: the wrap copy of picture 0 at page count + 1
    // jumps to page 1.
    s.leftScrollView()->setContentOffset(gfx::Point{0, 4 * kH});
    // No clock runs before this check, so the jump must happen within the offset change itself:
    // 1200 becomes 300, and the right column ends at 900 to keep the sum at 1200.
    EXPECT_FLOAT_EQ(page.leftY(), kH);
    EXPECT_FLOAT_EQ(page.rightY(), 3 * kH);
    EXPECT_EQ(page.inView(true), 0);
    EXPECT_EQ(page.inView(false), 0);
    // Above picture 0: page 0 (the last picture) jumps to page count.
    s.leftScrollView()->setContentOffset(gfx::Point{0, 0});
    EXPECT_FLOAT_EQ(page.leftY(), 3 * kH);
    EXPECT_FLOAT_EQ(page.rightY(), kH);
    EXPECT_EQ(s.lastIndex, 3);
    EXPECT_EQ(page.inView(true), 2);
    EXPECT_EQ(page.inView(false), 2);
    // The right column wraps the same way.
    s.rightScrollView()->setContentOffset(gfx::Point{0, 0});
    EXPECT_FLOAT_EQ(page.rightY(), 3 * kH);
    EXPECT_FLOAT_EQ(page.leftY(), kH);
    EXPECT_EQ(page.inView(true), 0);
    EXPECT_EQ(page.inView(false), 0);
}

TEST(SliderSliceComponent, TouchingOneColumnLocksTheOtherUntilAColumnRests) {
    SlicePage page;
    page.open(3);
    auto& s = page.slice();
    ui::Touches::tap(page.leftCentre());
    page.run(0.3);
    // A tap scrolls nothing, so no column comes to rest and the lock stays on after the finger has
    // gone.
    EXPECT_TRUE(s.isTouch);
    EXPECT_FALSE(s.rightScrollView()->isScrollEnabled()) << "the other column is locked";
    EXPECT_TRUE(s.leftScrollView()->isScrollEnabled());
    // The reader cannot move the locked column.
    ui::Touches::drag(page.rightCentre(), gfx::Point{page.rightCentre().x, page.rightCentre().y + 200}, 0.3);
    page.run(1.0);
    // Without the lock, 200 points downwards would have brought the right column from 900 to page
    // 2 at 600, and the left one along with it.
    EXPECT_FLOAT_EQ(page.rightY(), 3 * kH);
    EXPECT_FLOAT_EQ(page.leftY(), kH);
    // The tapped column still moves both, and its rest lifts the lock.
    ui::Touches::drag(page.leftCentre(), gfx::Point{page.leftCentre().x, page.leftCentre().y - 200}, 0.3);
    page.run(1.5);
    EXPECT_FLOAT_EQ(page.leftY(), 2 * kH);
    EXPECT_FLOAT_EQ(page.rightY(), 2 * kH);
    EXPECT_FALSE(s.isTouch);
    EXPECT_TRUE(s.rightScrollView()->isScrollEnabled());
}

TEST(SliderSliceComponent, OneNoneMissingAndFlatSeries) {
    {
        SCOPED_TRACE("one picture: every page shows it");
        SlicePage page;
        page.open(1);
        // One picture makes 1 + 2 = 3 pages, and the window around page 1 covers them all.
        EXPECT_EQ(page.held(true), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(page.held(false), (std::vector<int>{0, 0, 0}));
    }
    {
        SCOPED_TRACE("no picture: two empty pages a column");
        SlicePage page;
        page.open(0);
        EXPECT_EQ(page.held(true), (std::vector<int>{-1, -1}));
        EXPECT_EQ(page.held(false), (std::vector<int>{-1, -1}));
        // With no pictures the sum rule still holds: (0 + 1) × 300 = 300.
        EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), kH);
    }
    {
        SCOPED_TRACE("a missing file leaves its pages empty");
        SlicePage page;
        page.open(3, 2);
        // Compared with the full series {2, 0, 1, −1, −1}, only the page of the missing p2.png
        // changes; the other pictures keep their places.
        EXPECT_EQ(page.held(true), (std::vector<int>{-1, 0, 1, -1, -1}));
        EXPECT_EQ(page.held(false), (std::vector<int>{-1, -1, 1, 0, -1}));
    }
    {
        SCOPED_TRACE("names outside the publication folder give nothing");
        SlicePage page;
        // This file really exists, one level above the media folder, so the empty pages come from
        // the name being refused and not from a file that isn't there. Had it been loaded, its
        // width of 40 would read as 30.
        page.picture("x.png", 40, 10);
        page.load({sliceObject(kFrame, "<sourceID>../x.png</sourceID><sourceID>/etc/x.png</sourceID>")});
        EXPECT_EQ(page.held(true), (std::vector<int>{-1, -1, -1, -1}));
    }
    {
        SCOPED_TRACE("height 0: empty columns, page index 0");
        SlicePage page;
        page.open(3, 3, gfx::Rect{0, 0, 400, 0});
        auto& s = page.slice();
        // A page index is an offset divided by the height, so a height of 0 needs an answer of its
        // own.
        EXPECT_EQ(s.leftPageIndex(), 0);
        EXPECT_FLOAT_EQ(page.leftY(), 0);
        EXPECT_FLOAT_EQ(page.rightY(), 0);
        s.leftScrollView()->setContentOffset(gfx::Point{0, 10});
        // The sum is (3 + 1) × 0 = 0, so the 10 points just set must not stay.
        EXPECT_FLOAT_EQ(page.leftY() + page.rightY(), 0);
        for (const auto& v : s.leftArray) EXPECT_FLOAT_EQ(v->frame().size.height, 0);
    }
}

} // namespace slider_slice_component_test
