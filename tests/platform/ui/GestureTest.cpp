// Gesture recognisers and the arbitration among them.
#include "UiFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Touches.h"

#include <cmath>

namespace gesture_test {

using namespace uitest;

namespace {

// A view that writes its touch phases to a shared log as "name.phase". Recognisers write to the
// same log, so one string shows the order between what the view got and what the recognisers did.
// The log is a plain pointer and has to outlive the view.
class Probe : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Probe(const gfx::Rect& f, Log* l, std::string n) : ui::View(f), log(l), name(std::move(n)) {}

public:
    Log* log;
    std::string name;
    bool claims = false;   // handles its own touches, as a web page does
    bool claimsTouches() const override { return claims; }
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { log->add(name + ".began"); }
    // Moves stay out of the log, so the expected strings show just how a touch starts and how it
    // finishes for the view.
    void touchesMoved(const ui::TouchSet&, const ui::Event*) override {}
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override { log->add(name + ".ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override { log->add(name + ".cancelled"); }
};

// Answers the arbitration questions from plain flags. The defaults let a recogniser receive and
// begin but not share a touch, so a row flips the one flag it is about.
struct Delegate : ui::GestureRecognizerDelegate {
    bool receive = true, begin = true, together = false;
    int receiveAsked = 0;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer*, ui::Touch*) override {
        ++receiveAsked;
        return receive;
    }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer*) override { return begin; }
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer*, ui::GestureRecognizer*) override {
        return together;
    }
};

const char* stateName(ui::GestureState s) {
    switch (s) {
    case ui::GestureState::Possible: return "possible";
    case ui::GestureState::Began: return "began";
    case ui::GestureState::Changed: return "changed";
    case ui::GestureState::Ended: return "ended";
    case ui::GestureState::Cancelled: return "cancelled";
    case ui::GestureState::Failed: return "failed";
    }
    // Reached for a value outside the six cases above; it also gives the function a result on that
    // path.
    return "?";
}

} // namespace

class Gesture : public UiTest {
public:
    // The object that actions are registered against; as a fixture member it lives through the
    // whole test.
    base::Strong<base::Object> target = base::make<base::Object>();
    Log log;

    // Makes a recogniser of type R whose action logs "name.state", then adds it to the view and
    // returns it so the caller can adjust it before the gesture. The state is read when the action
    // runs, so one action yields pan.began, pan.changed and pan.ended in turn. The name is
    // captured by value because the caller's string is usually a temporary.
    template <class R>
    base::Strong<R> attach(ui::View& v, const std::string& name) {
        auto r = base::make<R>();
        ui::GestureRecognizer::Action a = [this, name](ui::GestureRecognizer& g) {
            log.add(name + "." + stateName(g.state()));
        };
        r->addTarget(target, a);
        v.addGestureRecognizer(r);
        return r;
    }
};

