// Views: the frame rule through views, autoresizing, subview order,
// lookup by tag, values that are not finite, layout and display passes,
// and animation blocks.
#include "UiFixture.h"

#include "platform/base/Trace.h"
#include "platform/gfx/Context.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <cmath>
#include <limits>

using namespace uitest;

// Checks views both on their own and inside the fixture's window. Geometry, order and tags are
// read straight after each call, on views that need no window. Layout, drawing and animation need
// a view under content() and a loop turned by hand, since marking a view or starting a block
// leaves the work or the completion for a later turn. Small view subclasses count or log their
// callbacks, so the tests can tell how often and in what order they came.
class Views : public UiTest {};

TEST_F(Views, AutoresizingSharesTheChangeAmongFlexibleItems) {
    struct Case {
        // Across, the child starts with 20 left, 100 wide and 80 right, and the parent gains 100;
        // down, it has 10, 50 and 40, and the parent gains 60. The gain is split among the
        // flexible items by their old lengths: with both side margins flexible, the left one takes
        // 100 × 20 / (20 + 80) = 20 and x becomes 40. A lone flexible item takes it all.
        unsigned mask;
        gfx::Rect expect;   // parent grows from 200 × 100 to 300 × 160
    } cases[] = {
        {ui::AutoresizingNone, {20, 10, 100, 50}},
        {ui::FlexibleAll, {30, 16, 150, 80}},
        {ui::FlexibleWidth | ui::FlexibleHeight, {20, 10, 200, 110}},
        {ui::FlexibleLeftMargin | ui::FlexibleTopMargin, {120, 70, 100, 50}},
        {ui::FlexibleRightMargin, {20, 10, 100, 50}},
        {ui::FlexibleLeftMargin | ui::FlexibleRightMargin, {40, 10, 100, 50}},   // 20 : 80
        {ui::FlexibleLeftMargin, {120, 10, 100, 50}},
    };
    for (auto& c : cases) {
        auto parent = ui::View::create({0, 0, 200, 100});
        auto child = ui::View::create({20, 10, 100, 50});
        child->autoresizingMask = c.mask;
        parent->addSubview(child);
        parent->setFrame({0, 0, 300, 160});
        EXPECT_EQ(child->frame(), c.expect) << c.mask;
    }
    // Zero lengths share equally; autoresizesSubviews NO leaves them.
    auto parent = ui::View::create({0, 0, 0, 100});
    // Left margin, width and right margin are all zero, so there are no proportions to go by: the
    // gain of 60 is split into three times 20.
    auto child = ui::View::create({0, 0, 0, 100});
    child->autoresizingMask = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin;
    parent->addSubview(child);
    parent->setBounds({0, 0, 60, 100});
    EXPECT_EQ(child->frame(), (gfx::Rect{20, 0, 20, 100}));
    parent->autoresizesSubviews = false;
    parent->setBounds({0, 0, 400, 100});
    EXPECT_EQ(child->frame(), (gfx::Rect{20, 0, 20, 100}));
}

TEST_F(Views, FramesFollowTheLayerRuleAndRefuseValuesThatAreNotFinite) {
    auto v = ui::View::create({10, 20, 200, 100});
    EXPECT_EQ(v->center(), (gfx::Point{110, 70}));
    // The turn is about the centre, so the 200 × 100 bounds show as a frame 100 wide and 200 high,
    // but for rounding.
    v->setTransform(gfx::AffineTransform::rotation(M_PI / 2));
    EXPECT_NEAR(v->frame().size.width, 100, 1e-3);
    // Writing the frame it reads keeps the bounds.
    v->setFrame(v->frame());
    // Compared exactly, unlike the others: rounding from the rotation must not creep into the
    // bounds when a frame is written back.
    EXPECT_EQ(v->bounds().size, (gfx::Size{200, 100}));
    // A new size through the turn: (h, w) of the asked frame.
    v->setFrame({0, 0, 50, 80});
    EXPECT_NEAR(v->bounds().size.width, 80, 1e-3);
    EXPECT_NEAR(v->bounds().size.height, 50, 1e-3);
    EXPECT_NEAR(v->frame().origin.x, 0, 1e-3);

    // Counts one trace for each refused write: four setters, four traces. One bad component is
    // enough to refuse the whole value, as the bounds with only a NaN width show.
    int traces = 0;
    base::setTraceSink([&](const base::TraceRecord&) { ++traces; });
    float nan = std::numeric_limits<float>::quiet_NaN();
    gfx::Rect before = v->frame();
    v->setFrame({nan, 0, 10, 10});
    v->setCenter({std::numeric_limits<float>::infinity(), 0});
    v->setAlpha(nan);
    v->setBounds({0, 0, nan, 1});
    // The sink holds a reference to the local counter, so it is taken out before the test returns.
    base::setTraceSink({});
    EXPECT_EQ(v->frame(), before);
    EXPECT_EQ(v->alpha(), 1);
    EXPECT_EQ(traces, 4);
}

