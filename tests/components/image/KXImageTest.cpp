// The touch path of the image view and of the zoom host, driven by injected
// touches on a shown page: taps and "PageViewTap", swipes, dragging a
// story-telling picture onto a drop spot or back, press-scale with linked
// objects, cancelled touches, and the picture reduction for small slots.
#include "ImageFixture.h"

#include "components/image/ICponentResponderHandle.h"

#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace kximage_test {

using namespace imagetest;

// Lets a short slice of page time pass between two injected touches, so that each is handled
// before the next arrives.
void step(ImagePage& page) { page.run(0.05); }

// Takes behaviours already written as XML and joined end to end; the result goes in the last
// argument of "imageObject", together with the object's other elements.
std::string behaviors(const std::string& list) { return "<Behaviors>" + list + "</Behaviors>"; }

// The three objects do not overlap, so each tap point belongs to one of them: one without
// behaviours, one that answers a click, and one whose only behaviour does not answer taps.
TEST(KXImage, TapOnAPictureWithoutBehavioursPostsPageViewTapAndReachesThePage) {
    ImagePage page;
    page.picture("a.png", 10, 10);
    page.load({
        imageObject("bare", gfx::Rect{0, 0, 200, 200}, "a.png"),
        imageObject("click", gfx::Rect{0, 300, 200, 200}, "a.png", "",
                    behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "next"))),
        imageObject("other", gfx::Rect{300, 0, 200, 200}, "a.png", "",
                    behaviors(behavior("BEHAVIOR_ON_SHOW", "FUNCTION_GOTO_PAGE", "", "never"))),
    });
    // Set so that a tap reaching the page leaves a visible trace: the page then asks for the next
    // page, and the turner counts it.
    page.pc->isGroupAutoPlay = true;
    page.pc->setIsAutoPlay(true);

    ui::Touches::tap(gfx::Point{100, 100});
    EXPECT_EQ(page.pageViewTaps(), 1);
    EXPECT_EQ(page.turner->count("next"), 1) << "the page's own tap: auto-play turns on";

    // With behaviours: no "PageViewTap", even when none answers the tap.
    ui::Touches::tap(gfx::Point{100, 400});
    EXPECT_EQ(page.pageViewTaps(), 1);
    EXPECT_EQ(page.turner->count("goto next"), 1);
    // This point is in "other", which has only a show behaviour. Having any behaviour at all is
    // enough to stop the notification.
    ui::Touches::tap(gfx::Point{400, 100});
    EXPECT_EQ(page.pageViewTaps(), 1);
    EXPECT_EQ(page.turner->count("next"), 1) << "an object with behaviours does not reach the page";
    // The two calls are "next" and "goto next". A total of two also proves that the show behaviour
    // has not asked for its page.
    EXPECT_TRUE(page.turner->calls.size() == 2u);
}

TEST(KXImage, SwipeUpRunsTheSwipeUpBehaviours) {
    ImagePage page;
    page.load({imageObject("s", gfx::Rect{100, 300, 300, 300}, "a.png", "",
                           behaviors(behavior("BEHAVIOR_ON_SLIDER_UP", "FUNCTION_GOTO_PAGE", "", "up")))});
    // The path runs 200 points straight up in 0.2 seconds and stays inside the object, whose frame
    // spans y 300 to 600.
    ui::Touches::drag(gfx::Point{250, 550}, gfx::Point{250, 350}, 0.2, 4);
    EXPECT_EQ(page.turner->count("goto up"), 1);
    EXPECT_EQ(page.pageViewTaps(), 0);
}