// The arbitration rules, one row each: what the recognisers on an outer
// and an inner view do for one gesture.
TEST_F(Gesture, ArbitrationTable) {
    // A row builds recognisers with setup, plays gesture, and compares the whole log with expect.
    // The rule text is printed when the comparison fails, which tells the rows apart.
    struct Row {
        const char* rule;
        std::function<void(Gesture&, ui::View& outer, ui::View& inner)> setup;
        std::function<void()> gesture;
        const char* expect;
    };
    // The inner view covers 100 to 400 both ways, so this point lies in both views and recognisers
    // on either one can take the touch.
    auto tapAt = [] { ui::Touches::tap({150, 150}); };
    // This moves 150 points right and 10 down and ends at 300,160, still inside the inner view. It
    // is mostly sideways, so a swipe that accepts only upward movement cannot match it.
    auto dragRight = [] { ui::Touches::drag({150, 150}, {300, 160}, 0.2, 10); };
    // The second tap comes 0.1 seconds later and a point or two away, close enough in time and
    // place to count as a double tap.
    auto doubleTapAt = [] {
        ui::Touches::tap({150, 150});
        base::RunLoop::main().advance(0.1);
        ui::Touches::tap({152, 151});
    };
    std::vector<Row> rows = {
        {"two taps on one view: the first added wins",
         [](Gesture& t, ui::View&, ui::View& in) {
             // Both recognisers would accept this tap, and the missing tapB in the expected text
             // shows that the loser's action is not called at all. The view has already been told
             // of the touch by then, so it gets a cancel.
             t.attach<ui::TapGestureRecognizer>(in, "tapA");
             t.attach<ui::TapGestureRecognizer>(in, "tapB");
         },
         tapAt, "inner.began inner.cancelled tapA.ended"},
        {"the deeper view's tap wins over its ancestor's",
         [](Gesture& t, ui::View& out, ui::View& in) {
             t.attach<ui::TapGestureRecognizer>(out, "outerTap");
             t.attach<ui::TapGestureRecognizer>(in, "innerTap");
         },
         tapAt, "inner.began inner.cancelled innerTap.ended"},
        {"a child's pan wins over an ancestor's pan",
         [](Gesture& t, ui::View& out, ui::View& in) {
             t.attach<ui::PanGestureRecognizer>(out, "outerPan");
             t.attach<ui::PanGestureRecognizer>(in, "innerPan");
         },
         dragRight, "inner.began inner.cancelled innerPan.began innerPan.changed innerPan.ended"},
        {"a pan cancels a tap that would have come",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // Depth does not decide this one. The tap is on the deeper view, but the movement
             // rules it out and leaves the ancestor's pan to take the touch.
             t.attach<ui::TapGestureRecognizer>(in, "tap");
             t.attach<ui::PanGestureRecognizer>(out, "pan");
         },
         dragRight, "inner.began inner.cancelled pan.began pan.changed pan.ended"},
        {"shouldReceiveTouch NO leaves the recogniser out",
         [](Gesture& t, ui::View& out, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "innerTap");
             // The delegate is static so that it outlives this lambda, since the gesture is played
             // after setup has returned. Other rows have statics of their own, so a flag set here
             // does not reach them.
             static auto d = std::make_shared<Delegate>();
             d->receive = false;
             a->setDelegate(d);
             t.attach<ui::TapGestureRecognizer>(out, "outerTap");
         },
         tapAt, "inner.began inner.cancelled outerTap.ended"},
        {"shouldBegin NO fails it and lets the next one win",
         [](Gesture& t, ui::View& out, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "innerTap");
             static auto d = std::make_shared<Delegate>();
             // Unlike the row above, this recogniser does receive the touch and is turned down at
             // the moment it would recognise. That refusal has to free the touch for the outer
             // tap.
             d->begin = false;
             a->setDelegate(d);
             t.attach<ui::TapGestureRecognizer>(out, "outerTap");
         },
         tapAt, "inner.began inner.cancelled outerTap.ended"},
        {"simultaneous recognition lets both recognise",
         [](Gesture& t, ui::View& out, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "innerTap");
             static auto d = std::make_shared<Delegate>();
             // One consent is enough: the outer tap has no delegate, yet both actions run, the
             // inner one first.
             d->together = true;
             a->setDelegate(d);
             t.attach<ui::TapGestureRecognizer>(out, "outerTap");
         },
         tapAt, "inner.began inner.cancelled innerTap.ended outerTap.ended"},
        {"cancelsTouchesInView NO: the ended phase comes after the action",
         [](Gesture& t, ui::View&, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "tap");
             // With the flag off the view gets a normal end in place of the cancel, and gets it
             // after the action has run.
             a->cancelsTouchesInView = false;
         },
         tapAt, "inner.began tap.ended inner.ended"},
        {"a disabled recogniser takes no part",
         [](Gesture& t, ui::View&, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "tap");
             a->setEnabled(false);
         },
         tapAt, "inner.began inner.ended"},
        {"a tap fails on a drag and the view keeps its touch",
         [](Gesture& t, ui::View&, ui::View& in) { t.attach<ui::TapGestureRecognizer>(in, "tap"); },
         dragRight, "inner.began inner.ended"},
        {"a pan yielding to inner views takes a drag an inner swipe cannot become, with the finger",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // The swipe accepts upward movement, and this drag goes right, so it drops out early.
             // The pan then logs began and changed as usual instead of a late burst at the lift.
             t.attach<ui::PanGestureRecognizer>(out, "pan")->yieldsToInnerViews = true;
             t.attach<ui::SwipeGestureRecognizer>(in, "swipe")->direction = ui::SwipeUp;
         },
         dragRight, "inner.began inner.cancelled pan.began pan.changed pan.ended"},
        {"a pan yielding to inner views leaves an inner swipe its own drag",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // Same setup as the row above with a different drag: 100 points up and 5 sideways
             // fits the swipe. The pan waits for it and so logs nothing.
             t.attach<ui::PanGestureRecognizer>(out, "pan")->yieldsToInnerViews = true;
             t.attach<ui::SwipeGestureRecognizer>(in, "swipe")->direction = ui::SwipeUp;
         },
         [] { ui::Touches::drag({150, 250}, {155, 150}, 0.2, 10); }, "inner.began inner.cancelled swipe.ended"},
        {"a pan yielding to inner views is not held by an inner pinch that still needs a second finger",
         [](Gesture& t, ui::View& out, ui::View& in) {
             t.attach<ui::PanGestureRecognizer>(out, "pan")->yieldsToInnerViews = true;
             // The pinch has not failed, as a second finger could still land. Waiting for it would
             // block one-finger pans over any view that can be pinched.
             t.attach<ui::PinchGestureRecognizer>(in, "pinch");
         },
         dragRight, "inner.began inner.cancelled pan.began pan.changed pan.ended"},
        {"a pan yielding to inner views, still held when the finger lifts, never begins",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // Neither recogniser logs anything: the swipe falls short at 30 points, and the pan
             // is not allowed to start at the lift. With no winner the view gets its ended phase.
             t.attach<ui::PanGestureRecognizer>(out, "pan")->yieldsToInnerViews = true;
             t.attach<ui::SwipeGestureRecognizer>(in, "swipe")->direction = ui::SwipeUp;
         },
         // Upward, but too short for the swipe: it stays possible until the
         // lift, well past the pan's start distance.
         [] { ui::Touches::drag({150, 250}, {150, 220}, 0.2, 10); }, "inner.began inner.ended"},
        {"a view that claims its touches keeps its taps from a tap yielding to inner views",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // The cast holds because the loop below makes both views as Probes. The views are new
             // for each row, so the claim does not carry over to the next one.
             static_cast<Probe&>(in).claims = true;
             t.attach<ui::TapGestureRecognizer>(out, "pageTap")->yieldsToInnerViews = true;
         },
         tapAt, "inner.began inner.ended"},
        {"a tap around a view that claims its touches leaves it its ended phase",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // Without yieldsToInnerViews the outer tap still recognises. The claim changes what
             // the view gets: an end after the action, where an ordinary view gets a cancel before
             // it.
             static_cast<Probe&>(in).claims = true;
             t.attach<ui::TapGestureRecognizer>(out, "outerTap");
         },
         tapAt, "inner.began outerTap.ended inner.ended"},
        {"a double tap around a view that claims its touches leaves it its ended phases",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // Two touches are involved here, and neither may be cancelled when the second tap
             // completes the double tap.
             static_cast<Probe&>(in).claims = true;
             t.attach<ui::TapGestureRecognizer>(out, "outerDoubleTap")->numberOfTapsRequired = 2;
         },
         doubleTapAt, "inner.began outerDoubleTap.ended inner.ended"},
        {"a view that claims its touches keeps its double taps from a double tap yielding to inner views",
         [](Gesture& t, ui::View& out, ui::View& in) {
             static_cast<Probe&>(in).claims = true;
             auto r = t.attach<ui::TapGestureRecognizer>(out, "pageDoubleTap");
             r->numberOfTapsRequired = 2;
             // Yielding together with the inner view's claim keeps the double tap from
             // recognising, so the page's action stays out of the log.
             r->yieldsToInnerViews = true;
         },
         doubleTapAt, "inner.began inner.ended"},
        {"a drag takes the touch of a view that claims its touches, which gets a cancel",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // The claim protects taps, not drags. The pan takes the touch although it yields to
             // inner views, and the view is told by a cancel so that it does not treat the drag as
             // a press.
             static_cast<Probe&>(in).claims = true;
             t.attach<ui::TapGestureRecognizer>(out, "pageTap")->yieldsToInnerViews = true;
             t.attach<ui::PanGestureRecognizer>(out, "pan")->yieldsToInnerViews = true;
         },
         dragRight, "inner.began inner.cancelled pan.began pan.changed pan.ended"},
        {"a swipe takes the touch of a view that claims its touches, which gets a cancel",
         [](Gesture& t, ui::View& out, ui::View& in) {
             // This swipe does not yield, and its upward drag matches. As with the pan,
             // recognising a movement cancels the claimed touch.
             static_cast<Probe&>(in).claims = true;
             t.attach<ui::SwipeGestureRecognizer>(out, "swipe")->direction = ui::SwipeUp;
         },
         [] { ui::Touches::drag({150, 250}, {155, 150}, 0.2, 10); }, "inner.began inner.cancelled swipe.ended"},
        {"a two-finger tap needs two fingers",
         [](Gesture& t, ui::View&, ui::View& in) {
             auto a = t.attach<ui::TapGestureRecognizer>(in, "twoFingers");
             // The gesture uses one finger, so the requirement is not met and the view keeps its
             // touch to the end.
             a->numberOfTouchesRequired = 2;
         },
         tapAt, "inner.began inner.ended"},
    };
    for (auto& row : rows) {
        // New views for each row keep recognisers and claims of earlier rows out of the
        // arbitration.
        auto outer = base::make<Probe>(gfx::Rect{0, 0, 700, 700}, &log, "outer");
        auto inner = base::make<Probe>(gfx::Rect{100, 100, 300, 300}, &log, "inner");
        outer->addSubview(inner);
        content().addSubview(outer);
        row.setup(*this, *outer, *inner);
        // Cleared after setup, so the comparison covers the gesture alone.
        log.clear();
        row.gesture();
        // Some phases and actions are held back for the run loop, so it has to drain before the
        // log is read.
        loop().runUntilIdle();
        EXPECT_EQ(log.joined(), row.expect) << row.rule;
        // The old pair has to leave the window, or the rows' views would pile up over the same
        // points.
        outer->removeFromSuperview();
    }
}

