// The turning picture sequence: its record's readings for the three module
// ids, the factory rows, the drag surface's spacing, lap and start, the
// step rule, the re-centring jumps, the wrap with and without auto
// rotation, the frame behaviours, the pinch limits and the teardown, on the
// virtual clock.
#include "ImageFixture.h"

#include "components/image/SphereView.h"
#include "components/image/SphereViewComponent.h"
#include "components/image/SphereViewEntity.h"

#include "page/ComponentCreator.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <typeinfo>

namespace sphere_view_test {

using namespace imagetest;

// All three ids lead to the same record and component classes. Only kVerSequence changes a
// default, making the sequence vertical.
constexpr const char* kRotating = "moduleuicomponent.module.taobao::KX360RotatingImageUIComponent";
constexpr const char* kHorSequence = "moduleuicomponent.module.realEstate::KXHorImageSequenceFrameUIComponent";
constexpr const char* kVerSequence = "moduleuicomponent.module.realEstate::KXVerImageSequenceFrameUIComponent";

// container is placed beside the Component element, where the behaviour list goes, while
// moduleData ends up inside ModuleData. Both are raw XML and may hold several elements.
std::string sphereObject(const std::string& id, gfx::Rect frame, const std::string& module,
                         const std::string& folder, const std::string& moduleData,
                         const std::string& container = "") {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>" << folder << "</LocalSourceID><ModuleID>" << module << "</ModuleID>"
      << "<ModuleData>" << moduleData << "</ModuleData></Data></Component></Container>";
    return s.str();
}

// "sourceID" elements f0.png … f(n-1).png.
std::string frames(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<sourceID>f" + std::to_string(i) + ".png</sourceID>";
    return out;
}

// Frame k is a picture k + 1 pixels wide, so the shown frame is known by
// its width.
void writeFrames(ImagePage& page, const std::string& folder, int n) {
    for (int i = 0; i < n; ++i) page.picture(folder + "/f" + std::to_string(i) + ".png", i + 1, 1);
}

// The frame the view shows; -1 for none.
int shownFrame(const SphereView& view) {
    // Undoes the width from writeFrames(): 4 pixels means f3.png. The result can differ from
    // imageIndex, because some steps move the index without changing the picture.
    return view.aniview->image() ? view.aniview->image()->pixelSize().width - 1 : -1;
}

std::string behaviors(const std::string& list) { return "<Behaviors>" + list + "</Behaviors>"; }

// The last argument is the frame index as text, which the component matches against the frame just
// shown. A behaviour that runs appears in page.turner as "goto" and the page name.
std::string onFrame(int index, const std::string& page) {
    return behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", page,
                    std::to_string(index));
}

SphereViewComponent& sphere(const ImagePage& page, const std::string& id) {
    auto k = page.object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* s = dynamic_cast<SphereViewComponent*>(k->component.get());
    EXPECT_TRUE(s) << id;
    return *s;
}

// Every frame the view reports, in order.
class Reports : public SphereViewDelegate {
public:
    std::vector<int> shown;
    void didShowPicIndex(int index) override { shown.push_back(index); }
};

// A view of n frames from the page's folder "seq", with a recording
// delegate.
struct Loose {
    base::Strong<SphereView> view;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();

    // The files are written before the paths are handed over, and the delegate is set last.
    // Nothing that happens while the view places itself is recorded, so shown begins with the
    // first step a test causes.
    Loose(ImagePage& page, int n, gfx::Rect frame, bool autoRotation = false, bool clockWise = false) {
        writeFrames(page, "seq", n);
        view = SphereView::initWithFrame(frame);
        view->setIsAutoRotation(autoRotation);
        view->setIsClockWise(clockWise);
        std::vector<std::string> paths;
        // The view takes full paths, whereas the record holds bare names that the component has to
        // resolve against the source folder.
        for (int i = 0; i < n; ++i) paths.push_back(page.folder() + "/seq/f" + std::to_string(i) + ".png");
        view->setPatharray(paths);
        view->setDelegate(reports);
    }
    ~Loose() {
        // Ends the auto rotation when a test is finished with the view, so that no more frames
        // turn as the clock runs on. For a view that doesn't rotate the call changes nothing.
        if (view) view->stopTimer();
    }
    float offset() const { return view->scrview->contentOffset().x; }
    // Setting the offset applies the step rule at once, so tests can read the index and the
    // picture right after it without running the clock.
    void scrollTo(float x) { view->scrview->setContentOffset(gfx::Point{x, 0}); }
};