// Uses one piece for both outcomes, in this order: the first drag has to bring it back to its
// start, because the second one picks it up there again.
TEST(KXImage, DraggedStoryTellingPictureBouncesBackOrStaysOnItsDropSpot) {
    ImagePage page;
    page.picture("a.png", 10, 10);
    page.load({
        imageObject("spot", gfx::Rect{400, 100, 300, 300}, "a.png"),
        imageObject("piece", gfx::Rect{50, 150, 100, 100}, "a.png", "",
                    "<IsStroyTelling>true</IsStroyTelling><IsPushBack>true</IsPushBack>" + linkTo("friend") +
                        behaviors(behavior("BEHAVIOR_ON_ENTER_SPOT", "FUNCTION_GOTO_PAGE", "", "won", "spot"))),
        imageObject("friend", gfx::Rect{50, 700, 50, 50}, "a.png"),
    });
    // The piece's centre is at (100, 200) and its follower's at (75, 725). Touching the piece at
    // its centre makes the finger's position and the expected centre equal.
    auto piece = page.view("piece");
    auto follower = page.view("friend");
    ASSERT_TRUE(page.image("piece").imv()->isEnableMoveable());

    // Dragged to an empty place: it follows the finger with its follower,
    // then springs back with it.
    ui::Touches::down(1, gfx::Point{100, 200});
    step(page);
    // Moves in ten steps of 20 points with time between them, like a real drag, instead of a
    // single jump.
    for (int x = 120; x <= 300; x += 20) {
        ui::Touches::move(1, gfx::Point{float(x), 200});
        step(page);
    }
    EXPECT_FLOAT_EQ(piece->center().x, 300);
    EXPECT_FLOAT_EQ(piece->center().y, 200);
    // The follower moves by the same distance as the piece, not to the finger: 75 plus 200 is 275.
    EXPECT_FLOAT_EQ(follower->center().x, 275);
    ui::Touches::up(1);
    // Long enough for the spring back to finish; the centres are exact only after that.
    page.run(0.6);
    EXPECT_FLOAT_EQ(piece->center().x, 100);
    EXPECT_FLOAT_EQ(follower->center().x, 75);
    EXPECT_TRUE(page.turner->calls.empty());

    // Dropped wholly inside the spot: the spot's behaviour runs and the
    // piece stays.
    ui::Touches::drag(gfx::Point{100, 200}, gfx::Point{550, 250}, 1.0, 20);
    // At (550, 250) the piece covers x 500 to 600 and y 200 to 300, wholly inside the spot's 400
    // to 700 and 100 to 400. Hitting the spot overrides the push back that the piece is also set
    // to.
    page.run(0.6);
    EXPECT_EQ(page.turner->count("goto won"), 1);
    EXPECT_FLOAT_EQ(piece->center().x, 550);
    EXPECT_FLOAT_EQ(piece->center().y, 250);
    EXPECT_EQ(page.pageViewTaps(), 0) << "a drag is no tap";
}

// The object has press-scale but not the story-telling mark, which shows that the first does not
// make a picture movable and has no effect alone.
TEST(KXImage, PlainPicturesAreNotDragged) {
    ImagePage page;
    page.load({imageObject("still", gfx::Rect{50, 150, 100, 100}, "a.png", "", "<IsMoveScale>true</IsMoveScale>")});
    auto v = page.view("still");
    ui::Touches::down(1, gfx::Point{100, 200});
    step(page);
    // Moves far in both directions, so a drag along either axis would show in the centre.
    ui::Touches::move(1, gfx::Point{200, 260});
    step(page);
    ui::Touches::up(1);
    page.run(1.0);
    EXPECT_FLOAT_EQ(v->center().x, 100);
    EXPECT_FLOAT_EQ(v->center().y, 200);
    EXPECT_DOUBLE_EQ(scaleOf(*v), 1.0) << "press-scale alone grows nothing";
}

