// The page flipper: the protocol with its data source (page count, one view
// asked per change of number), the flip's direction by page number, the
// flap and the still halves it builds, the travel's duration from the
// angle, the stop callback (finished or not) and the clean-up that makes
// the new view current.
#include "flip/FolioPageFlipper.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Transform3D.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace hard_flip_flipper_test {

namespace {

// Kept as a double for the matrices; expected flip angles are cast to float because the flipper's
// own angles are compared as floats.
constexpr double kPi = std::numbers::pi;
constexpr float kW = 400;
constexpr float kH = 300;

// A data source that hands out plain views and notes every request.
class RecordingSource : public base::Object, public FolioPageFlipperDataSource {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RecordingSource() = default;

public:
    // A test may change this after attaching; the flipper learns of the new count when its frame
    // changes.
    int pages = 5;
    int countRequests = 0;
    std::vector<int> asked;
    // Weak, so that the source does not keep a view alive and the tests can see when the flipper
    // and the view tree have let it go.
    std::vector<base::Weak<ui::View>> handed;
    int flipEnds = 0;

    int numberOfPagesForPageFlipper(FolioPageFlipper*) override {
        ++countRequests;
        return pages;
    }
    // Each request makes a new view, even for a page asked for before, so the last entry of handed
    // is the view of the latest request.
    base::Strong<ui::View> viewForPage(int page, FolioPageFlipper*) override {
        asked.push_back(page);
        auto view = ui::View::create(gfx::Rect{0, 0, kW, kH});
        handed.push_back(view);
        return view;
    }
    void flipEnd() override { ++flipEnds; }
};

// Every rendered view gets its own picture, so the layers can be told
// apart by what they show.
class HardFlipFlipper : public ::testing::Test {
protected:
    void SetUp() override {
        ui::View::setRenderHook([this](const layer::Layer& layer, float scale) {
            scales.push_back(scale);
            // One picture per layer, made at its first rendering and given again for later ones.
            // The pixels are the same in every picture; the tests tell pictures apart by pointer,
            // not by colour.
            auto& image = pictures[&layer];
            if (!image) image = gfx::Image::fromPixels(gfx::PixelSize{2, 2}, std::vector<std::uint32_t>(4, 0xff00ff00u));
            return image;
        });
        window = ui::Window::create();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        root->view()->addSubview(flipper);
        source = base::make<RecordingSource>();
    }
    // The flipper goes first, then the window and its root. The loop then runs until idle while
    // the hook is still in place, and the hook is cleared last because it captures the fixture.
    // The flipper is used without a check, so every test must leave one behind.
    void TearDown() override {
        flipper->removeFromSuperview();
        flipper.reset();
        window.reset();
        root.reset();
        base::RunLoop::main().runUntilIdle();
        ui::View::setRenderHook({});
    }
    void run(double seconds) { base::RunLoop::main().advance(seconds); }
    // The pointer handed over shares ownership with source but points at its data source part.
    void attach() { flipper->setDataSource(std::shared_ptr<FolioPageFlipperDataSource>(source, source.get())); }
    // The picture the render hook gave a view.
    gfx::ImagePtr pictureOf(const base::Weak<ui::View>& view) {
        // Gives null for a view that has gone and also for one never rendered, since the map
        // lookup then makes an empty entry. A test can therefore check for null to learn whether a
        // view was pictured.
        auto v = view.lock();
        return v ? pictures[v->layer().get()] : nullptr;
    }

    std::map<const layer::Layer*, gfx::ImagePtr> pictures;
    std::vector<float> scales;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
    base::Strong<FolioPageFlipper> flipper;
    base::Strong<RecordingSource> source;
};

// Compares all sixteen entries, counted from 1, so a failure names the entry in the usual form,
// such as m34 for the perspective term.
void expectTransform(const gfx::Transform3D& actual, const gfx::Transform3D& expected) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(actual.at(r, c), expected.at(r, c), 1e-5) << "m" << r << c;
}

