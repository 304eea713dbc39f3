// The lantern slideshow on a shown page, on the virtual clock: the timed
// show with the transition of each change (type, subtype, duration), its
// begin and complete events and its one end report; the looping show; taps
// and swipes with and without wrapping, and the page-scroll notifications
// they post; authored changes; a transition cut short; and the answers to
// indices outside the pictures.
#include "ImageFixture.h"

#include "components/image/LanternSlideComponent.h"
#include "components/image/LanternSlideEntity.h"

#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/render/Renderer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace lantern_slide_component_test {

using namespace imagetest;

// Written into the ClassName element of the object. SlidePage::show() casts the object's component
// to LanternSlideComponent, so this string has to select that class.
const char* const kClassName = "com.kx.flex.components.objects.effect::KXSliderEffectComponent";
// Goes into Show::flags. Without it the show waits on its first picture for taps, swipes or an
// explicit call.
const char* const kAutoStart = "<IsPlayAnimationAtBegining>true</IsPlayAnimationAtBegining>";

// Delay and duration are in milliseconds: a duration of 400 is read back from the transition as
// 0.4 s. With the default 500, a wait of 0.6 s outlasts the change, which is why the tap and swipe
// tests run that long after each touch.
struct Picture {
    std::string type = "transitionFade";
    std::string dir = "right";
    int delay = 1000;
    int duration = 500;
};

// Both strings are pasted unescaped into the XML, so they must hold whole elements. Flags land
// before Behaviors, data before Images.
struct Show {
    std::vector<Picture> pictures;
    std::string flags;   // inside the Container element
    std::string data;    // more children of the Data element
};

// Item events of pictures 0…9 and the media reports, each recorded by the
// test turner as "goto <what>": b<i> begin, e<i> complete, "play", "end".
std::string recorders() {
    std::string out = behavior("BEHAVIRO_ON_AUDIO_VIDEO_PLAY", "FUNCTION_GOTO_PAGE", "", "play") +
                      behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_GOTO_PAGE", "", "end");
    // Ten indices are wired whatever the number of pictures, so a count of 0 for b0 or e0 means
    // that the event was not raised, not that nobody was listening. For i = 2 the records are
    // "goto b2" and "goto e2".
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        out += behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN", "FUNCTION_GOTO_PAGE", "", "b" + n, n);
        out += behavior("BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE", "FUNCTION_GOTO_PAGE", "", "e" + n, n);
    }
    return out;
}

// The frame starts at (100, 100) and is 400 by 300, and SlidePage::centre() depends on those
// numbers. The picture names p0.png, p1.png and so on must match the files that SlidePage::open()
// writes into folder m.
std::string showObject(const Show& s) {
    std::ostringstream o;
    o << "<Container><ID>s</ID><X>100</X><Y>100</Y><Width>400</Width><Height>300</Height>" << s.flags
      << "<Behaviors>" << recorders() << "</Behaviors><Component><ClassName>" << kClassName
      << "</ClassName><Data><LocalSourceID>m</LocalSourceID>" << s.data << "<Images>";
    for (std::size_t i = 0; i < s.pictures.size(); ++i) {
        const Picture& p = s.pictures[i];
        o << "<Image><AniType>" << p.type << "</AniType><AniProperty>" << p.dir << "</AniProperty><Delay>"
          << p.delay << "</Delay><Duration>" << p.duration << "</Duration><SourceID>p" << i
          << ".png</SourceID></Image>";
    }
    o << "</Images></Data></Component></Container>";
    return o.str();
}

// A copy of the values, so that a test can still compare them once the transition has left the
// layer.
struct Seen {
    layer::TransitionType type;
    layer::TransitionSubtype subtype;
    double duration;
};