TEST(SphereViewEntity, ReadsItsKeysAfterTheModuleFlags) {
    struct Row {
        const char* module;
        std::string moduleData;
        std::vector<std::string> images;
        int speed;
        // The five flags of each row below follow this order. A row sets only what its own keys
        // change and repeats the defaults of its module id for the rest; loop is false in every
        // row.
        bool autoRotation, clockWise, vertical, allowZoom, loop;
    };
    const Row rows[] = {
        // Defaults of each module id.
        {kRotating, "", {}, 5, false, false, false, false, false},
        {kHorSequence, "", {}, 5, false, false, false, false, false},
        {kVerSequence, "", {}, 5, false, false, true, false, false},
        // Frames in document order, other elements between them ignored.
        {kRotating, "<sourceID>b.png</sourceID><Speed>8</Speed><sourceID>a.png</sourceID><sourceID></sourceID>",
         {"b.png", "a.png", ""}, 8, false, false, false, false, false},
        // "Speed": an integer; a text without a number reads 0.
        {kRotating, "<Speed>12.7</Speed>", {}, 12, false, false, false, false, false},
        {kRotating, "<Speed>fast</Speed>", {}, 0, false, false, false, false, false},
        // "IsAutoRotation": the platform's boolean reading.
        {kRotating, "<IsAutoRotation>Yes</IsAutoRotation>", {}, 5, true, false, false, false, false},
        {kRotating, "<IsAutoRotation> +007</IsAutoRotation>", {}, 5, true, false, false, false, false},
        {kRotating, "<IsAutoRotation>0</IsAutoRotation>", {}, 5, false, false, false, false, false},
        {kRotating, "<IsAutoRotation>no</IsAutoRotation>", {}, 5, false, false, false, false, false},
        // "RotationType": exactly "clockwise".
        {kRotating, "<RotationType>clockwise</RotationType>", {}, 5, false, true, false, false, false},
        {kRotating, "<RotationType>Clockwise</RotationType>", {}, 5, false, false, false, false, false},
        // "IsHorSlider" wins over the module: horizontal exactly for "true".
        {kVerSequence, "<IsHorSlider>true</IsHorSlider>", {}, 5, false, false, false, false, false},
        {kRotating, "<IsHorSlider>false</IsHorSlider>", {}, 5, false, false, true, false, false},
        {kHorSequence, "<IsHorSlider>TRUE</IsHorSlider>", {}, 5, false, false, true, false, false},
        // "IsAllowZoom": exactly "true".
        {kRotating, "<IsAllowZoom>true</IsAllowZoom>", {}, 5, false, false, false, true, false},
        {kRotating, "<IsAllowZoom>1</IsAllowZoom>", {}, 5, false, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.module) + " | " + r.moduleData);
        // The frame and folder are the same for all rows, so a difference in the result can come
        // only from the module id and the module data.
        auto record = decodeRecord(sphereObject("s", gfx::Rect{0, 0, 100, 100}, r.module, "seq", r.moduleData));
        ASSERT_TRUE(record);
        ASSERT_EQ(typeid(*record), typeid(SphereViewEntity));
        auto e = std::dynamic_pointer_cast<SphereViewEntity>(record);
        EXPECT_EQ(e->images, r.images);
        EXPECT_EQ(e->speed, r.speed);
        EXPECT_EQ(e->isAutoRotation, r.autoRotation);
        EXPECT_EQ(e->isClockWise, r.clockWise);
        EXPECT_EQ(e->isVertical, r.vertical);
        EXPECT_EQ(e->isAllowZoom, r.allowZoom);
        EXPECT_EQ(e->isLoop, r.loop);
    }
}

TEST(SphereViewComponent, IsMadeByTheFactoriesForEachModuleId) {
    for (const char* module : {kRotating, kHorSequence, kVerSequence}) {
        SCOPED_TRACE(module);
        auto record = decodeRecord(sphereObject("s", gfx::Rect{0, 0, 100, 100}, module, "seq", frames(3)));
        ASSERT_TRUE(record);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(SphereViewComponent));
        // The view already exists when the factory returns, before the component is put on a page.
        EXPECT_TRUE(dynamic_cast<SphereView*>(component->uicomponent.get()));
    }
}