TEST_F(HardFlipFlipper, SettingTheDataSourceShowsPageOneAtOnce) {
    attach();
    EXPECT_EQ(source->countRequests, 1);
    EXPECT_EQ(flipper->numberOfPages, 5);
    EXPECT_EQ(source->asked, (std::vector<int>{1}));
    EXPECT_EQ(flipper->currentPage, 1);
    ASSERT_FALSE(source->handed[0].expired());
    auto shown = source->handed[0].lock();
    EXPECT_EQ(flipper->currentView.lock(), shown);
    EXPECT_EQ(shown->superview(), flipper.get());
    EXPECT_FALSE(flipper->animating());
    // The view tree keeps the view; the flipper gave up the one it was
    // handed.
    shown->removeFromSuperview();
    shown.reset();
    EXPECT_TRUE(source->handed[0].expired());
}

TEST_F(HardFlipFlipper, AChangeToThePageShownAsksNothing) {
    attach();
    flipper->setCurrentPage(1);
    // The animated form must stop as early as the plain one: the only page asked for stays the one
    // from attaching, and no second view is added.
    flipper->setCurrentPage(1, true);
    EXPECT_EQ(source->asked.size(), 1u);
    EXPECT_FALSE(flipper->animating());
    EXPECT_EQ(flipper->subviews().size(), 1u);
}

TEST_F(HardFlipFlipper, AFrameChangeRereadsTheCountAndMovesToTheLastPageWhenBeyondIt) {
    struct Case {
        int page;
        int countAfter;
        int expectedPage;
    };
    // The page moves only when it lies beyond the new count: page 4 of 2 becomes 2, while page 3
    // of 3 is still the last page and stays.
    const Case cases[] = {{4, 5, 4}, {4, 2, 2}, {3, 3, 3}, {3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ", count " + std::to_string(c.countAfter));
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        source = base::make<RecordingSource>();
        attach();
        flipper->setCurrentPage(c.page);
        source->pages = c.countAfter;
        // Taken after the page change, so that the one extra request counted below belongs to the
        // frame change alone.
        const int before = source->countRequests;
        flipper->setFrame(gfx::Rect{0, 0, kW / 2, kH});
        EXPECT_EQ(source->countRequests, before + 1);
        EXPECT_EQ(flipper->numberOfPages, c.countAfter);
        EXPECT_EQ(flipper->currentPage, c.expectedPage);
        EXPECT_EQ(flipper->frame().size.width, kW / 2);
        EXPECT_EQ(flipper->subviews().size(), 1u);
    }
}