// Adds to the page fixture the means to watch a show from outside: the picture in view, the
// running transition, the recorded events and the page-scroll posts.
struct SlidePage : ImagePage {
    SlidePage() {
        listener = base::make<base::Object>();
        // The member initialisers have run by now, so scrollPosts already points to its vector.
        // The block captures that shared pointer and not the page, so the log stays valid for as
        // long as the block exists.
        auto log = scrollPosts;
        base::NotificationCenter::defaultCenter().addObserver(
            listener, "NotificationScrollEnabled", base::Value(),
            [log](const base::Notification& n) { log->push_back(n.object.asBool()); });
    }

    // Pictures p0.png … in the media folder, picture i 10 + i pixels wide.
    void open(const Show& s, bool begin = true) {
        // The width carries the index: p0.png is 10 pixels wide, p2.png 12. shown() subtracts the
        // 10 again to tell which picture is in view.
        for (std::size_t i = 0; i < s.pictures.size(); ++i) picture("m/p" + std::to_string(i) + ".png", 10 + int(i), 10);
        load({showObject(s)});
        if (begin) pc->beginView();
    }
    // Looks the component up by its ID "s" on each call, so it works only after the page has been
    // loaded.
    LanternSlideComponent& show() {
        auto k = object("s");
        EXPECT_TRUE(k && k->component);
        auto* c = dynamic_cast<LanternSlideComponent*>(k->component.get());
        EXPECT_TRUE(c);
        return *c;
    }
    // The picture in view: the topmost visible image view with a picture
    // (its index, from its width), −1 for none.
    int shown() {
        auto holder = show().componentView();
        if (!holder) return -1;
        const auto& views = holder->subviews();
        // Later subviews lie on top, so the walk goes from the back and the first match is the
        // topmost. Hidden views and views without a picture are passed over.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            auto* v = dynamic_cast<ui::ImageView*>(it->get());
            if (v && !v->isHidden() && v->image()) return v->image()->pixelSize().width - 10;
        }
        return -1;
    }
    // Reads the animation that the component put on its view's layer under kTransitionKey. No
    // value means that no change is running: not yet started, finished or removed.
    std::optional<Seen> transition() {
        auto holder = show().componentView();
        if (!holder) return std::nullopt;
        auto a = std::dynamic_pointer_cast<const layer::Transition>(
            holder->layer()->animationForKey(LanternSlideComponent::kTransitionKey));
        if (!a) return std::nullopt;
        return Seen{a->type, a->subtype, a->duration};
    }
    // Takes the short name given in recorders(), such as "b1", and adds the "goto " with which the
    // turner logs it.
    int calls(const std::string& what) const { return turner->count("goto " + what); }
    // The middle of the frame in showObject(): 100 + 400 / 2 = 300 and 100 + 300 / 2 = 250.
    gfx::Point centre() const { return {300, 250}; }
    // Takes an absolute time on the virtual clock, while run() takes a span. Measuring from one
    // start time keeps the small margins of earlier steps from adding up.
    void runUntil(double t) { base::RunLoop::main().runUntil(t); }
    // Covers the distance in 0.1 s, quick enough to count as a swipe; the slow drag of 1.5 s in a
    // later test does not. The short run afterwards lets the change begin, so that transition()
    // can see it.
    void swipe(float dx, float dy) {
        const gfx::Point c = centre();
        ui::Touches::drag(c, gfx::Point{c.x + dx, c.y + dy}, 0.1);
        run(0.02);
    }

    base::Strong<base::Object> listener;
    std::shared_ptr<std::vector<bool>> scrollPosts = std::make_shared<std::vector<bool>>();
};

Show threeTimed(bool loop) {
    Show s;
    s.pictures = {{"transitionPush", "left", 1000, 400}, {"cubeEffect", "up", 2000, 600},
                  {"pageCurl", "down", 3000, 800}};
    s.flags = kAutoStart;
    if (loop) s.data = "<IsLoop>true</IsLoop>";
    return s;
}