TEST(SphereView, SpacesFramesByTheViewLengthAndStartsOneLapIn) {
    struct Row {
        float width, height;
        bool vertical;
        int n;
        // The view's length divided by the frame count, cut to a whole number. Above 10 it goes to
        // the next multiple of 5 strictly above it, so 21 and 20 both give 25 and 100 gives 105;
        // otherwise it is 10.
        int spacing;
    };
    const Row rows[] = {
        {768, 200, false, 36, 25},   // 768 / 36 = 21.3 → 21 → 25
        {300, 200, false, 36, 10},   // 300 / 36 is below 10: stays 10
        {400, 100, false, 20, 25},   // 20 → 25, the next multiple of 5 above it
        {360, 36, false, 36, 10},    // exactly 10 is not above 10
        {100, 768, true, 36, 25},    // vertical: the height counts
        {768, 100, true, 36, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " vertical=" << r.vertical << " n=" << r.n);
        ImagePage page;
        writeFrames(page, "seq", r.n);
        auto view = SphereView::initWithFrame(gfx::Rect{0, 0, r.width, r.height});
        view->setIsVertical(r.vertical);
        std::vector<std::string> paths;
        for (int i = 0; i < r.n; ++i) paths.push_back(page.folder() + "/seq/f" + std::to_string(i) + ".png");
        view->setPatharray(paths);
        // A lap is the distance on the drag surface that belongs to one whole sequence: 25 × 36 =
        // 900 points in the first row.
        const int lap = r.spacing * r.n;
        EXPECT_EQ(view->imageSpacing, r.spacing);
        EXPECT_EQ(view->sequenceSize, r.n);
        EXPECT_EQ(view->lap(), lap);
        const gfx::Size content = view->scrview->contentSize();
        const gfx::Point offset = view->scrview->contentOffset();
        if (r.vertical) {
            // The surface is four laps long, 3600 points for a lap of 900, and starts at 900. This
            // leaves a full lap to drag backwards before the edge is reached.
            EXPECT_FLOAT_EQ(content.height, 4.0f * lap);
            EXPECT_FLOAT_EQ(content.width, r.width);
            EXPECT_FLOAT_EQ(offset.y, float(lap));
        } else {
            EXPECT_FLOAT_EQ(content.width, 4.0f * lap);
            EXPECT_FLOAT_EQ(content.height, r.height);
            EXPECT_FLOAT_EQ(offset.x, float(lap));
        }
        EXPECT_EQ(view->currentOffset, lap);
        // Placing the surface moves its offset from 0 to one lap, far more than the speed of 5, so
        // the step rule counts it once and the index goes from 0 to 1.
        EXPECT_EQ(view->imageIndex, 1) << "the first offset counts as one step";
        EXPECT_EQ(shownFrame(*view), 0) << "yet frame 0 is shown";
        EXPECT_FALSE(view->aniview->userInteractionEnabled());
        // Frames turn on offset changes, so a bounce at an edge would turn them back and forth
        // with no finger moving.
        EXPECT_FALSE(view->scrview->bounces);
    }
}

TEST(SphereView, AnAbsurdViewLengthSaturatesTheSpacing) {
    ImagePage page;
    writeFrames(page, "seq", 2);
    // Half of 1e12 is far beyond the largest int, and converting it unchecked would be undefined.
    // The spacing stops at the maximum, and so does the lap, since twice that value would overflow
    // as well.
    auto view = SphereView::initWithFrame(gfx::Rect{0, 0, 1e12f, 200});
    view->setPatharray({page.folder() + "/seq/f0.png", page.folder() + "/seq/f1.png"});
    EXPECT_EQ(view->imageSpacing, std::numeric_limits<int>::max());
    EXPECT_EQ(view->lap(), std::numeric_limits<int>::max());
}