TEST_F(Views, SubviewOrderOperationsAndTags) {
    auto p = ui::View::create({0, 0, 100, 100});
    base::Strong<ui::View> v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = ui::View::create();
        // Tags run from 1, so v[i] appears as the digit i + 1 in the order strings below.
        v[i]->tag = i + 1;
    }
    p->addSubview(v[0]);
    p->addSubview(v[1]);
    p->insertSubview(v[2], 0);
    p->insertSubviewAbove(v[3], v[2].get());
    // Spells the tags from back to front, once from the subviews and once from the sublayers, so
    // every order check also checks the layers.
    auto order = [&] {
        std::string s;
        for (auto& x : p->subviews()) s += std::to_string(x->tag);
        std::string l;
        for (auto& x : p->layer()->sublayers())
            for (auto& y : p->subviews())
                if (y->layer() == x) l += std::to_string(y->tag);
        EXPECT_EQ(s, l) << "layers follow the views";
        return s;
    };
    EXPECT_EQ(order(), "3412");
    p->bringSubviewToFront(v[2].get());
    EXPECT_EQ(order(), "4123");
    p->sendSubviewToBack(v[1].get());
    EXPECT_EQ(order(), "2413");
    p->exchangeSubviews(0, 3);
    EXPECT_EQ(order(), "3412");
    // Moves within the parent, forward and back, and an index past the end.
    p->insertSubview(v[2], 3);
    EXPECT_EQ(order(), "4132");
    p->insertSubview(v[1], 1);
    EXPECT_EQ(order(), "4213");
    // An index past the end puts the view at the front.
    p->insertSubview(v[3], 99);
    EXPECT_EQ(order(), "2134");
    p->exchangeSubviews(0, 3);
    p->exchangeSubviews(1, 2);
    EXPECT_EQ(order(), "4312");
    p->exchangeSubviews(0, 1);
    EXPECT_EQ(order(), "3412");
    v[3]->addSubview(v[0]);   // moves it from its old parent
    EXPECT_EQ(order(), "342");
    EXPECT_EQ(v[0]->superview(), v[3].get());
    p->tag = 9;
    EXPECT_EQ(p->viewWithTag(9), p.get());
    EXPECT_EQ(p->viewWithTag(1), v[0].get());   // depth-first
    EXPECT_EQ(p->viewWithTag(7), nullptr);
    // A view cannot go under itself.
    v[0]->addSubview(v[3]);
    // v[0] is now inside v[3], so the call would close a loop; it is refused and v[3] keeps its
    // parent.
    EXPECT_EQ(v[3]->superview(), p.get());
}

namespace {

// Logs its moves with its tag.
class MovingView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MovingView() = default;

public:
    // Shared rather than borrowed: views still in the window when the test body ends can go on
    // logging during TearDown.
    std::shared_ptr<std::vector<std::string>> log;
    void willMoveToSuperview(ui::View* to) override { log->push_back("will " + std::to_string(tag) + (to ? "" : " out")); }
    void didMoveToSuperview() override { log->push_back("did " + std::to_string(tag)); }
    void didMoveToWindow() override { log->push_back("window " + std::to_string(tag)); }
};

} // namespace