TEST_F(Gesture, SingleTapWaitsForTheDoubleTapToFail) {
    auto v = base::make<Probe>(gfx::Rect{100, 100, 300, 300}, &log, "view");
    content().addSubview(v);
    auto single = attach<ui::TapGestureRecognizer>(*v, "single");
    auto twice = attach<ui::TapGestureRecognizer>(*v, "double");
    twice->numberOfTapsRequired = 2;
    // Without this link the single tap would fire at the first lift, before a second tap had a
    // chance to come.
    single->requireToFail(twice);

    ui::Touches::tap({150, 150});
    EXPECT_EQ(log.joined(), "view.began");   // the end is held while both may still come
    // The two steps bracket the wait for a second tap: after 0.2 seconds it is still open, and by
    // 0.4 it has run out. Then the single tap wins and the held touch is cancelled.
    loop().advance(0.2);
    EXPECT_EQ(log.joined(), "view.began");
    loop().advance(0.2);                       // the double tap gave up
    EXPECT_EQ(log.joined(), "view.began view.cancelled single.ended");

    log.clear();
    ui::Touches::tap({150, 150});
    // This gap is shorter than the 0.2 seconds at which the wait was still open above, so the
    // second tap counts towards the double tap.
    loop().advance(0.1);
    ui::Touches::tap({152, 151});
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "view.began view.cancelled double.ended");
    // Running well past the wait shows that the single tap has really failed and does not fire
    // late.
    loop().advance(1.0);
    EXPECT_EQ(log.joined(), "view.began view.cancelled double.ended");
}

