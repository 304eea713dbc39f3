// Hit testing: hidden, transparent and non-interactive views are skipped,
// pass-through views let a touch fall to what lies below, transformed views
// are hit where they show, and pointInside is asked once per touch-down.
#include "UiFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Touches.h"

#include <cmath>

namespace hit_test_test {

using namespace uitest;

namespace {

// Records its touches; optionally passes everything through.
class Probe : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Probe(const gfx::Rect& f) : ui::View(f) {}

public:
    bool passThrough = false;
    int insideAsked = 0;
    Log* log = nullptr;
    std::string name;
    bool pointInside(gfx::Point p, const ui::Event* e) override {
        ++insideAsked;
        if (passThrough) return false;
        return ui::View::pointInside(p, e);
    }
    void touchesBegan(const ui::TouchSet& t, const ui::Event*) override {
        if (log) log->add(name + ".began");
        last = t.front()->location(this);
    }
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override {
        if (log) log->add(name + ".ended");
    }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override {
        if (log) log->add(name + ".cancelled");
    }
    gfx::Point last;
};

// Lets touches through wherever no visible subview holds the point.
class ClearProbe : public Probe {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using Probe::Probe;

public:
    bool pointInside(gfx::Point p, const ui::Event* e) override {
        ++insideAsked;
        for (auto& s : subviews()) {
            if (s->isHidden()) continue;
            if (s->pointInside(s->convertPointFrom(p, this), e)) return true;
        }
        return false;
    }
};

} // namespace

class HitTest : public UiTest {};

TEST_F(HitTest, SkipsHiddenTransparentAndNonInteractiveViews) {
    Log log;
    auto below = base::make<Probe>(gfx::Rect{100, 100, 200, 200});
    below->name = "below";
    below->log = &log;
    content().addSubview(below);

    struct Case {
        const char* what;
        std::function<void(ui::View&)> make;
        const char* expect;
    };
    std::vector<Case> cases = {
        {"plain", [](ui::View&) {}, "top.began top.ended"},
        {"hidden", [](ui::View& v) { v.setHidden(true); }, "below.began below.ended"},
        {"alpha below 0.01", [](ui::View& v) { v.setAlpha(0.005f); }, "below.began below.ended"},
        {"alpha 0.01 still hit", [](ui::View& v) { v.setAlpha(0.01f); }, "top.began top.ended"},
        {"interaction off", [](ui::View& v) { v.setUserInteractionEnabled(false); }, "below.began below.ended"},
    };
    for (auto& c : cases) {
        auto top = base::make<Probe>(gfx::Rect{100, 100, 200, 200});
        top->name = "top";
        top->log = &log;
        content().addSubview(top);
        c.make(*top);
        log.clear();
        ui::Touches::tap({150, 150});
        EXPECT_EQ(log.joined(), c.expect) << c.what;
        top->removeFromSuperview();
    }
}

TEST_F(HitTest, PassThroughViewsLetTouchesFallToTheViewsBelow) {
    Log log;
    auto below = base::make<Probe>(gfx::Rect{0, 0, 768, 1024});
    below->name = "below";
    below->log = &log;
    content().addSubview(below);
    // A cover that is clear except where its one visible object lies.
    auto cover = base::make<ClearProbe>(gfx::Rect{0, 0, 768, 1024});
    cover->name = "cover";
    cover->log = &log;
    content().addSubview(cover);
    auto object = base::make<Probe>(gfx::Rect{300, 300, 100, 100});
    object->name = "object";
    object->log = &log;
    cover->addSubview(object);

    ui::Touches::tap({350, 350});
    EXPECT_EQ(log.joined(), "object.began object.ended");
    log.clear();
    ui::Touches::tap({50, 50});
    EXPECT_EQ(log.joined(), "below.began below.ended");
    log.clear();
    object->setHidden(true);
    ui::Touches::tap({350, 350});
    EXPECT_EQ(log.joined(), "below.began below.ended");
}

TEST_F(HitTest, TransformedViewsAreHitWhereTheyShow) {
    Log log;
    // 200 × 100 turned a quarter: it shows as 100 wide and 200 tall about
    // its centre (300, 300).
    auto turned = base::make<Probe>(gfx::Rect{200, 250, 200, 100});
    turned->name = "turned";
    turned->log = &log;
    turned->setTransform(gfx::AffineTransform::rotation(M_PI / 2));
    content().addSubview(turned);
    EXPECT_NEAR(turned->frame().size.width, 100, 1e-3);
    EXPECT_NEAR(turned->frame().size.height, 200, 1e-3);

    ui::Touches::tap({300, 220});   // above the old frame, inside the turned one
    EXPECT_EQ(log.joined(), "turned.began turned.ended");
    // The point in the view's own space: 80 above the centre on screen is
    // 80 back along its x axis (the turn is clockwise: x points down).
    EXPECT_NEAR(turned->last.x, 20, 1e-3);
    EXPECT_NEAR(turned->last.y, 50, 1e-3);
    log.clear();
    ui::Touches::tap({220, 300});   // inside the old frame, outside the turned one
    EXPECT_EQ(log.joined(), "");

    // A scaled parent: its child is hit at twice its size.
    auto parent = base::make<Probe>(gfx::Rect{0, 600, 100, 100});
    parent->name = "parent";
    parent->setTransform(gfx::AffineTransform::scale(2, 2));   // shows as (-50, 550, 200, 200)
    auto child = base::make<Probe>(gfx::Rect{50, 50, 50, 50});
    child->name = "child";
    child->log = &log;
    parent->addSubview(child);
    content().addSubview(parent);
    log.clear();
    ui::Touches::tap({120, 720});
    EXPECT_EQ(log.joined(), "child.began child.ended");
    EXPECT_NEAR(child->last.x, 35, 1e-3);
    EXPECT_NEAR(child->last.y, 35, 1e-3);
}

