// Page dots: where the dots and the tap areas lie in a row and in a column,
// the clamping of the current index, what the delegate is told, and the
// reader's taps on dots and on the areas beside them.
#include "components/image/KXPageControl.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touches.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kxpage_control_test {

struct Recorder : KXPageControlDelegate {
    std::vector<int> told;
    void pageControlValueChange(int index) override { told.push_back(index); }
};

// A delegate that keeps to the default operation: nothing to tell it.
struct Silent : KXPageControlDelegate {};

// A control shown in a window at `origin`, so that injected taps reach it.
struct Shown {
    base::Strong<ui::Window> window = ui::Window::create();
    base::Strong<ui::ViewController> root = ui::ViewController::create();
    base::Strong<KXPageControl> control;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();

    Shown(const gfx::Rect& frame, int count, bool horizontal) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        control = KXPageControl::create(frame, count, horizontal);
        control->setDeleage(delegate);
        root->view()->addSubview(control);
        base::RunLoop::main().runUntilIdle();
    }
    ~Shown() {
        control->removeFromSuperview();
        window.reset();
        base::RunLoop::main().runUntilIdle();
    }
    void tap(float x, float y) {
        const gfx::Rect f = control->frame();
        ui::Touches::tap(gfx::Point{f.origin.x + x, f.origin.y + y});
    }
    std::vector<bool> selection() const {
        std::vector<bool> out;
        for (const auto& dot : control->dots()) out.push_back(dot->isSelected());
        return out;
    }
};

void expectRect(const gfx::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(KXPageControl, DotsAreCentredAlongARowSixPointsFromTheTop) {
    auto control = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, 5, true);
    ASSERT_EQ(control->dots().size(), 5u);
    // x0 = (200 − (20·5 − 8)) / 2 = 54.
    const float xs[] = {54, 74, 94, 114, 134};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        expectRect(control->dots()[i]->frame(), xs[i], 6, 12, 12);
        EXPECT_EQ(control->dots()[i]->tag, i);
        EXPECT_FALSE(control->dots()[i]->adjustsImageWhenHighlighted);
    }
    expectRect(control->leftArea()->frame(), 0, 0, 100, 24);
    expectRect(control->rightArea()->frame(), 100, 0, 100, 24);
    // The areas lie under the dots, and nothing else is in the control.
    const auto& subviews = control->subviews();
    ASSERT_EQ(subviews.size(), 7u);
    EXPECT_EQ(subviews[0], control->leftArea());
    EXPECT_EQ(subviews[1], control->rightArea());
    EXPECT_EQ(subviews[2], control->dots()[0]);
    EXPECT_TRUE(control->leftArea()->currentTitle().empty());
    EXPECT_FALSE(control->leftArea()->currentImage());
}

TEST(KXPageControl, DotsAreCentredDownAColumnSixPointsFromTheLeft) {
    auto control = KXPageControl::create(gfx::Rect{366, 0, 24, 300}, 3, false);
    ASSERT_EQ(control->dots().size(), 3u);
    // y0 = (300 − 52) / 2 = 124.
    for (int i = 0; i < 3; ++i) expectRect(control->dots()[i]->frame(), 6, 124 + 20.0f * i, 12, 12);
    expectRect(control->leftArea()->frame(), 0, 0, 24, 150);
    expectRect(control->rightArea()->frame(), 0, 150, 24, 150);
    EXPECT_FALSE(control->isHorizon());
}

TEST(KXPageControl, DotsShowTheFrameworksPicturesForNormalAndSelected) {
    auto control = KXPageControl::create(gfx::Rect{0, 0, 100, 24}, 2, true);
    const auto& dot = control->dots()[1];
    // A picture missing from the resources is none: the dot shows nothing.
    EXPECT_EQ(dot->imageForState(ui::ControlStateNormal), gfx::Image::named("PageControlUnSelectedImg.png"));
    EXPECT_EQ(dot->imageForState(ui::ControlStateSelected), gfx::Image::named("PageControlSelectedImg.png"));
    EXPECT_TRUE(dot->currentTitle().empty());
}

TEST(KXPageControl, CheckIndexClampsToTheItems) {
    struct Case {
        int count;
        int index;
        int expected;
    };
    const Case cases[] = {
        {4, 0, 0}, {4, 2, 2}, {4, 3, 3}, {4, 4, 3}, {4, 9, 3}, {4, -1, 0}, {4, -100, 0},
        {1, 5, 0}, {0, 0, -1}, {0, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " index " << c.index);
        auto control = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, c.count, true);
        EXPECT_EQ(control->checkIndex(c.index), c.expected);
    }
}