TEST_F(Gesture, ButtonsKeepTheirTapsAndSliderThumbsTheirDrags) {
    auto holder = base::make<Probe>(gfx::Rect{0, 0, 700, 700}, &log, "holder");
    content().addSubview(holder);
    // Both page recognisers sit on the holder, an ancestor of the button and the slider, so they
    // are possible rivals for a touch on either control.
    attach<ui::TapGestureRecognizer>(*holder, "pageTap");
    attach<ui::PanGestureRecognizer>(*holder, "pagePan");
    auto button = ui::Button::create(gfx::Rect{100, 100, 100, 50});
    holder->addSubview(button);
    int ups = 0;
    button->addTarget(target, [&] { ++ups; }, ui::ControlEventTouchUpInside);
    ui::Touches::tap({150, 120});
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(log.joined(), "");   // the page tap is no candidate over a button

    // A drag over the button goes to the pan, which cancels the button.
    log.clear();
    int cancels = 0;
    button->addTarget(target, [&] { ++cancels; }, ui::ControlEventTouchCancel);
    // The drag starts inside the button and ends 150 points beyond its right edge. The number of
    // ups must stay at 1, because the button gets a cancel instead of a release.
    ui::Touches::drag({150, 120}, {350, 120}, 0.2, 10);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(log.lines.front(), "pagePan.began");

    // A drag that begins on a slider's thumb belongs to the slider.
    auto slider = ui::Slider::create(gfx::Rect{100, 300, 300, 30});
    holder->addSubview(slider);
    int changes = 0;
    slider->addTarget(target, [&] { ++changes; }, ui::ControlEventValueChanged);
    log.clear();
    // The thumb's rectangle is in the slider's own space, while touches are given in window
    // coordinates, so it is converted before its middle is used as the starting point.
    gfx::Rect thumb = slider->convertRectTo(slider->thumbRect(), nullptr);
    ui::Touches::drag({thumb.midX(), thumb.midY()}, {thumb.midX() + 150, thumb.midY()}, 0.2, 10);
    EXPECT_EQ(log.joined(), "");
    EXPECT_GT(changes, 0);
    // The thumb can travel the slider's width less its own, so a drag of 150 points moves the
    // value by 150 over that distance. The value starts at 0, which makes the quotient the final
    // value.
    EXPECT_NEAR(slider->value(), 150.0f / (300 - ui::Slider::kDefaultThumb), 1e-3);

    // On the track (off the thumb) the slider does nothing and the page pans.
    changes = 0;
    // The starting point is on the slider, which spans 100 to 400, but off the thumb. The drag
    // later passes over the thumb's position, and that does not hand it to the slider: where the
    // touch begins decides. The log is still empty from the check above, so its first line comes
    // from this drag.
    ui::Touches::drag({380, 315}, {200, 315}, 0.2, 10);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(log.lines.front(), "pagePan.began");
}