TEST_F(HardFlipFlipper, TheFlipSwingsTheRightHalfForwardAndTheLeftHalfBackward) {
    struct Case {
        int to;
        int direction;
        float start;
        float end;
        gfx::Transform3D flap;
        float flapX;   // where the flap lies before it swings
    };
    // Forward, 3 to 4, is direction 0 and travels from -pi to 0; backward, 3 to 2, is direction 1
    // and travels from 0 to -pi. The forward flap is not laid at its full start angle: it is built
    // at -10/11 of pi, about -164 degrees, and with the opposite sign of perspective. The backward
    // flap starts flat.
    const Case cases[] = {
        {4, 0, static_cast<float>(-kPi), 0,
         gfx::Transform3D::perspective(-0.0004).rotated(-10.0 * kPi / 11.0, 0, 1, 0), kW / 2},
        {2, 1, 0, static_cast<float>(-kPi), gfx::Transform3D::perspective(0.0004), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("to page " + std::to_string(c.to));
        // Each round needs a new flipper, since a finished flip leaves the old one hidden.
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        root->view()->addSubview(flipper);
        source = base::make<RecordingSource>();
        attach();
        flipper->setCurrentPage(3);
        // Taken before the flip asks for its page, so this is the view of page 3; the last entry
        // after the call is the view of the target page.
        auto current = source->handed.back();
        flipper->setCurrentPage(c.to, true);
        auto fresh = source->handed.back();
        EXPECT_EQ(source->asked.back(), c.to);
        EXPECT_TRUE(flipper->animating());
        EXPECT_EQ(flipper->flipDirection, c.direction);
        EXPECT_FLOAT_EQ(flipper->startFlipAngle, c.start);
        EXPECT_FLOAT_EQ(flipper->currentAngle, c.start);
        EXPECT_FLOAT_EQ(flipper->endFlipAngle, c.end);
        // Both pages were pictured at scale 1 and hidden.
        ASSERT_TRUE(pictureOf(current));
        ASSERT_TRUE(pictureOf(fresh));
        for (float s : scales) EXPECT_EQ(s, 1.0f);
        for (const auto& v : {current, fresh}) {
            EXPECT_TRUE(v.lock()->isHidden());
            EXPECT_EQ(v.lock()->alpha(), 0.0f);
        }

        // Still halves: the side the flap leaves shows the page it uncovers.
        auto background = flipper->backgroundAnimationLayer;
        ASSERT_TRUE(background);
        // Far behind in z, so that the flap passes in front of the still halves as it swings.
        EXPECT_EQ(background->zPosition(), -300000.0f);
        ASSERT_EQ(background->sublayers().size(), 2u);
        auto left = background->sublayers()[0];
        auto right = background->sublayers()[1];
        EXPECT_EQ(left->frame(), (gfx::Rect{0, 0, kW / 2, kH}));
        EXPECT_EQ(right->frame(), (gfx::Rect{kW / 2, 0, kW / 2, kH}));
        EXPECT_EQ(left->contentsGravity(), layer::ContentsGravity::Left);
        EXPECT_EQ(right->contentsGravity(), layer::ContentsGravity::Right);
        EXPECT_TRUE(left->masksToBounds() && right->masksToBounds());
        // Going from 3 to 4, the left half keeps page 3 and the right half already shows page 4,
        // which the flap uncovers as it lifts. Going back to 2, the left half shows page 2 and the
        // right half keeps page 3.
        EXPECT_EQ(left->contents(), pictureOf(c.direction == 1 ? fresh : current));
        EXPECT_EQ(right->contents(), pictureOf(c.direction == 1 ? current : fresh));

        // The flap: hinged at the centre line, front and back single-sided.
        auto flap = flipper->flipAnimationLayer;
        ASSERT_TRUE(flap);
        EXPECT_EQ(flap->kind(), layer::LayerKind::Transform);
        // The anchor is the middle of the flap's right edge and the position is the centre of the
        // flipper. At angle 0 the flap covers the left half, and at a half turn it covers the
        // right half.
        EXPECT_EQ(flap->anchorPoint(), (gfx::Point{1.0f, 0.5f}));
        EXPECT_EQ(flap->bounds().size, (gfx::Size{kW / 2, kH}));
        EXPECT_EQ(flap->position(), (gfx::Point{kW / 2, kH / 2}));
        expectTransform(flap->transform(), c.flap);
        ASSERT_EQ(flap->sublayers().size(), 2u);
        auto front = flap->sublayers()[0];
        auto back = flap->sublayers()[1];
        EXPECT_FALSE(front->doubleSided());
        EXPECT_FALSE(back->doubleSided());
        // The back is turned by half a turn of its own, so it faces away from the front. As both
        // are single-sided, only the one facing the viewer is seen.
        expectTransform(back->transform(), gfx::Transform3D::rotation(kPi, 0, 1, 0));
        // The front is seen at angle 0 and the back at -pi. Forward, the flap starts with the
        // right half of the old page on its back and lands with the left half of the new page on
        // its front; backward, the roles are exchanged.
        EXPECT_EQ(front->contents(), pictureOf(c.direction == 1 ? current : fresh));
        EXPECT_EQ(back->contents(), pictureOf(c.direction == 1 ? fresh : current));
        EXPECT_EQ(front->contentsGravity(), layer::ContentsGravity::Left);
        EXPECT_EQ(back->contentsGravity(), layer::ContentsGravity::Right);
        // Where the flap lies before the swing: its projected middle.
        const gfx::Point middle = flap->convertPointTo(gfx::Point{kW / 4, kH / 2}, flipper->layer().get());
        // Perspective moves the projected middle, so only its side of the centre line is compared:
        // anything left of 200 counts as the left half, the rest as the right half.
        EXPECT_NEAR(middle.x < kW / 2 ? 0.0f : kW / 2, c.flapX, 0.5f);

        // The flip starts on the next turn of the run loop.
        EXPECT_FALSE(flap->animationForKey(FolioPageFlipper::kFlipAnimationKey));
        run(0.01);
        auto animation = std::dynamic_pointer_cast<const layer::BasicAnimation>(
            flap->animationForKey(FolioPageFlipper::kFlipAnimationKey));
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->keyPath, "transform");
        EXPECT_DOUBLE_EQ(animation->duration, 0.5);
        // The layer's own transform stays at the start position, so the end position shows only as
        // long as the finished animation stays on the layer. Without these two settings the flap
        // would jump back before the clean-up takes it away.
        EXPECT_EQ(animation->fillMode, layer::FillMode::Forwards);
        EXPECT_FALSE(animation->removedOnCompletion);
        expectTransform(*animation->fromValue->transform(), c.flap);
        // The end has the same positive perspective in both directions, although the forward flap
        // starts with a negative one.
        expectTransform(*animation->toValue->transform(),
                        gfx::Transform3D::perspective(0.0004).rotated(c.end, 0, 1, 0));
        // The model keeps the transform set when the flip was built.
        expectTransform(flap->transform(), c.flap);

        // The stop hides the flipper and tells the data source; the clean-up
        // makes the new view current.
        EXPECT_EQ(source->flipEnds, 0);
        // With the 0.01 s above this passes the 0.5 s of travel, so both the stop callback and the
        // clean-up have run.
        run(0.55);
        EXPECT_EQ(source->flipEnds, 1);
        EXPECT_TRUE(flipper->isHidden());
        EXPECT_FALSE(flipper->animating());
        EXPECT_FALSE(flipper->backgroundAnimationLayer);
        EXPECT_FALSE(flipper->flipAnimationLayer);
        // Only the new view's layer may remain; the still halves, the flap and the old view have
        // all gone.
        EXPECT_TRUE(flipper->layer()->sublayers().size() == 1u);
        EXPECT_TRUE(current.expired());
        ASSERT_FALSE(fresh.expired());
        EXPECT_EQ(flipper->currentView.lock(), fresh.lock());
        EXPECT_FALSE(fresh.lock()->isHidden());
        EXPECT_EQ(fresh.lock()->alpha(), 1.0f);
        EXPECT_FALSE(flipper->setNewViewOnCompletion);
        // Taken off the root view, so the next round's flipper is not placed beside a finished
        // one.
        flipper->removeFromSuperview();
    }
}