// Recognisers are made lazily. Their order in the list matters, so a late tap and swipe have to be
// put in front of a pan that was added at load time.
TEST(KXImage, TapAndSwipeAreMadeByTheFirstTouchAndKeepTheirPlaceAheadOfTheDragPan) {
    ImagePage page;
    page.picture("a.png", 10, 10);
    page.load({
        imageObject("plain", gfx::Rect{0, 0, 200, 200}, "a.png"),
        imageObject("piece", gfx::Rect{300, 300, 200, 200}, "a.png", "", "<IsStroyTelling>true</IsStroyTelling>"),
    });
    auto plain = page.image("plain").imv();
    auto piece = page.image("piece").imv();
    ASSERT_TRUE(plain && piece);
    EXPECT_TRUE(plain->gestureRecognizers().empty());
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(piece->gestureRecognizers().size(), 1u);
    EXPECT_TRUE(dynamic_cast<ui::PanGestureRecognizer*>(piece->gestureRecognizers()[0].get()));
    EXPECT_FALSE(piece->responder) << "the drag handler waits for a touch too";

    // The first touch makes them, in the order they always had: tap, swipe,
    // then what was added since; the touch itself is recognised as a tap.
    ui::Touches::tap(gfx::Point{400, 400});
    // A reference to the view's own list, taken after the first tap so that it shows what that tap
    // created.
    const auto& rs = piece->gestureRecognizers();
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_TRUE(dynamic_cast<ui::TapGestureRecognizer*>(rs[0].get()));
    EXPECT_TRUE(dynamic_cast<ui::SwipeGestureRecognizer*>(rs[1].get()));
    EXPECT_TRUE(dynamic_cast<ui::PanGestureRecognizer*>(rs[2].get()));
    for (const auto& r : rs) EXPECT_EQ(r->view(), piece.get());
    EXPECT_EQ(page.pageViewTaps(), 1);
    EXPECT_TRUE(plain->gestureRecognizers().empty()) << "an untouched view makes none";
    ASSERT_TRUE(piece->responder);
    // The handler has to point at the very view that was touched.
    EXPECT_EQ(piece->responder->responderView(), piece);

    // Later touches reuse them.
    ui::Touches::tap(gfx::Point{400, 400});
    // Still three: a second touch must not add another tap and swipe, or each tap would be
    // answered more than once.
    EXPECT_EQ(piece->gestureRecognizers().size(), 3u);
    EXPECT_EQ(page.pageViewTaps(), 2);
    ui::Touches::tap(gfx::Point{100, 100});
    // Only tap and swipe, since a picture that cannot be dragged has no pan to follow them.
    EXPECT_EQ(plain->gestureRecognizers().size(), 2u);
    EXPECT_EQ(page.pageViewTaps(), 3);
    EXPECT_FALSE(plain->responder) << "a picture that cannot be dragged needs no drag handler";
}

TEST(KXImage, PressScaleGrowsThePictureAndItsLinkedObjectsWhileHeld) {
    ImagePage page;
    page.load({
        imageObject("p", gfx::Rect{100, 100, 200, 200}, "a.png", "",
                    "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>" + linkTo("f")),
        imageObject("f", gfx::Rect{100, 700, 50, 50}, "a.png"),
    });
    // "f" lies far below the touch, so only the link from "p" can make it grow.
    auto v = page.view("p");
    auto f = page.view("f");
    ui::Touches::down(1, gfx::Point{200, 200});
    // Waits until the growth has finished while the finger is still down. A factor of 1.05 makes
    // the 200-point picture 210 points wide.
    page.run(0.6);
    EXPECT_NEAR(scaleOf(*v), 1.05, 1e-6);
    EXPECT_NEAR(scaleOf(*f), 1.05, 1e-6);
    ui::Touches::up(1);
    page.run(0.6);
    EXPECT_NEAR(scaleOf(*v), 1.0, 1e-6);
    EXPECT_NEAR(scaleOf(*f), 1.0, 1e-6);
}