TEST_F(HitTest, PointInsideIsAskedOncePerTouchDown) {
    auto a = base::make<Probe>(gfx::Rect{0, 0, 400, 400});
    auto b = base::make<ClearProbe>(gfx::Rect{0, 0, 400, 400});
    auto c = base::make<Probe>(gfx::Rect{10, 10, 50, 50});
    content().addSubview(a);
    content().addSubview(b);
    b->addSubview(c);
    ui::Touches::drag({100, 100}, {200, 200}, 0.2, 5);
    EXPECT_EQ(a->insideAsked, 1);
    EXPECT_EQ(b->insideAsked, 1);
    EXPECT_EQ(c->insideAsked, 1);   // asked by the cover's own test only
}

TEST_F(HitTest, TouchesInLandscapeMapFromTheUprightScreen) {
    Log log;
    ui::Application::shared().setStatusBarOrientation(3);
    EXPECT_EQ(content().bounds().size, (gfx::Size{1024, 768}));
    auto corner = base::make<Probe>(gfx::Rect{900, 0, 124, 100});
    corner->name = "corner";
    corner->log = &log;
    content().addSubview(corner);
    ui::Touches::tap({1000, 50});
    EXPECT_EQ(log.joined(), "corner.began corner.ended");
    EXPECT_NEAR(corner->last.x, 100, 1e-3);
    EXPECT_NEAR(corner->last.y, 50, 1e-3);
}

namespace {
struct Piece : Probe {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using Probe::Probe;

public:
    ui::View* board = nullptr;
    void touchesMoved(const ui::TouchSet& t, const ui::Event*) override {
        // Lifted out of the tray on the first move.
        if (superview() != board) {
            gfx::Point c = superview()->convertPointTo(center(), board);
            board->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
            setCenter(c);
        }
        moved = t.front()->location(superview());
        if (log) log->add("moved");
    }
    gfx::Point moved;
};
} // namespace

TEST_F(HitTest, ATouchStaysWithItsViewAcrossAMoveAndEndsWhenTheViewLeaves) {
    Log log;
    auto tray = base::make<Probe>(gfx::Rect{0, 0, 300, 300});
    auto board = base::make<Probe>(gfx::Rect{300, 0, 400, 400});
    content().addSubview(tray);
    content().addSubview(board);
    auto piece = base::make<Piece>(gfx::Rect{50, 50, 50, 50});
    piece->name = "piece";
    piece->log = &log;
    piece->board = board.get();
    tray->addSubview(piece);
    ui::Touches::drag({75, 75}, {475, 175}, 0.2, 4);
    EXPECT_EQ(log.joined(), "piece.began moved piece.ended");
    EXPECT_EQ(piece->superview(), board.get());
    EXPECT_NEAR(piece->moved.x, 175, 1e-3);   // the finger in the board's space

    // A view that leaves every window during its touch hears no more.
    log.clear();
    ui::Touches::down(1, {320, 10});
    loop().advance(0);
    board->removeFromSuperview();
    ui::Touches::up(1);
    loop().advance(0);
    EXPECT_EQ(log.joined(), "");
}

TEST_F(HitTest, ReleasingTheTouchedTreeInsideItsActionIsSafe) {
    // The button's action lets go of the controller that owns the button's
    // view; the rest of the dispatch still runs on valid memory.
    auto screen = ui::ViewController::create();
    auto button = ui::Button::create(gfx::Rect{100, 100, 100, 100});
    screen->view()->addSubview(button);
    root->present(screen, false);
    loop().runUntilIdle();
    base::Weak<ui::Button> weakButton = button;
    base::Weak<ui::ViewController> weakScreen = screen;
    int fired = 0;
    auto token = base::make<base::Object>();
    button->addTarget(token, [&] {
        ++fired;
        root->dismiss(false);   // the only owner of the screen lets go
    }, ui::ControlEventTouchUpInside);
    button.reset();
    screen.reset();
    ui::Touches::tap({150, 150});
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakButton.expired());
    loop().runUntilIdle();
    EXPECT_EQ(base::releasePoolSize(), 0u);
}

} // namespace hit_test_test