TEST_F(HardFlipFlipper, TheFlapTurnsSteadilyThroughItsTravelInBothDirections) {
    // The flap's cosine about the vertical axis (m11 of its shown transform)
    // moves steadily from the start angle's to the end angle's: the page
    // swings through the half turn, it does not jump or fade.
    for (int to : {4, 2}) {
        SCOPED_TRACE("to page " + std::to_string(to));
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        root->view()->addSubview(flipper);
        source = base::make<RecordingSource>();
        attach();
        flipper->setCurrentPage(3);
        flipper->setCurrentPage(to, true);
        // A short step is enough to start the flip, which waits for the next turn of the loop. The
        // time read below is then within a millisecond or so of the real start, which the
        // tolerance of the half-way check allows for.
        run(0.001);
        auto flap = flipper->flipAnimationLayer;
        ASSERT_TRUE(flap);
        const double begin = base::RunLoop::main().now();
        // Forward the cosine climbs from about -0.96 to 1, backward it falls from 1 to -1.
        // Half-way forward the angle is -5/11 of pi, whose cosine is about 0.14, so the flap is
        // not quite upright there.
        const double startCos = std::cos(to == 4 ? -10.0 * kPi / 11.0 : 0.0);
        const double endCos = std::cos(to == 4 ? 0.0 : -kPi);
        double previous = startCos;
        for (double part : {0.25, 0.5, 0.75}) {
            // Asks the layer what it would show at a given time, so the clock stands still while
            // the three samples are taken.
            const double shown = flap->evaluate(begin + part * 0.5).transform.at(1, 1);
            // The product is positive only when the step goes the same way as the whole travel, so
            // one check serves the rising and the falling case.
            EXPECT_GT((shown - previous) * (endCos - startCos), 0) << "at " << part;
            previous = shown;
        }
        // Half-way the flap stands almost upright.
        EXPECT_NEAR(flap->evaluate(begin + 0.25).transform.at(1, 1), to == 4 ? std::cos(-5.0 * kPi / 11.0) : 0.0,
                    0.05);
        run(0.6);
        flipper->removeFromSuperview();
    }
}