// Runs the same tap with both answers of the turner, so the answer alone accounts for the
// difference in the final scale.
TEST(KXImage, ATapThatTurnsThePageEndsTheTouchThere) {
    for (const bool turns : {true, false}) {
        SCOPED_TRACE(turns);
        ImagePage page;
        // The reply the turner gives when asked to go to a page; set before the tap that triggers
        // the question.
        page.turner->gotoAnswer = turns;
        page.load({
            imageObject("p", gfx::Rect{100, 100, 200, 200}, "a.png", "",
                        "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>" + linkTo("f") +
                            behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p2"))),
            imageObject("f", gfx::Rect{100, 700, 50, 50}, "a.png"),
        });
        ui::Touches::tap(gfx::Point{200, 200});
        // Longer than the 0.6 seconds the press-scale needs elsewhere, so a scale that remains is
        // a lasting one and not an animation under way.
        page.run(1.0);
        EXPECT_EQ(page.turner->count("goto p2"), 1);
        // The view keeps the answer of its click behaviour in this flag, whether it is yes or no.
        EXPECT_EQ(page.image("p").imv()->isCanGotoPage, turns);
        // The turning tap ends before the release steps: the press-scale of
        // the touch-down stays.
        const double expected = turns ? 1.05 : 1.0;
        EXPECT_NEAR(scaleOf(*page.view("p")), expected, 1e-6);
        EXPECT_NEAR(scaleOf(*page.view("f")), expected, 1e-6);
    }
}

TEST(KXImage, ACancelledTouchUndoesItsTouchDown) {
    // A swipe up takes the touch of a story-telling picture with press-scale.
    ImagePage page;
    page.load({
        imageObject("p", gfx::Rect{100, 300, 200, 200}, "a.png", "",
                    "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale><IsPushBack>true</IsPushBack>" +
                        linkTo("f") + behaviors(behavior("BEHAVIOR_ON_SLIDER_UP", "FUNCTION_GOTO_PAGE", "", "up"))),
        imageObject("f", gfx::Rect{100, 900, 50, 50}, "a.png"),
    });
    auto v = page.view("p");
    // The touch-down starts the press-scale on "p" and "f", which gives the cancellation something
    // to undo.
    ui::Touches::down(1, gfx::Point{200, 450});
    step(page);
    ui::Touches::move(1, gfx::Point{200, 380});
    step(page);
    // The 70-point move is already recognised as a swipe while the finger is down, so the view's
    // own touch ends before the release below.
    EXPECT_EQ(page.turner->count("goto up"), 1);
    ui::Touches::up(1);
    page.run(1.0);
    // Both objects must be back at their normal size, although the view never got an ordinary
    // touch end.
    EXPECT_NEAR(scaleOf(*v), 1.0, 1e-6);
    EXPECT_NEAR(scaleOf(*page.view("f")), 1.0, 1e-6);
}

// Repeats the tap because a small leftover adds up: if each tap kept its factor of 1.05, ten of
// them would leave about 1.63.
TEST(KXScrollView, TenTapsLeaveADraggablePressScaledHostAtItsSize) {
    // The host is tested without a page, so it needs a visible window and a root view of its own
    // to receive touches.
    auto window = ui::Window::create();
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto host = KXScrollView::create(gfx::Rect{100, 100, 200, 200});
    // Set directly on the host, in place of the elements a page would read.
    host->isEnableMoveable = true;
    host->isMoveScale = true;
    root->view()->addSubview(host);
    // Lets the work queued by showing the window finish before the first touch arrives.
    base::RunLoop::main().runUntilIdle();
    for (int i = 0; i < 10; ++i) {
        ui::Touches::tap(gfx::Point{200, 200});
        // Gives the grow and shrink steps of one tap time to end before the next tap begins.
        base::RunLoop::main().advance(0.6);
    }
    EXPECT_NEAR(scaleOf(*host), 1.0, 1e-5);
    // The centre is 100 plus half of 200; a tap on a draggable host must not shift it.
    EXPECT_FLOAT_EQ(host->center().x, 200);
}

TEST(KXScrollView, TapsOnTheHostPostPageViewTapAndRunClickAndMouseUp) {
    ImagePage page;
    // A long picture without its file: the empty scroller takes the touches.
    page.load({imageObject("long", gfx::Rect{100, 100, 300, 250}, "missing.png",
                           "<ImageType>text_ver_image</ImageType>",
                           behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "click") +
                                     behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "up")))});
    // Touch-down and release are injected apart, to show which behaviour runs at which moment.
    ui::Touches::down(1, gfx::Point{200, 200});
    step(page);
    EXPECT_EQ(page.turner->count("goto click"), 1) << "at the touch-down";
    EXPECT_EQ(page.turner->count("goto up"), 0);
    ui::Touches::up(1);
    step(page);
    EXPECT_EQ(page.pageViewTaps(), 1) << "every tap, behaviours or not";
    EXPECT_EQ(page.turner->count("goto up"), 1) << "once: the recognised tap takes the touch's end";

    // A full tap adds exactly one to each count, so nothing left from the first touch repeats or
    // blocks a behaviour.
    ui::Touches::tap(gfx::Point{200, 200});
    EXPECT_EQ(page.pageViewTaps(), 2);
    EXPECT_EQ(page.turner->count("goto click"), 2);
    EXPECT_EQ(page.turner->count("goto up"), 2);
}