// Follows the timeline of threeTimed() with checks just before and just after each expected
// moment, so a change that comes early fails as well as one that comes late.
TEST(LanternSlideComponent, PlaysEachPictureForItsDelayWithItsTransitionAndEndsOnce) {
    SlidePage page;
    page.open(threeTimed(false));
    // Taken right after the page begins, when the first wait starts. The later absolute times
    // count from here.
    const double t0 = page.now();
    auto& show = page.show();
    EXPECT_TRUE(show.isPlaying);
    EXPECT_EQ(page.calls("play"), 1) << "the show reports its start";
    EXPECT_EQ(page.shown(), 0);

    page.run(0.99);
    EXPECT_FALSE(page.transition()) << "picture 0 stays its full second";
    page.run(0.02);
    auto first = page.transition();
    ASSERT_TRUE(first) << "at 1 s the change to picture 1 runs";
    EXPECT_EQ(first->type, layer::TransitionType::Push) << "picture 0's type";
    EXPECT_EQ(first->subtype, layer::TransitionSubtype::FromRight) << "\"left\" stepping forward";
    EXPECT_DOUBLE_EQ(first->duration, 0.4);
    EXPECT_EQ(page.calls("b1"), 1) << "the begin event names the picture changed to";

    page.runUntil(t0 + 1.0 + 0.4 + 0.01);
    EXPECT_FALSE(page.transition());
    EXPECT_EQ(page.shown(), 1);
    EXPECT_EQ(show.curIndex, 1);
    EXPECT_EQ(page.calls("e2"), 1) << "a timed change completes with the index after the one shown";
    EXPECT_EQ(page.calls("play"), 2) << "each restarted wait reports a start";

    // 1.4 + 1.98 = 3.38 s lies just before the second change, and the next stop at 3.41 s just
    // after it.
    page.runUntil(t0 + 1.4 + 1.98);
    EXPECT_FALSE(page.transition()) << "picture 1 stays two seconds";
    page.runUntil(t0 + 1.4 + 2.0 + 0.01);
    auto second = page.transition();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, layer::TransitionType::Cube);
    EXPECT_EQ(second->subtype, layer::TransitionSubtype::FromTop);
    EXPECT_DOUBLE_EQ(second->duration, 0.6);
    EXPECT_EQ(page.calls("b2"), 1);
    EXPECT_EQ(page.calls("end"), 0);

    page.runUntil(t0 + 3.4 + 0.6 + 0.01);
    EXPECT_EQ(page.shown(), 2);
    EXPECT_EQ(page.calls("end"), 1) << "the last picture ends the show";
    // After picture 2 the following index would wrap to 0, so e0 is the event that a completion
    // here would have raised.
    EXPECT_EQ(page.calls("e0"), 0) << "the end raises no complete event";
    EXPECT_FALSE(show.entity->isAutoPlay);

    // Longer than picture 2's delay of three seconds, so a wait wrongly started after the end
    // would show itself as a change or a b0 event.
    page.run(10);
    EXPECT_FALSE(page.transition());
    EXPECT_EQ(page.shown(), 2) << "no further change";
    EXPECT_EQ(page.calls("end"), 1);
    EXPECT_EQ(page.calls("b0"), 0);
}

// With two pictures the first change is also the last, so the end report comes without a second
// wait ever starting.
TEST(LanternSlideComponent, ATwoPictureShowEndsAfterItsOneChangeAndStaysEnded) {
    SlidePage page;
    Show s;
    s.pictures = {{"transitionReveal", "up", 1000, 250}, {"transitionFade", "down", 1000, 250}};
    s.flags = kAutoStart;
    page.open(s);
    page.run(1.01);
    auto t = page.transition();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, layer::TransitionType::Reveal);
    EXPECT_EQ(t->subtype, layer::TransitionSubtype::FromTop);
    // Outlasts the 0.25 s transition, so the change has completed and the end has been reported.
    page.run(0.3);
    EXPECT_EQ(page.shown(), 1);
    EXPECT_EQ(page.calls("end"), 1);
    // The end came in the first change since play, so the show still
    // counts as playing: a later play starts nothing.
    EXPECT_TRUE(page.show().isPlaying);
    page.show().play();
    page.run(5);
    EXPECT_EQ(page.shown(), 1);
    EXPECT_EQ(page.calls("end"), 1);
    // Still the one report from the start of the page: neither the ended change nor the second
    // play() began a new wait.
    EXPECT_EQ(page.calls("play"), 1);
}