TEST(SphereView, OneOffsetChangeBeyondTheSpeedStepsOneFrame) {
    ImagePage page;
    Loose s(page, 36, gfx::Rect{0, 0, 768, 200});
    // The view starts at offset 900 with index 1. Moving to 906 is 6 points, more than the speed
    // of 5, so it steps to 2 and 906 becomes the new reference.
    s.scrollTo(906);
    EXPECT_EQ(s.view->imageIndex, 2);
    EXPECT_EQ(s.view->currentOffset, 906);
    s.scrollTo(911);
    EXPECT_EQ(s.view->imageIndex, 2) << "within the speed of the reference";
    // The reference moves only with a step. Slow movement therefore adds up: 911 is 5 points from
    // 906 and does nothing, while one more point makes 6 and steps.
    EXPECT_EQ(s.view->currentOffset, 906);
    s.scrollTo(912);
    EXPECT_EQ(s.view->imageIndex, 3);
    EXPECT_EQ(s.view->currentOffset, 912);
    EXPECT_EQ(shownFrame(*s.view), 3);
    s.scrollTo(1000);
    // The size of a move doesn't matter once it is past the speed: 88 points turn one frame, just
    // as 6 do.
    EXPECT_EQ(s.view->imageIndex, 4) << "a long jump is still one step";
    s.scrollTo(995);
    EXPECT_EQ(s.view->imageIndex, 4) << "back by exactly the speed: no step";
    s.scrollTo(994);
    EXPECT_EQ(s.view->imageIndex, 3) << "back past the speed: one step back";
    EXPECT_EQ(s.reports->shown, (std::vector<int>{2, 3, 4, 3}));

    // Speed 0: any move steps.
    s.view->setSpeed(0);
    // Half a point from the reference of 994 has to count, so the difference must not be cut to
    // whole points before it is compared with the speed.
    s.scrollTo(994.5f);
    EXPECT_EQ(s.view->imageIndex, 4);
}

TEST(SphereView, ADragThatEndsJumpsALapTowardsTheMiddleAndStepsOnce) {
    ImagePage page;
    Loose s(page, 36, gfx::Rect{0, 0, 768, 200});
    // Lap 900. Ending in lap 0 at 700: a lap forward from the reference.
    s.scrollTo(700);
    // This is 0: going from 900 back to 700 was one step down from the starting index 1.
    const int before = s.view->imageIndex;
    EXPECT_EQ(s.view->currentOffset, 700);
    // The delegate method is called directly in place of a real drag. The second argument tells
    // whether deceleration follows; with false the drag is over and the surface may jump.
    s.view->scrollViewDidEndDragging(s.view->scrview.get(), false);
    EXPECT_FLOAT_EQ(s.offset(), 1600);
    // The jump of 900 points goes through the step rule like any other offset change, so
    // re-centring turns one frame, here 0 → 1, and moves the reference along.
    EXPECT_EQ(s.view->currentOffset, 1600);
    EXPECT_EQ(s.view->imageIndex, before + 1);

    // Ending in lap 1 at 1000: a lap back.
    s.scrollTo(1000);
    EXPECT_EQ(s.view->imageIndex, 0);
    s.view->scrollViewDidEndDecelerating(s.view->scrview.get());
    // 1000 lies in lap 1, between 900 and 1800, so the surface goes back by 900 to 100. That
    // counts as one backward step and takes index 0 to 35.
    EXPECT_FLOAT_EQ(s.offset(), 100);
    EXPECT_EQ(s.view->imageIndex, 35) << "one back from frame 0 wraps to the last";

    // A drag that will decelerate waits for the deceleration's end.
    s.scrollTo(2000);
    s.view->scrollViewDidEndDragging(s.view->scrview.get(), true);
    // Jumping now would change the offset under a surface that is still moving, so 2000 stays
    // until the deceleration has ended.
    EXPECT_FLOAT_EQ(s.offset(), 2000);
    // Lap 4 and beyond: no jump.
    s.scrollTo(3650);
    s.view->scrollViewDidEndDecelerating(s.view->scrview.get());
    // 3650 is past the 3600 points of content, and an offset there is left alone.
    EXPECT_FLOAT_EQ(s.offset(), 3650);
}

TEST(SphereView, ADragByTheFingerTurnsTheFramesAndRecentresAtItsEnd) {
    ImagePage page;
    Loose s(page, 36, gfx::Rect{0, 0, 768, 200});
    auto& sv = *s.view->scrview;
    sv.beginDrag(gfx::Point{400, 100});
    // Each move of 20 points is beyond the speed of 5 and makes one step: four of them go from 900
    // to 980 and from index 1 to 5.
    for (int i = 0; i < 4; ++i) sv.dragBy(gfx::Point{-20, 0});   // the content moves forward
    EXPECT_FLOAT_EQ(s.offset(), 980);
    EXPECT_EQ(s.view->imageIndex, 5);
    EXPECT_EQ(shownFrame(*s.view), 5);
    sv.endDrag(gfx::Point{0, 0});
    // Lap 1: a lap back, one frame back.
    EXPECT_FLOAT_EQ(s.offset(), 80);
    // Letting go without velocity ends the drag at once. 980 lies in lap 1, so the offset drops to
    // 80 and the jump takes one frame back, which is reported as the final 4.
    EXPECT_EQ(s.view->imageIndex, 4);
    EXPECT_EQ(s.reports->shown, (std::vector<int>{2, 3, 4, 5, 4}));
}