TEST(KXImage, APinchScaledObjectMovesWithOneFinger) {
    ImagePage page;
    page.load({imageObject("p", gfx::Rect{200, 200, 200, 200}, "a.png",
                           "<IsAllowUserZoom>true</IsAllowUserZoom><ZoomType>zoom_outer</ZoomType>")});
    auto& c = page.image("p");
    auto root = c.uicomponent;
    // The centre, (300, 300), is kept before any touch so that both drags are measured from it.
    const gfx::Point start = root->center();

    // Not scaled: a drag does not move it.
    ui::Touches::drag(gfx::Point{300, 300}, gfx::Point{400, 300}, 1.0, 10);
    EXPECT_FLOAT_EQ(root->center().x, start.x);

    // The scale and its flag are set by hand instead of injecting a pinch. The first drag, made
    // without them, has just shown that the object stays put.
    root->setTransform(gfx::AffineTransform::scale(2, 2));
    c.isbyUserScale = true;
    ui::Touches::drag(gfx::Point{300, 300}, gfx::Point{400, 300}, 1.0, 10);
    EXPECT_GT(root->center().x, start.x);
    // The finger travels 100 points, but a pan may use up part of that before it is recognised, so
    // the movement is checked as a range and not as an exact value.
    EXPECT_LE(root->center().x, start.x + 100);
    EXPECT_FLOAT_EQ(root->center().y, start.y);
    // The pan exists only for the length of the drag; if it stayed, the next touch would find it
    // still attached.
    EXPECT_FALSE(c.imv()->PanGesture) << "removed at the end of the touch";
}

TEST(KXImage, ScaledImageRedrawsOnlyPicturesAtLeastOneAndAHalfTimesTooWide) {
    // The reduction works in screen pixels, so the scale has to be set first. A slot of 300 points
    // is then 600 pixels wide, and the limit is 1.5 times that, 900.
    gfx::setScreenScale(2);
    const auto picture = [](int w) {
        return gfx::Image::fromPixels(gfx::PixelSize{w, 10}, std::vector<std::uint32_t>(std::size_t(w) * 10, 0xff00ff00u));
    };
    // Exactly on the limit, which counts as too wide; the picture of 899 pixels below is one short
    // of it and comes back as the same object.
    auto wide = picture(900);
    auto result = KXImage::scaledImage(wide, 300, 50);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pixelSize().width, 600);
    // The slot decides both sides, 300 by 50 points times 2, so the picture's own proportions are
    // not kept: 10 rows become 100.
    EXPECT_EQ(result->pixelSize().height, 100);
    EXPECT_FLOAT_EQ(result->scale(), 1.0f);

    auto narrow = picture(899);
    EXPECT_EQ(KXImage::scaledImage(narrow, 300, 50), narrow);
    EXPECT_EQ(KXImage::scaledImage(nullptr, 300, 50), nullptr);
    EXPECT_EQ(KXImage::scaledImage(wide, 0, 50), wide) << "a slot without pixels keeps the picture";

    // The view made through it shows the reduced picture at its size.
    auto view = base::make<KXImage>();
    view->initWithImage(wide, 300, 50);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelSize().width, 600);
    // The reduced picture has scale 1, so its 600 pixels count as 600 points and the view is twice
    // as wide as the slot it was made for.
    EXPECT_FLOAT_EQ(view->frame().size.width, 600);
}

// A turner that cleans the page from inside the call that asks for another page, which is in the
// middle of the tap's handling.
struct Cleaner : Turner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Cleaner() = default;

public:
    // Weak, so that the turner does not keep the page controller alive.
    base::Weak<KXPageController> pc;
    bool gotoPageWithPageID(const std::string& id, bool animate) override {
        // The page is cleaned first and the request is recorded and answered afterwards, so the
        // caller gets its answer when the page's objects are already gone.
        if (auto p = pc.lock()) p->clean();
        return Turner::gotoPageWithPageID(id, animate);
    }
};

TEST(KXImage, ATapWhoseBehaviourCleansThePageRunsClean) {
    // The page is cleaned, and the tapped object released, while its own
    // tap and touch handling still run.
    ImagePage page;
    page.picture("a.png", 10, 10);
    page.load({imageObject("p", gfx::Rect{100, 100, 200, 200}, "a.png", "",
                           "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>" +
                               behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "away")))});
    base::Weak<KXPageController> pc = page.pc;
    auto cleaner = base::make<Cleaner>();
    cleaner->pc = pc;
    cleaner->gotoAnswer = true;
    // Replaces the turner that the page was built with, so the calls are counted on the cleaner
    // and not on "page.turner". It has to be in place before the tap.
    page.behavior->setFlipController(cleaner);
    ui::Touches::tap(gfx::Point{200, 200});
    // Runs on after the clean so that animations and delayed steps started by the touch also come
    // due while the object is gone.
    page.run(1.0);
    EXPECT_EQ(cleaner->count("goto away"), 1);
    EXPECT_TRUE(page.pc->objects.empty());
    EXPECT_EQ(page.pageViewTaps(), 0);
}