TEST_F(HardFlipFlipper, TheTravelTakesItsShareOfHalfASecond) {
    struct Case {
        std::vector<float> progress;
        std::vector<double> durations;
    };
    // A full half turn takes 0.5 s, and a part of it takes the same part of that time, in either
    // direction. From 0 to 0.25 takes 0.125 s, on to 1 takes 0.375 s, and back from 1 to 0 takes
    // the full 0.5 s.
    const Case cases[] = {
        {{1.0f}, {0.5}},
        {{0.5f, 1.0f}, {0.25, 0.25}},
        {{0.25f, 1.0f, 0.0f}, {0.125, 0.375, 0.5}},
    };
    for (const auto& c : cases) {
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        source = base::make<RecordingSource>();
        attach();
        flipper->setCurrentPage(3);
        // Passing false is not the same as the plain call with a page alone: it leaves the flipper
        // animating without a flap, so that the test can call initFlip and set the progress
        // itself.
        flipper->setCurrentPage(4, false);   // no flip built
        EXPECT_TRUE(flipper->animating());
        EXPECT_FALSE(flipper->flipAnimationLayer);
        flipper->initFlip();
        for (std::size_t i = 0; i < c.progress.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            flipper->setFlipProgress(c.progress[i], false, true);
            // The loop is not run here: setting the progress puts the animation on the flap
            // directly, unlike the animated page change, which starts on the next turn of the
            // loop.
            auto animation = flipper->flipAnimationLayer->animationForKey(FolioPageFlipper::kFlipAnimationKey);
            ASSERT_TRUE(animation);
            EXPECT_NEAR(animation->duration, c.durations[i], 1e-6);
            // Progress 0 is the forward start angle -pi and progress 1 is 0, so 0.25 gives -0.75
            // pi.
            const float expected = static_cast<float>(-kPi + c.progress[i] * kPi);
            EXPECT_NEAR(flipper->currentAngle, expected, 1e-6);
            // One animation under the key at a time.
            EXPECT_EQ(flipper->flipAnimationLayer->animationKeys().size(), 1u);
        }
    }
}

TEST_F(HardFlipFlipper, TheStopCallbackEndsTheFlipWhetherOrNotItFinished) {
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "removed early");
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        root->view()->addSubview(flipper);
        source = base::make<RecordingSource>();
        attach();
        flipper->setCurrentPage(3);
        flipper->setCurrentPage(2, true);
        run(0.1);
        ASSERT_TRUE(flipper->flipAnimationLayer);
        // Removing the animation 0.1 s into the flip brings the stop callback early, marked as not
        // finished.
        if (!finish) flipper->flipAnimationLayer->removeAllAnimations();
        // The finished flip is looked at after 0.55 s in all, just past its travel; the removed
        // one after 0.15 s, while its travel time is still running.
        run(finish ? 0.45 : 0.05);
        EXPECT_EQ(source->flipEnds, 1);
        EXPECT_TRUE(flipper->isHidden());
        // The clean-up still waits for the travel's time.
        run(0.6);
        EXPECT_EQ(source->flipEnds, 1);
        EXPECT_FALSE(flipper->animating());
        flipper->removeFromSuperview();
    }
}

// Checked at three moments: right after the flip is asked for, during its travel, and after the
// clean-up at 0.7 s. Starting from false as well catches a flip that simply turns touches on at
// its end.
TEST_F(HardFlipFlipper, AFlipLeavesTouchHandlingAsItWas) {
    for (bool touches : {true, false}) {
        flipper = FolioPageFlipper::create(gfx::Rect{0, 0, kW, kH});
        root->view()->addSubview(flipper);
        source = base::make<RecordingSource>();
        attach();
        flipper->setUserInteractionEnabled(touches);
        flipper->setCurrentPage(4, true);
        EXPECT_EQ(flipper->userInteractionEnabled(), touches);
        run(0.1);
        EXPECT_EQ(flipper->userInteractionEnabled(), touches);
        run(0.6);
        EXPECT_EQ(flipper->userInteractionEnabled(), touches);
        flipper->removeFromSuperview();
    }
}

TEST_F(HardFlipFlipper, AFlipperReleasedMidFlipRunsNothingAfterwards) {
    attach();
    flipper->setCurrentPage(3);
    flipper->setCurrentPage(4, true);
    run(0.1);
    base::Weak<FolioPageFlipper> gone = flipper;
    // The root view and the fixture both hold the flipper, so both must let go before it can be
    // released in mid-flip.
    flipper->removeFromSuperview();
    flipper.reset();
    // Goes past the times of the stop callback and the clean-up. The source outlives the flipper,
    // so a late end call would still be counted.
    run(1.0);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(source->flipEnds, 0);
    // TearDown uses the flipper without a check, so a new one takes the place of the one released.
    flipper = FolioPageFlipper::create();
}

} // namespace

} // namespace hard_flip_flipper_test