TEST(SphereView, WithoutAutoRotationTheWrappingStepShowsNothingNew) {
    ImagePage page;
    Loose s(page, 4, gfx::Rect{0, 0, 400, 100});   // spacing 100 → 105, lap 420
    float x = s.offset();
    // Ten points is more than the default speed of 5, so each call makes exactly one step whatever
    // the direction. The position is kept in x because the steps are relative.
    auto forward = [&] {
        x += 10;
        s.scrollTo(x);
    };
    auto back = [&] {
        x -= 10;
        s.scrollTo(x);
    };
    forward();
    forward();   // index 3, the last frame
    EXPECT_EQ(s.view->imageIndex, 3);
    EXPECT_EQ(shownFrame(*s.view), 3);
    // Drops the 2 and 3 reported on the way to the last frame, so that the lists below start at
    // the wrap.
    s.reports->shown.clear();
    forward();
    EXPECT_EQ(s.view->imageIndex, 0);
    EXPECT_EQ(shownFrame(*s.view), 3) << "the wrap keeps the picture";
    EXPECT_TRUE(s.reports->shown.empty()) << "and reports nothing";
    forward();
    // The wrap moved the index to 0 but left the picture at 3, so the next step goes straight from
    // picture 3 to picture 1.
    EXPECT_EQ(shownFrame(*s.view), 1) << "frame 0 is passed over";
    EXPECT_EQ(s.reports->shown, (std::vector<int>{1}));

    back();   // 0
    back();   // wraps to 3, nothing shown
    EXPECT_EQ(s.view->imageIndex, 3);
    // The same rule holds backwards: the index wraps from 0 to 3 while picture 0 stays, and the
    // step after that shows 2.
    EXPECT_EQ(shownFrame(*s.view), 0);
    back();
    EXPECT_EQ(shownFrame(*s.view), 2);
    EXPECT_EQ(s.reports->shown, (std::vector<int>{1, 0, 2}));
}

TEST(SphereView, AutoRotationStepsEveryTwentiethOfASecondAndShowsTheWrap) {
    ImagePage page;
    Loose cw(page, 4, gfx::Rect{0, 0, 400, 100}, true, true);
    // Only the initial placement has stepped so far; the timer does nothing until the clock runs.
    EXPECT_EQ(cw.view->imageIndex, 1);
    page.run(0.05);
    EXPECT_EQ(cw.view->imageIndex, 2);
    page.run(0.05);
    page.run(0.05);   // from the last frame straight to frame 0
    EXPECT_EQ(cw.view->imageIndex, 0);
    EXPECT_EQ(shownFrame(*cw.view), 0);
    // Unlike a drag, auto rotation shows and reports the wrapping step. If it skipped it, the
    // running sequence would drop a frame on each lap.
    EXPECT_EQ(cw.reports->shown, (std::vector<int>{2, 3, 0}));
    cw.view->stopTimer();
    cw.view->stopTimer();   // twice is harmless
    // Four timer intervals go by here, so a timer still running would have added four reports.
    page.run(0.2);
    EXPECT_EQ(cw.reports->shown.size(), 3u);

    Loose ccw(page, 4, gfx::Rect{0, 0, 400, 100}, true, false);
    page.run(0.05);
    page.run(0.05);
    page.run(0.05);   // 1 → 0 → 3 (shown) → 2
    EXPECT_EQ(ccw.reports->shown, (std::vector<int>{0, 3, 2}));
}