TEST_F(Gesture, SwipePanPinchAndLongPressReportTheirValues) {
    auto v = base::make<Probe>(gfx::Rect{0, 0, 700, 900}, &log, "view");
    content().addSubview(v);

    // Swipe: direction by the movement; too slow or too sideways fails.
    auto swipe = attach<ui::SwipeGestureRecognizer>(*v, "swipe");
    swipe->direction = ui::SwipeLeft | ui::SwipeRight;
    unsigned seen = 0;
    // The direction has two meanings: a mask of what is allowed before the gesture, and the one
    // direction found while the action runs. It is read inside the action for that reason, and the
    // loop checks that the mask is back afterwards. A seen of 0 means the action did not run.
    swipe->addTarget(target, [&](ui::GestureRecognizer& g) { seen = static_cast<ui::SwipeGestureRecognizer&>(g).direction; });
    struct SwipeCase {
        gfx::Point from, to;
        double seconds;
        unsigned expect;
    } swipes[] = {
        {{400, 400}, {300, 410}, 0.2, ui::SwipeLeft},
        {{300, 400}, {400, 390}, 0.2, ui::SwipeRight},
        {{300, 400}, {400, 400}, 2.0, 0},          // too slow
        {{300, 400}, {360, 460}, 0.2, 0},          // too far sideways
        {{300, 400}, {300, 300}, 0.2, 0},          // a direction not allowed
    };
    for (auto& c : swipes) {
        seen = 0;
        // Speed separates the second and third cases: 100 points in 0.2 seconds is 500 points a
        // second, the same distance in 2 seconds just 50. The fourth moves 60 points both ways and
        // so has no clear direction.
        ui::Touches::drag(c.from, c.to, c.seconds, 10);
        EXPECT_EQ(seen, c.expect);
        EXPECT_EQ(swipe->direction, unsigned(ui::SwipeLeft | ui::SwipeRight));
    }
    // Each recogniser is taken off before the next is attached, so that it cannot compete for the
    // following gesture.
    v->removeGestureRecognizer(swipe.get());

    // Pan: translation and velocity in the view's space.
    auto pan = attach<ui::PanGestureRecognizer>(*v, "pan");
    gfx::Point lastT, lastV;
    // The values are copied inside the action, so after the drag they hold what the pan reported
    // last.
    pan->addTarget(target, [&](ui::GestureRecognizer& g) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(g);
        lastT = p.translation(v.get());
        lastV = p.velocity(v.get());
    });
    // 200 points down in half a second gives a translation of 200 and a velocity of 400 points a
    // second.
    ui::Touches::drag({100, 100}, {100, 300}, 0.5, 10);
    EXPECT_NEAR(lastT.x, 0, 1e-3);
    EXPECT_NEAR(lastT.y, 200, 1e-3);
    EXPECT_NEAR(lastV.y, 400, 1e-2);
    v->removeGestureRecognizer(pan.get());

    // Pinch: scale since the start.
    auto pinch = attach<ui::PinchGestureRecognizer>(*v, "pinch");
    float scale = 0;
    pinch->addTarget(target, [&](ui::GestureRecognizer& g) { scale = static_cast<ui::PinchGestureRecognizer&>(g).scale(); });
    log.clear();
    // The fingers go from 100 to 250 points apart, and 250 / 100 gives the scale of 2.5.
    ui::Touches::pinch({350, 400}, 100, 250, 0.3, 6);
    EXPECT_NEAR(scale, 2.5f, 1e-3);
    EXPECT_EQ(log.lines.front(), "view.began");
    EXPECT_EQ(log.lines.back(), "pinch.ended");
    v->removeGestureRecognizer(pinch.get());

    // Long press: begins after half a second of holding still.
    auto press = attach<ui::LongPressGestureRecognizer>(*v, "press");
    log.clear();
    ui::Touches::down(1, {200, 200});
    // The two steps fall either side of the half second: at 0.4 the press is still undecided, at
    // 0.6 it has begun. It begins while the finger is down and cancels the view's touch; the lift
    // then only ends it.
    loop().advance(0.4);
    EXPECT_EQ(log.joined(), "view.began");
    loop().advance(0.2);
    EXPECT_EQ(log.joined(), "view.began view.cancelled press.began");
    ui::Touches::up(1);
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "view.began view.cancelled press.began press.ended");
}