// The tap on a picture inside its zoom host is handled by the picture; the
// end of that touch is not handled again by the host.
TEST(KXImage, ATapOnAZoomablePictureRunsClickAndMouseUpOnceEach) {
    // Both zoom types put the picture inside a host, and the single handling of a tap must hold
    // for each.
    for (const char* zoomType : {"zoom_inner", "zoom_outer"}) {
        SCOPED_TRACE(zoomType);
        ImagePage page;
        page.picture("a.png", 10, 10);
        page.load({imageObject("z", gfx::Rect{100, 100, 200, 200}, "a.png",
                               std::string("<IsAllowUserZoom>true</IsAllowUserZoom><ZoomType>") + zoomType +
                                   "</ZoomType>",
                               behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "click") +
                                         behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "up")))});
        // Confirms that the object really has a zoom host; without one, the test could not show
        // whether picture and host both handle the touch.
        ASSERT_TRUE(std::dynamic_pointer_cast<KXScrollView>(page.image("z").uicomponent));
        ui::Touches::tap(gfx::Point{200, 200});
        page.run(0.5);
        EXPECT_EQ(page.turner->count("goto click"), 1);
        // A count of 2 would mean that the host had handled the end of the touch a second time.
        EXPECT_EQ(page.turner->count("goto up"), 1);

        // A second tap is a tap of its own.
        ui::Touches::tap(gfx::Point{200, 200});
        page.run(0.5);
        // Whatever suppresses the host's handling must not outlast one touch, or the second tap
        // would be lost.
        EXPECT_EQ(page.turner->count("goto click"), 2);
        EXPECT_EQ(page.turner->count("goto up"), 2);
    }
}

// A tap whose behaviour answers that the page changed, while the page shown
// stays, leaves later drags their whole touch end: the press-scale goes back
// and drop spots fire.
TEST(KXImage, ATapThatAnsweredAPageChangeDoesNotSpoilLaterDrags) {
    ImagePage page;
    // The turner only answers yes and records the call; the page on show stays, so the same view
    // can be touched again.
    page.turner->gotoAnswer = true;
    page.picture("a.png", 10, 10);
    page.load({
        imageObject("spot", gfx::Rect{400, 100, 300, 300}, "a.png"),
        imageObject("p", gfx::Rect{50, 150, 100, 100}, "a.png", "",
                    "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>" +
                        behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p") +
                                  behavior("BEHAVIOR_ON_ENTER_SPOT", "FUNCTION_GOTO_PAGE", "", "won", "spot"))),
    });
    auto v = page.view("p");
    ui::Touches::tap(gfx::Point{100, 200});
    page.run(1.0);
    ASSERT_EQ(page.turner->count("goto p"), 1);
    // The precondition of the test: the flag has to be set now, or the drags below would start
    // without anything left from the tap.
    ASSERT_TRUE(page.image("p").imv()->isCanGotoPage);
    // Taken as the reference in place of 1, because a tap that turns the page skips the release
    // steps and leaves its press-scale on the picture.
    const double afterTap = scaleOf(*v);

    // A drag to an empty place: back to its size.
    ui::Touches::drag(gfx::Point{100, 200}, gfx::Point{200, 600}, 0.5, 10);
    // The piece is dropped around (200, 600), well below the spot. It is not set to push back, so
    // it stays there and the next drag starts from that point.
    page.run(1.0);
    EXPECT_NEAR(scaleOf(*v), afterTap, 1e-6);
    EXPECT_FALSE(page.image("p").imv()->isCanGotoPage) << "cleared at the touch-down";
    EXPECT_EQ(page.turner->count("goto won"), 0);

    // A drag onto the spot: back to its size, and the spot's behaviour runs.
    ui::Touches::drag(gfx::Point{200, 600}, gfx::Point{550, 250}, 0.5, 10);
    // Even 5 percent larger, the piece spans about x 497 to 603 and y 197 to 303 around its drop
    // point, still wholly inside the spot.
    page.run(1.0);
    EXPECT_NEAR(scaleOf(*v), afterTap, 1e-6);
    EXPECT_EQ(page.turner->count("goto won"), 1);
    // Still the single call from the first tap: neither drag may end as a click.
    EXPECT_EQ(page.turner->count("goto p"), 1) << "drags are no taps";
}

} // namespace kximage_test