TEST_F(Views, ManyViewsLeaveTheirParentsTogether) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto p = ui::View::create({0, 0, 100, 100});
    auto q = ui::View::create({0, 0, 100, 100});
    content().addSubview(p);
    std::vector<base::Strong<ui::View>> v;
    for (int i = 0; i < 6; ++i) {
        auto view = base::make<MovingView>();
        view->tag = i;
        // Set before the view is added, because the move callbacks write through it at once.
        view->log = log;
        (i < 5 ? p : q)->addSubview(view);
        v.push_back(view);
    }
    // Forgets the callbacks from adding the views, leaving those of the removal.
    log->clear();
    auto orphan = ui::View::create();
    // Mixes two parents, a repeated view, one without a parent and a null. Views 3 and 1 are in
    // the window through p; view 5 is under q, which is in no window, so it logs no window line.
    ui::View::removeFromSuperviews({v[3], v[1], v[3], orphan, nullptr, v[5]});

    auto tags = [](const ui::View& parent) {
        std::string s;
        for (auto& x : parent.subviews()) s += std::to_string(x->tag);
        std::string l;
        for (auto& x : parent.layer()->sublayers())
            for (auto& y : parent.subviews())
                if (y->layer() == x) l += std::to_string(y->tag);
        EXPECT_EQ(s, l) << "layers follow the views";
        // The strings skip a layer that matches no subview, so a layer left behind shows up only
        // in the count.
        EXPECT_EQ(parent.layer()->sublayers().size(), parent.subviews().size());
        return s;
    };
    EXPECT_EQ(tags(*p), "024");
    EXPECT_EQ(tags(*q), "");
    for (int i : {1, 3, 5}) {
        EXPECT_EQ(v[size_t(i)]->superview(), nullptr);
        EXPECT_EQ(v[size_t(i)]->layer()->superlayer(), nullptr);
    }
    // Each hears it leaves (once, in list order) before any has left; the
    // ones in a window hear that they leave it.
    EXPECT_EQ(*log, (std::vector<std::string>{"will 3 out", "will 1 out", "will 5 out", "window 3", "did 3",
                                              "window 1", "did 1", "did 5"}));
    // They can be put back.
    p->addSubview(v[1]);
    EXPECT_EQ(tags(*p), "0241");
}

namespace {
// Logs its name at each layout, so the log gives the order in which views were laid out. Log folds
// immediate repeats, so it cannot show a view laid out twice running.
struct L : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    L(Log* l, std::string n) : log(l), name(std::move(n)) {}

public:
    Log* log;
    std::string name;
    void layoutSubviews() override { log->add(name); }
};

struct S : ui::ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    S() = default;

public:
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};
} // namespace

TEST_F(Views, LayoutRunsInTheLayoutPassTopDown) {
    Log log;
    auto a = base::make<L>(&log, "a");
    auto b = base::make<L>(&log, "b");
    a->addSubview(b);
    content().addSubview(a);
    loop().runUntilIdle();
    log.clear();
    // The child is marked before its parent, yet the pass runs "a b": the tree sets the order, not
    // the order of marking.
    b->setNeedsLayout();
    a->setNeedsLayout();
    EXPECT_EQ(log.joined(), "");
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "a b");
    // A size change marks; a move does not.
    log.clear();
    // The size stays 0 × 0, so this is only a move.
    b->setFrame({5, 5, 0, 0});
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "");
    b->setFrame({5, 5, 10, 10});
    // Lays out at once, without a turn of the loop.
    b->layoutIfNeeded();
    EXPECT_EQ(log.joined(), "b");
    // A scroll view's offset change marks it.
    log.clear();
    auto s = base::make<S>();
    s->setFrame({0, 0, 100, 100});
    content().addSubview(s);
    // Uses up the layout owed for adding and sizing the view, so the count taken next changes by
    // the scroll alone.
    loop().runOneTurn();
    int before = s->layouts;
    s->setContentOffset({0, 10});
    loop().runOneTurn();
    EXPECT_EQ(s->layouts, before + 1);
}

namespace {
struct Red : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using ui::View::View;
    Red() = default;

public:
    // Counts the draws, to show that several marks in one turn lead to a single one.
    int draws = 0;
    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& ctx, const gfx::Rect& r) override {
        ++draws;
        ctx.setFillColor(gfx::Color::red());
        ctx.fillRect(r);
    }
};
} // namespace