TEST(LanternSlideComponent, ALoopingShowGoesBackToTheFirstPictureAndNeverEnds) {
    SlidePage page;
    page.open(threeTimed(true));
    const double t0 = page.now();
    // The sum is 4.01 s, when the second change has just finished and picture 2 begins its three
    // seconds.
    page.runUntil(t0 + 1.0 + 0.4 + 2.0 + 0.6 + 0.01);
    EXPECT_EQ(page.shown(), 2);
    page.runUntil(t0 + 4.0 + 3.0 + 0.01);
    auto wrap = page.transition();
    ASSERT_TRUE(wrap) << "picture 2 stays three seconds, then the show wraps";
    EXPECT_EQ(wrap->type, layer::TransitionType::PageCurl);
    EXPECT_EQ(wrap->subtype, layer::TransitionSubtype::FromBottom);
    EXPECT_DOUBLE_EQ(wrap->duration, 0.8);
    EXPECT_EQ(page.calls("b0"), 1);
    page.runUntil(t0 + 7.0 + 0.8 + 0.01);
    EXPECT_EQ(page.shown(), 0);
    // One round takes 1.4 + 2.6 + 3.8 = 7.8 s, so 20 s hold more than two rounds, enough for b1 to
    // come again and for a false end to be caught.
    page.run(20);
    EXPECT_EQ(page.calls("end"), 0);
    EXPECT_GE(page.calls("b1"), 2) << "and goes round again";
}

TEST(LanternSlideComponent, TapsGoForwardAndWrapOnlyWhenAllowed) {
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "end to start" : "no wrap");
        SlidePage page;
        Show s;
        // Three default pictures: fades of half a second. The loop below lets each one finish
        // before the next tap.
        s.pictures.resize(3);
        if (wrap) s.data = "<IsEndToStart>true</IsEndToStart>";
        page.open(s);
        EXPECT_FALSE(page.show().isPlaying) << "no start flag: the show waits";
        for (int expected : {1, 2}) {
            ui::Touches::tap(page.centre());
            page.run(0.6);
            EXPECT_EQ(page.shown(), expected);
        }
        // Drops the posts of the first two taps, so that the last entry checked below belongs to
        // the tap on the last picture. That tap must release the page even when it changes
        // nothing.
        page.scrollPosts->clear();
        ui::Touches::tap(page.centre());
        page.run(0.6);
        EXPECT_EQ(page.shown(), wrap ? 0 : 2) << "a tap on the last picture";
        ASSERT_FALSE(page.scrollPosts->empty());
        EXPECT_TRUE(page.scrollPosts->back()) << "page scrolling is let go after the tap";
    }
}

TEST(LanternSlideComponent, SwipesStepInsideTheListWithTheSwipesSide) {
    SlidePage page;
    Show s;
    s.pictures.resize(3);
    // If the picture's own direction were used, the swipe below would give FromBottom and not
    // FromRight.
    s.pictures[0].dir = "down";   // the swipe, not the picture, gives the side
    page.open(s);

    page.scrollPosts->clear();
    page.swipe(120, 0);
    page.run(0.6);
    EXPECT_EQ(page.shown(), 0) << "a swipe to the right on the first picture goes nowhere";
    // At least two posts are needed to tell the hold from the release; a single one would be both
    // front and back.
    ASSERT_GE(page.scrollPosts->size(), 2u);
    EXPECT_FALSE(page.scrollPosts->front()) << "the finger on the show holds the page";
    EXPECT_TRUE(page.scrollPosts->back()) << "and the handled swipe lets it go";

    // The finger moves left, so the next picture comes in from the right.
    page.swipe(-120, 0);
    auto t = page.transition();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->subtype, layer::TransitionSubtype::FromRight);
    EXPECT_FALSE(page.show().entity->isSwipe) << "the swipe is used up by its transition";
    EXPECT_EQ(page.show().entity->swipeDir, 0);
    page.run(0.6);
    EXPECT_EQ(page.shown(), 1);
    // Unlike a timed change, which reports the index after the picture shown: there, reaching
    // picture 1 raises e2.
    EXPECT_EQ(page.calls("e1"), 1) << "after a swipe the complete event names the picture shown";

    page.swipe(120, 0);
    t = page.transition();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->subtype, layer::TransitionSubtype::FromLeft);
    page.run(0.6);
    EXPECT_EQ(page.shown(), 0) << "back to the first picture";
    EXPECT_EQ(page.calls("e0"), 1);
}