TEST(SphereView, WithoutFramesOnlyTheIndexMoves) {
    ImagePage page;
    auto view = SphereView::initWithFrame(gfx::Rect{0, 0, 300, 100});
    auto reports = std::make_shared<Reports>();
    view->setIsAutoRotation(true);
    view->setIsClockWise(true);
    // An empty list leaves no frame count to divide the view's length by and no lap, so the
    // content has no length either.
    view->setPatharray({});
    view->setDelegate(reports);
    EXPECT_EQ(view->sequenceSize, 0);
    EXPECT_FLOAT_EQ(view->scrview->contentSize().width, 0);
    // Six timer steps pass without a picture to show, and none of them may reach the delegate.
    page.run(0.3);
    EXPECT_TRUE(reports->shown.empty());
    EXPECT_FALSE(view->aniview->image());
    view->resetContentpos(view->scrview.get());   // no lap: nothing to centre
    EXPECT_FLOAT_EQ(view->scrview->contentOffset().x, 0);
    view->stopTimer();
}

TEST(SphereViewComponent, FramesShownRunTheirChangeCompleteBehaviours) {
    ImagePage page;
    writeFrames(page, "seq", 6);
    // Two behaviours share frame 3 to show that a match doesn't end the search. The click
    // behaviour carries the same number 3, so the event has to be compared as well as the index.
    const std::string list = behaviors(onFrame(3, "three") + onFrame(3, "three-again") +
                                       behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked", "3") +
                                       onFrame(4, "four"));
    page.load({sphereObject("s", gfx::Rect{100, 100, 600, 300}, kRotating, "seq", frames(6) + "<Speed>5</Speed>",
                            list)});
    auto view = sphere(page, "s").sphereView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view.get(), page.view("s").get());
    EXPECT_EQ(view->imageIndex, 1);
    // Spacing 100 → 105: lap 630.
    EXPECT_EQ(view->lap(), 630);

    // A finger dragged leftwards over the object turns it forward.
    ui::Touches::down(1, gfx::Point{600, 250});
    page.run(0.02);
    // The finger visits 580, 560 and 540, three moves of 20 points, so the index goes 1 → 2 → 3 →
    // 4 and frames 3 and 4 are each shown once.
    for (int x = 580; x >= 540; x -= 20) {
        ui::Touches::move(1, gfx::Point{float(x), 250});
        page.run(0.02);
    }
    EXPECT_EQ(view->imageIndex, 4) << "one frame for each move of 20 points";
    EXPECT_EQ(shownFrame(*view), 4);
    EXPECT_EQ(page.turner->count("goto three"), 1);
    EXPECT_EQ(page.turner->count("goto four"), 1);
    EXPECT_EQ(page.turner->count("goto three-again"), 1) << "each matching behaviour runs";
    EXPECT_EQ(page.turner->count("goto clicked"), 0) << "only the change-complete event";

    // A behaviour that changes the page ends the frame's list.
    page.turner->calls.clear();
    // The turner now answers that the page did change. The behaviours after "three" belong to a
    // page being left, so "three-again" must not run.
    page.turner->gotoAnswer = true;
    sphere(page, "s").didShowPicIndex(3);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto three"}));
    // The finger is lifted only after the calls are compared. Ending the drag re-centres the
    // surface and can turn frames, 4 → 3 for example, which would add calls to the list.
    ui::Touches::up(1);
    page.run(1.0);
}