TEST(KXPageControl, StartsOnTheFirstItemAndAnEmptyControlHasNoDotsAndIndexMinusOne) {
    auto control = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, 3, true);
    EXPECT_EQ(control->curIndex, 0);
    EXPECT_TRUE(control->dots()[0]->isSelected());
    EXPECT_FALSE(control->dots()[1]->isSelected());

    auto empty = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, 0, true);
    EXPECT_TRUE(empty->dots().empty());
    EXPECT_EQ(empty->curIndex, -1);
    // A step clamps twice: to −1 by the count, then up to 0.
    empty->rightAreaClicked();
    EXPECT_EQ(empty->curIndex, 0);
    EXPECT_TRUE(empty->dots().empty());
}

TEST(KXPageControl, SetCurIndexSelectsTheClampedDotAndTellsTheDelegateTheClampedIndex) {
    auto control = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, 4, true);
    auto delegate = std::make_shared<Recorder>();
    control->setDeleage(delegate);

    control->setCurIndex(9);
    EXPECT_EQ(control->curIndex, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(control->dots()[i]->isSelected(), i == 3) << i;
    control->setCurIndex(-2);
    EXPECT_EQ(control->curIndex, 0);
    // The same index again is told again.
    control->setCurIndex(0);
    EXPECT_EQ(delegate->told, (std::vector<int>{3, 0, 0}));

    // The steps of the areas clamp at both ends and still tell.
    control->leftAreaClicked();
    control->rightAreaClicked();
    control->rightAreaClicked();
    control->rightAreaClicked();
    control->rightAreaClicked();
    EXPECT_EQ(delegate->told, (std::vector<int>{3, 0, 0, 0, 1, 2, 3, 3}));
}

TEST(KXPageControl, ADelegateThatIsGoneOrKeepsTheDefaultIsNotTold) {
    auto control = KXPageControl::create(gfx::Rect{0, 0, 200, 24}, 4, true);
    {
        auto gone = std::make_shared<Recorder>();
        control->setDeleage(gone);
    }
    control->setCurIndex(2);
    EXPECT_EQ(control->curIndex, 2);
    auto silent = std::make_shared<Silent>();
    control->setDeleage(silent);
    control->setCurIndex(1);
    EXPECT_EQ(control->curIndex, 1);
    EXPECT_EQ(control->deleage(), silent);
}

TEST(KXPageControl, TapsOnDotsPickTheirItemAndTapsBesideThemStepByTheHalf) {
    // Five dots in a 200-point row at (100, 500): dots at x 54 … 134.
    Shown shown(gfx::Rect{100, 500, 200, 24}, 5, true);
    auto& told = shown.delegate->told;

    shown.tap(94 + 6, 12);   // the middle dot
    EXPECT_EQ(shown.control->curIndex, 2);
    EXPECT_EQ(shown.selection(), (std::vector<bool>{false, false, true, false, false}));
    shown.tap(134 + 6, 12);   // the last dot
    EXPECT_EQ(shown.control->curIndex, 4);
    shown.tap(190, 12);   // right half, past the last item
    EXPECT_EQ(shown.control->curIndex, 4);
    shown.tap(10, 20);   // left half, beside the dots
    EXPECT_EQ(shown.control->curIndex, 3);
    shown.tap(54 + 6, 2);   // above the first dot: the left area
    EXPECT_EQ(shown.control->curIndex, 2);
    EXPECT_EQ(told, (std::vector<int>{2, 4, 4, 3, 2}));
}

TEST(KXPageControl, InAColumnTheTopHalfStepsBackAndTheBottomHalfForward) {
    Shown shown(gfx::Rect{400, 100, 24, 300}, 3, false);
    auto& told = shown.delegate->told;
    shown.tap(12, 290);   // bottom half
    shown.tap(12, 290);
    shown.tap(12, 290);
    EXPECT_EQ(shown.control->curIndex, 2);
    shown.tap(12, 10);   // top half
    EXPECT_EQ(shown.control->curIndex, 1);
    shown.tap(12, 124 + 6);   // the first dot
    EXPECT_EQ(shown.control->curIndex, 0);
    shown.tap(12, 10);   // top half on the first item: stays, still told
    EXPECT_EQ(shown.control->curIndex, 0);
    EXPECT_EQ(told, (std::vector<int>{1, 2, 2, 1, 0, 0}));
}

} // namespace kxpage_control_test