// A touch on the show that is neither a tap nor a handled swipe holds the
// page only while it lasts: page scrolling comes back when it ends or is
// cancelled, and the show stays on its picture.
TEST(LanternSlideComponent, EveryOtherTouchGivesPageScrollingBackWhenItEnds) {
    // Each case performs one whole touch, including its end or cancellation, and the loop then
    // makes the same checks for each of them.
    struct Case {
        const char* name;
        std::function<void(SlidePage&)> touch;
    };
    const Case cases[] = {
        {"pinch", [](SlidePage& p) { ui::Touches::pinch(p.centre(), 100, 40, 0.3); }},
        {"long press",
         [](SlidePage& p) {
             ui::Touches::down(1, p.centre());
             p.run(1.0);
             ui::Touches::up(1);
         }},
        {"slow drag", [](SlidePage& p) { ui::Touches::drag(p.centre(), {p.centre().x - 150, p.centre().y}, 1.5); }},
        {"cancelled touch",
         [](SlidePage& p) {
             ui::Touches::down(1, p.centre());
             p.run(0.1);
             ui::Touches::cancel(1);
         }},
        {"swipe during a transition",
         [](SlidePage& p) {
             // The tap starts a half-second fade, and the swipe follows 0.05 s later while it
             // still runs. Clearing the log in between removes the tap's own posts, leaving those
             // of the swipe.
             ui::Touches::tap(p.centre());
             p.run(0.05);
             p.scrollPosts->clear();
             p.swipe(-120, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlidePage page;
        Show s;
        s.pictures.resize(3);
        page.open(s);
        page.scrollPosts->clear();
        c.touch(page);
        page.run(0.6);
        ASSERT_FALSE(page.scrollPosts->empty());
        EXPECT_FALSE(page.scrollPosts->front()) << "the finger on the show holds the page";
        EXPECT_TRUE(page.scrollPosts->back()) << "its end lets the page go";
        // Checking the last post alone would miss a release sent twice, once by the gesture and
        // once by the end of the touch.
        EXPECT_EQ(std::count(page.scrollPosts->begin(), page.scrollPosts->end(), true), 1)
            << "page scrolling is given back once";
    }
    // A tap posts its own YES; its end adds none.
    SlidePage page;
    Show s;
    s.pictures.resize(3);
    page.open(s);
    page.scrollPosts->clear();
    ui::Touches::tap(page.centre());
    page.run(0.6);
    EXPECT_EQ(std::count(page.scrollPosts->begin(), page.scrollPosts->end(), true), 1);
}

TEST(LanternSlideComponent, ChangeShowsThePictureBeforeAtOnceAndTransitionsToTheOneAsked) {
    SlidePage page;
    Show s;
    s.pictures.resize(4);
    // Given a type, side and duration unlike the defaults, so that the checks can tell picture 1's
    // settings from those of its neighbours.
    s.pictures[1] = {"transitionMoveIn", "left", 1000, 300};
    page.open(s);
    auto k = page.object("s");
    // Starting from picture 0, this puts picture 1 in view at once and then runs picture 1's
    // transition to picture 2.
    k->change(2);
    auto t = page.transition();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, layer::TransitionType::MoveIn) << "picture 1's transition leads to picture 2";
    EXPECT_EQ(t->subtype, layer::TransitionSubtype::FromRight);
    EXPECT_DOUBLE_EQ(t->duration, 0.3);
    page.run(0.02);
    EXPECT_EQ(page.calls("b2"), 1);
    page.run(0.4);
    EXPECT_EQ(page.shown(), 2);

    // Indices outside the pictures change nothing.
    for (int index : {7, 4, -1}) {
        // With four pictures the valid indices are 0 to 3, so 4 is the first one past the end and
        // -1 the last one before the start.
        k->change(index);
        page.run(0.6);
        EXPECT_EQ(page.shown(), 2) << index;
    }
}

TEST(LanternSlideComponent, ATransitionCutShortLeavesTheShowFreeForTheNextChange) {
    SlidePage page;
    Show s;
    s.pictures.resize(3);
    // A full second leaves the change well under way when it is removed 0.3 s after the tap.
    for (auto& p : s.pictures) p.duration = 1000;
    page.open(s);
    ui::Touches::tap(page.centre());
    page.run(0.3);
    ASSERT_TRUE(page.transition());
    // Takes the animation off the layer directly, so it ends without having run its time. The run
    // that follows gives the component a chance to react.
    page.show().componentView()->layer()->removeAnimation(LanternSlideComponent::kTransitionKey);
    page.run(0.05);
    EXPECT_FALSE(page.show().isPlayAnimation);
    EXPECT_FALSE(page.show().timer) << "a cut-short change does not restart the wait";
    ui::Touches::tap(page.centre());
    page.run(0.05);
    EXPECT_TRUE(page.transition()) << "the next tap changes the picture again";
    page.run(1.1);
    // The second tap ends on picture 2, so the change that was cut short still counted as the step
    // to picture 1.
    EXPECT_EQ(page.shown(), 2);
}

TEST(LanternSlideComponent, PauseAndStopEndAutomaticPlay) {
    SlidePage page;
    page.open(threeTimed(false));
    const double t0 = page.now();
    auto k = page.object("s");
    // Called before the first delay of one second is over. The five seconds that follow would
    // otherwise have brought a change.
    k->pause();
    page.run(5);
    EXPECT_FALSE(page.transition());
    EXPECT_EQ(page.shown(), 0);
    EXPECT_FALSE(page.show().entity->isAutoPlay);

    // play() starts nothing while this flag is set, as the two-picture test finds, so it is
    // cleared by hand before playing again.
    page.show().isPlaying = false;
    page.show().play();
    // The clock stood at t0 + 5 when play() was called. A fresh wait of 1.0 s and a change of 0.4
    // s follow, so the delay starts anew and does not resume.
    page.runUntil(t0 + 5 + 1.0 + 0.4 + 0.01);
    EXPECT_EQ(page.shown(), 1);
    page.show().stop();
    page.run(10);
    EXPECT_EQ(page.shown(), 0) << "stop goes back to the first picture";
    EXPECT_EQ(page.calls("end"), 0);
}

// Calls each step with an empty list, where no index is valid. The start flag is set as well, to
// show that it does not force a show of nothing to play.
TEST(LanternSlideComponent, AShowWithoutPicturesBuildsAndIgnoresEveryStep) {
    SlidePage page;
    Show s;
    s.flags = kAutoStart;
    page.open(s);
    auto& show = page.show();
    EXPECT_FALSE(show.isPlaying) << "fewer than two pictures: no automatic play";
    show.stop();
    show.change(0);
    show.change(7);
    show.tapGesture();
    show.onSwipeGesture(2);
    show.play();
    page.run(2);
    EXPECT_EQ(page.shown(), -1);
    EXPECT_FALSE(show.getImagePath(0));
}

TEST(LanternSlideComponent, MediaStartAttachesSwitchingOnlyAtTheSecondToLastPicture) {
    SlidePage page;
    Show s = threeTimed(false);
    // Replaces the kAutoStart flag that threeTimed() put there; the two are not combined.
    s.flags = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";
    page.open(s);
    // Stops the timed show so that only taps would change pictures.
    page.show().pause();
    ui::Touches::tap(page.centre());
    page.run(0.6);
    EXPECT_EQ(page.shown(), 0) << "no tap switching yet";
    // Stands in for the timer, which pause() has stopped, and makes the step from picture 0 to 1.
    // Of three pictures, index 3 - 2 = 1 is the second-to-last, where switching by tap is
    // attached.
    page.show().timerUpdate();
    page.run(0.6);
    EXPECT_EQ(page.shown(), 1);
    ui::Touches::tap(page.centre());
    // Outlasts picture 1's transition of 0.6 s. The check comes 1.6 s after the timerUpdate()
    // call, before picture 1's delay of two seconds could run out, so the change is the tap's
    // doing.
    page.run(1.0);
    EXPECT_EQ(page.shown(), 2) << "at the second-to-last picture the tap switches";
}

TEST(LanternSlideComponent, DirectionAndSwipeTables) {
    using S = layer::TransitionSubtype;
    // A step of 1 goes forward and -1 back, and going back gives the opposite side. Code 1, for
    // example, comes from the right going forward and from the left going back. Code 4 lies
    // outside the directions and gives None both ways.
    struct Row { int code; S forward, back; };
    const Row rows[] = {{0, S::FromLeft, S::FromRight}, {1, S::FromRight, S::FromLeft},
                        {2, S::FromTop, S::FromBottom},  {3, S::FromBottom, S::FromTop},
                        {4, S::None, S::None}};
    for (const auto& r : rows) {
        EXPECT_EQ(LanternSlideComponent::directionSubtype(r.code, 1), r.forward) << r.code;
        EXPECT_EQ(LanternSlideComponent::directionSubtype(r.code, -1), r.back) << r.code;
    }
    using T = layer::TransitionType;
    // PageUnCurl swaps the sides of the two horizontal swipes, 0 and 1, and leaves the vertical
    // ones, 2 and 3, as they are for PageCurl.
    struct Swipe { int dir; S other, uncurl; };
    const Swipe swipes[] = {{0, S::FromRight, S::FromLeft}, {1, S::FromLeft, S::FromRight},
                            {2, S::FromTop, S::FromTop},   {3, S::FromBottom, S::FromBottom}};
    for (const auto& w : swipes) {
        EXPECT_EQ(LanternSlideComponent::swipeSubtype(w.dir, T::PageCurl), w.other) << w.dir;
        EXPECT_EQ(LanternSlideComponent::swipeSubtype(w.dir, T::PageUnCurl), w.uncurl) << w.dir;
    }
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(int(LanternSlideComponent::transitionType(code)), code) << "codes follow the effect order";
    // A code past the ten effects falls back to a fade.
    EXPECT_EQ(LanternSlideComponent::transitionType(12), T::Fade);
}

TEST(LanternSlideComponent, PicturesNamedOutsideThePublicationFolderShowNothing) {
    SlidePage page;
    Show s;
    s.pictures.resize(3);
    // This file lies one level above folder m, so "../x.png" names a picture that really exists.
    // An empty path then shows that it was refused for its place and not because it was missing.
    // Its width of 40 would read as index 30 if it were shown.
    page.picture("x.png", 40, 10);
    page.picture("m/sub/p.png", 12, 10);
    std::string xml = showObject(s);
    // Replaces the first match in the XML. A failed ASSERT leaves just this lambda, not the test;
    // it is allowed here because the lambda returns nothing.
    auto rename = [&xml](const std::string& from, const std::string& to) {
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, from.size(), to);
    };
    rename("<SourceID>p0.png", "<SourceID>../x.png");
    rename("<SourceID>p1.png", "<SourceID>/etc/x.png");
    rename("<SourceID>p2.png", "<SourceID>sub/p.png");
    // Loads the edited XML itself, since open() would generate a new one with the plain names.
    page.load({xml});
    page.pc->beginView();
    auto& show = page.show();
    EXPECT_FALSE(show.getImagePath(0));
    EXPECT_FALSE(show.getImagePath(1));
    EXPECT_TRUE(show.getImagePath(2)) << "a picture in a sub-folder stays valid";
    EXPECT_EQ(page.shown(), -1);
    show.change(2);
    page.run(0.6);
    EXPECT_EQ(page.shown(), 2) << "the sub-folder picture (12 wide) shows";
}

// Writes an 8 by 8 picture of one solid colour as PNG, creating the folder first because the
// stream does not. It returns void, as ASSERT_TRUE requires.
void writeColour(const std::string& path, std::uint32_t argb) {
    auto image = gfx::Image::fromPixels(gfx::PixelSize{8, 8}, std::vector<std::uint32_t>(64, argb));
    ASSERT_TRUE(image);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto png = image->encodePng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
}

// Pixels are packed as alpha, red, green, blue from the high byte down: 0xffff0000 gives red 255
// and blue 0.
int red(std::uint32_t argb) { return int((argb >> 16) & 0xff); }
int blue(std::uint32_t argb) { return int(argb & 0xff); }

// Renders the view at a chosen moment of the change and reads pixels, where the other tests look
// only at the transition's settings. Pure red turning into pure blue lets each channel show how
// much of either picture is there.
TEST(LanternSlideComponent, TheCompositorDrawsTheChangeBetweenTheTwoPictures) {
    struct Case { const char* type; const char* dir; };
    for (const Case c : {Case{"transitionFade", "right"}, Case{"transitionPush", "left"}}) {
        SCOPED_TRACE(c.type);
        SlidePage page;
        writeColour(page.folder() + "/m/p0.png", 0xffff0000u);
        writeColour(page.folder() + "/m/p1.png", 0xff0000ffu);
        Show s;
        s.pictures = {{c.type, c.dir, 1000, 1000}, {c.type, c.dir, 1000, 1000}};
        // Loaded directly, because open() would write its own pictures over the coloured ones
        // under the same names.
        page.load({showObject(s)});
        page.pc->beginView();
        page.run(0.05);
        auto holder = page.show().componentView();
        ASSERT_TRUE(holder);
        ui::Touches::tap(page.centre());
        page.run(0.02);
        auto running = holder->layer()->animationForKey(LanternSlideComponent::kTransitionKey);
        ASSERT_TRUE(running);
        // Half of the one-second duration, counted from the transition's own begin time, so the
        // result does not depend on how long the loop ran after the tap.
        const double halfway = running->beginTime + 0.5;
        auto frame = render::Renderer::shared().renderAt(*holder->layer(), halfway);
        ASSERT_TRUE(frame);
        // One point at a quarter and one at three quarters of the 400-point width, both at
        // mid-height. Half-way through a push from the right, the edge between the pictures is at
        // x = 200, so the two points lie on different pictures.
        const std::uint32_t left = frame->pixelAt(100, 150);
        const std::uint32_t right = frame->pixelAt(300, 150);
        if (std::string(c.type) == "transitionFade") {
            // Both pictures show through each other everywhere.
            for (std::uint32_t px : {left, right}) {
                // The bounds exclude both ends of the range: either picture alone would have one
                // channel near 255 and the other near 0. They are wide enough not to demand an
                // exact mix.
                EXPECT_GT(red(px), 30);
                EXPECT_LT(red(px), 200);
                EXPECT_GT(blue(px), 80);
                EXPECT_LT(blue(px), 200);
            }
        } else {
            // The new picture pushed in from the right half-way.
            EXPECT_GT(red(left), 200);
            EXPECT_LT(blue(left), 50);
            EXPECT_GT(blue(right), 200);
            EXPECT_LT(red(right), 50);
        }
        // Outlasts the one-second change, so the frame drawn next has no transition in it.
        page.run(1.1);
        auto settled = render::Renderer::shared().renderAt(*holder->layer(), page.now());
        ASSERT_TRUE(settled);
        EXPECT_GT(blue(settled->pixelAt(100, 150)), 200) << "the new picture alone";
    }
}

} // namespace lantern_slide_component_test