namespace {
// A pressed picture shows its normal picture again when the tap that
// ends the press is recognised.
struct Pressable : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using ui::View::View;
    // Declared here to keep it protected. An implicit default constructor would be public and
    // would let the class be built without base::make.
    Pressable() = default;

public:
    bool pressed = false;
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { pressed = true; }
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override { pressed = false; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override { pressed = false; }
};
} // namespace

TEST_F(Gesture, ARecognisedTapCancelsTheViewsTouch) {
    auto v = base::make<Pressable>(gfx::Rect{100, 100, 200, 200});
    content().addSubview(v);
    bool pressedAtAction = false;
    // The action samples the flag at the moment it runs, which is the one way to see whether the
    // cancel came before it or after.
    auto tap = ui::TapGestureRecognizer::create(target, [&] { pressedAtAction = v->pressed; });
    v->addGestureRecognizer(tap);
    ui::Touches::down(1, {150, 150});
    // Advancing by 0 lets the loop deliver what is queued without moving the clock, so the touch
    // stays a quick tap.
    loop().advance(0);
    EXPECT_TRUE(v->pressed);
    ui::Touches::up(1);
    loop().advance(0);
    EXPECT_FALSE(pressedAtAction);   // cancelled before the action
    EXPECT_FALSE(v->pressed);
}

TEST_F(Gesture, FingersOnUnrelatedViewsDoNotExcludeEachOther) {
    auto a = base::make<Probe>(gfx::Rect{0, 0, 300, 300}, &log, "a");
    auto b = base::make<Probe>(gfx::Rect{400, 0, 300, 300}, &log, "b");
    content().addSubview(a);
    content().addSubview(b);
    attach<ui::PanGestureRecognizer>(*a, "pan");
    attach<ui::TapGestureRecognizer>(*b, "tap");
    ui::Touches::down(1, {100, 100});
    ui::Touches::down(2, {500, 100});
    loop().advance(0);
    // The first finger moves 40 points in four steps, enough to start the pan, while the second
    // rests on the other view. The four moves still show as one pan.changed in the expected text.
    for (int i = 1; i <= 4; ++i) {
        ui::Touches::move(1, {100.0f + 10 * i, 100});
        loop().advance(0.02);
    }
    // The second finger lifts first, so the tap is recognised in the middle of the pan. That puts
    // tap.ended before pan.ended and shows that a running pan does not shut out a tap on a view
    // outside its own branch.
    ui::Touches::up(2);
    ui::Touches::up(1);
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "a.began b.began a.cancelled pan.began pan.changed b.cancelled tap.ended pan.ended");
}