TEST_F(Views, CustomDrawingLandsInTheLayersDrawnContents) {
    auto v = base::make<Red>(gfx::Rect{0, 0, 20, 10});
    v->setContentMode(ui::ContentMode::Redraw);
    content().addSubview(v);
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    loop().runOneTurn();
    EXPECT_EQ(v->draws, 1);
    auto img = v->layer()->drawnContents();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelSize(), (gfx::PixelSize{20, 10}));
    // Opaque red with alpha in the top byte: the fill reached the layer's contents.
    EXPECT_EQ(img->pixelAt(5, 5), 0xFFFF0000u);
    // Content mode "redraw": a size change draws again.
    v->setBounds({0, 0, 30, 10});
    loop().runOneTurn();
    EXPECT_EQ(v->draws, 2);
    EXPECT_EQ(v->layer()->drawnContents()->pixelSize(), (gfx::PixelSize{30, 10}));
}

TEST_F(Views, AnimationBlocksChangeTheModelAtOnceAndComplete) {
    auto v = ui::View::create({0, 0, 100, 100});
    content().addSubview(v);
    loop().runUntilIdle();
    Log log;
    // Linear, so the value halfway is easy to foretell: x goes from 50 to 250 and stands at 150
    // after 0.25 of the 0.5 seconds.
    ui::View::animate(0.5, 0, ui::AnimationOptionCurveLinear, [&] {
        v->setCenter({250, 50});
        v->setAlpha(0.5f);
    }, [&](bool finished) { log.add(finished ? "done YES" : "done NO"); });
    EXPECT_EQ(v->center(), (gfx::Point{250, 50}));   // the model at once
    EXPECT_EQ(v->layer()->animationKeys(), (std::vector<std::string>{"view.position", "view.opacity"}));
    loop().advance(0.25);
    auto shown = v->layer()->presentationValue("position.x", loop().now());
    ASSERT_TRUE(shown);
    EXPECT_NEAR(*shown->number(), 150, 1);
    // While a block without allowUserInteraction runs, the view takes no
    // touches.
    EXPECT_EQ(v->hitTest({50, 50}, nullptr), nullptr);
    // Brings the total to 0.55 seconds, past the end, and the view takes touches again.
    loop().advance(0.3);
    EXPECT_EQ(log.joined(), "done YES");
    EXPECT_NE(v->hitTest({50, 50}, nullptr), nullptr);

    // A later block on the same property completes the first with NO.
    log.clear();
    ui::View::animate(0.5, [&] { v->setCenter({50, 50}); }, [&](bool f) { log.add(f ? "first YES" : "first NO"); });
    loop().advance(0.1);
    // Starts 0.1 seconds into the first block and changes the same centre, so the first completes
    // unfinished while the second runs to its end.
    ui::View::animate(0.5, [&] { v->setCenter({60, 60}); }, [&](bool f) { log.add(f ? "second YES" : "second NO"); });
    loop().advance(1.0);
    EXPECT_EQ(log.joined(), "first NO second YES");

    // Nothing changed, or no duration: next turn, YES.
    log.clear();
    ui::View::animate(0.5, [] {}, [&](bool f) { log.add(f ? "empty YES" : "empty NO"); });
    ui::View::animate(0, [&] { v->setAlpha(0.2f); }, [&](bool f) { log.add(f ? "zero YES" : "zero NO"); });
    // Neither completion runs inside the animate call itself, even with nothing to wait for.
    EXPECT_EQ(log.joined(), "");
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "empty YES zero YES");

    // The legacy form: settings apply to the changes after them.
    log.clear();
    auto target = base::make<base::Object>();
    ui::View::beginAnimations("Move");
    ui::View::setAnimationDuration(0.2);
    ui::View::setAnimationDelegate(target);
    ui::View::setAnimationDidStopSelector([&](const std::string& id, bool f) { log.add(id + (f ? " YES" : " NO")); });
    // The centre stood at {60, 60}, so this is a real change and the block lasts its 0.2 seconds:
    // still silent at 0.15, done by 0.25.
    v->setCenter({0, 0});
    ui::View::commitAnimations();
    loop().advance(0.15);
    EXPECT_EQ(log.joined(), "");
    loop().advance(0.1);
    EXPECT_EQ(log.joined(), "Move YES");
}