TEST(SphereViewComponent, ATapRunsTheClickBehaviours) {
    ImagePage page;
    writeFrames(page, "seq", 3);
    page.load({sphereObject("s", gfx::Rect{100, 100, 300, 300}, kRotating, "seq", frames(3), 
                            behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked")))});
    // The touch lands on the drag surface, which must still let a tap through as a click when the
    // finger doesn't move.
    ui::Touches::tap(gfx::Point{200, 200});
    EXPECT_EQ(page.turner->count("goto clicked"), 1);
}

TEST(SphereViewComponent, APinchScalesBetweenHalfAndTwoPointNineOnlyWhenAllowed) {
    ImagePage page;
    writeFrames(page, "seq", 3);
    page.load({
        sphereObject("zoom", gfx::Rect{100, 100, 400, 400}, kRotating, "seq", frames(3) + "<IsAllowZoom>true</IsAllowZoom>"),
        sphereObject("still", gfx::Rect{100, 600, 400, 300}, kRotating, "seq", frames(3)),
    });
    auto zoom = page.view("zoom");
    ui::Touches::pinch(gfx::Point{300, 300}, 50, 200, 0.5);   // would be 4 times
    page.run(0.1);
    // Spreading from 50 to 200 asks for 4 times the size, and the scale stops at 2.9.
    EXPECT_NEAR(scaleOf(*zoom), 2.9, 1e-4);
    for (int i = 0; i < 3; ++i) {   // would be far below 0.5
        // Each pinch from 200 to 10 asks for a factor of 0.05. The first one already goes below
        // the limit from 2.9, and the repeats show that the scale stays at 0.5 instead of
        // shrinking further.
        ui::Touches::pinch(gfx::Point{300, 300}, 200, 10, 0.5);
        page.run(0.1);
    }
    EXPECT_NEAR(scaleOf(*zoom), 0.5, 1e-4);

    auto still = page.view("still");
    ui::Touches::pinch(gfx::Point{300, 750}, 50, 200, 0.5);
    page.run(0.1);
    EXPECT_DOUBLE_EQ(scaleOf(*still), 1.0);
}

TEST(SphereViewComponent, FramesOutsideThePublicationOrMissingShowNothingButAreReported) {
    ImagePage page;
    writeFrames(page, "seq", 2);
    // The file exists, one level above the source folder, so an empty view at index 1 comes from
    // the name being refused. Had it been loaded, its width of 9 would read as frame 8.
    page.picture("secret.png", 9, 1);
    page.load({sphereObject("s", gfx::Rect{0, 0, 400, 100}, kRotating, "seq",
                            "<sourceID>f0.png</sourceID><sourceID>../secret.png</sourceID>"
                            "<sourceID>gone.png</sourceID><sourceID>/etc/passwd</sourceID>",
                            behaviors(onFrame(1, "one") + onFrame(2, "two") + onFrame(3, "three")))});
    auto view = sphere(page, "s").sphereView();
    ASSERT_TRUE(view);
    float x = view->scrview->contentOffset().x;
    for (int i = 0; i < 3; ++i) {
        x -= 10;   // backwards: 1 → 0 → 3 (wrap, nothing) → 2
        view->scrview->setContentOffset(gfx::Point{x, 0});
    }
    EXPECT_EQ(view->imageIndex, 2);
    // A frame that can't be loaded clears the view; frame 0, shown two steps earlier, must not
    // remain.
    EXPECT_EQ(shownFrame(*view), -1);
    x += 10;   // forward to 3
    view->scrview->setContentOffset(gfx::Point{x, 0});
    x -= 20;   // back past 2 to... one step: 2
    view->scrview->setContentOffset(gfx::Point{x, 0});
    // Index 2 was reached twice, once after the wrap and once coming back from 3. Each time its
    // behaviour ran although gone.png has no picture.
    EXPECT_EQ(page.turner->count("goto two"), 2);
    EXPECT_EQ(page.turner->count("goto three"), 1);
    EXPECT_EQ(shownFrame(*view), -1);
    for (int i = 0; i < 2; ++i) {
        x -= 10;
        view->scrview->setContentOffset(gfx::Point{x, 0});
    }
    // The two steps back go 2 → 1 → 0. Index 1 is refused and leaves the view empty, and f0.png
    // then loads as usual, so a failed frame doesn't stop the ones after it.
    EXPECT_EQ(view->imageIndex, 0);
    EXPECT_EQ(shownFrame(*view), 0);
    // The count is 1 and not 2 because the view's placement at index 1 while loading ran no
    // behaviour.
    EXPECT_EQ(page.turner->count("goto one"), 1) << "a frame outside the publication is reported too";
}

TEST(SphereViewComponent, TheAutoRotationEndsWithThePage) {
    ImagePage page;
    writeFrames(page, "seq", 4);
    page.load({sphereObject("s", gfx::Rect{0, 0, 400, 100}, kRotating, "seq",
                            frames(4) + "<IsAutoRotation>true</IsAutoRotation><RotationType>clockwise</RotationType>",
                            behaviors(onFrame(2, "two")))});
    page.run(0.05);
    EXPECT_EQ(page.turner->count("goto two"), 1) << "it turns as soon as it is made";
    // Held weakly on purpose: a strong pointer here would keep the view alive and hide whether the
    // page had let go of it.
    base::Weak<SphereView> view = sphere(page, "s").sphereView();
    page.pc->clean();
    // A second is twenty timer steps, five rounds of four frames, so a timer still running would
    // have shown frame 2 again.
    page.run(1.0);
    EXPECT_EQ(page.turner->count("goto two"), 1);
    // The timer must not keep the view alive either, or cleaning the page would leave the view
    // behind.
    EXPECT_TRUE(view.expired());
}

} // namespace sphere_view_test