namespace {
// Makes its tap only when touch delivery first asks for its recognisers.
class LazyTapView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LazyTapView(const gfx::Rect& f, base::Strong<ui::GestureRecognizer> t) : ui::View(f), tap(std::move(t)) {}

public:
    base::Strong<ui::GestureRecognizer> tap;
    int asked = 0;
    void prepareGestureRecognizers() override {
        ++asked;
        // Delivery asks again on later touches, so a tap that already has a view is left alone.
        if (tap && !tap->view()) insertGestureRecognizer(tap, 0);
    }
};
} // namespace

TEST_F(Gesture, TouchDeliveryLetsEveryViewOnTheWayMakeItsRecognisersFirst) {
    // The outer view covers 100 to 500. The inner one is placed relative to it and covers 150 to
    // 250 in the window, so a touch at 200,200 is in both and one at 400,400 is in the outer view
    // alone.
    auto outer = base::make<LazyTapView>(gfx::Rect{100, 100, 400, 400}, nullptr);
    int taps = 0;
    auto tap = ui::TapGestureRecognizer::create(target, [&] { ++taps; });
    auto inner = base::make<LazyTapView>(gfx::Rect{50, 50, 100, 100}, tap);
    content().addSubview(outer);
    outer->addSubview(inner);
    EXPECT_TRUE(inner->gestureRecognizers().empty());
    ui::Touches::tap({200, 200});
    loop().runUntilIdle();
    EXPECT_EQ(taps, 1) << "made in time to recognise the very touch that asked";
    EXPECT_EQ(inner->asked, 1);
    EXPECT_EQ(outer->asked, 1) << "the views under the touched one are asked too";
    // One entry means the tap was added once, by the first touch.
    ASSERT_EQ(inner->gestureRecognizers().size(), 1u);
    ui::Touches::tap({400, 400});
    loop().runUntilIdle();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(inner->asked, 1) << "a touch that misses the view does not ask it";
    EXPECT_EQ(outer->asked, 2);
}

TEST_F(Gesture, InsertedRecognisersTakeTheirPlaceInTheList) {
    auto v = ui::View::create(gfx::Rect{0, 0, 100, 100});
    auto other = ui::View::create(gfx::Rect{0, 0, 100, 100});
    auto a = base::make<ui::TapGestureRecognizer>();
    auto b = base::make<ui::PanGestureRecognizer>();
    auto c = base::make<ui::SwipeGestureRecognizer>();
    auto d = base::make<ui::PinchGestureRecognizer>();
    v->addGestureRecognizer(a);
    v->insertGestureRecognizer(b, 0);
    v->insertGestureRecognizer(c, 99);   // past the end: appended
    other->addGestureRecognizer(d);
    // The list runs a, then b a, then b a c, and with this insertion b d a c. Order matters
    // because, between equal candidates on one view, the earlier one wins. A recogniser belongs to
    // one view at a time, so the other view's list has to lose it.
    v->insertGestureRecognizer(d, 1);    // moved over from the other view
    v->insertGestureRecognizer(a, 0);    // already here: stays where it is
    const std::vector<ui::GestureRecognizer*> expected{b.get(), d.get(), a.get(), c.get()};
    std::vector<ui::GestureRecognizer*> got;
    for (const auto& r : v->gestureRecognizers()) got.push_back(r.get());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(other->gestureRecognizers().empty());
    EXPECT_EQ(d->view(), v.get());
    // A null recogniser is ignored and leaves no empty slot, so the count stays at 4.
    v->insertGestureRecognizer(nullptr, 0);
    EXPECT_EQ(v->gestureRecognizers().size(), 4u);
}

} // namespace gesture_test
