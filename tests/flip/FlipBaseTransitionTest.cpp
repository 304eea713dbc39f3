// A page shown without a turn: at once when its page-change effect is
// absent or "10", otherwise through the page-change transition made from
// the page's effect number, direction and duration.
#include "FlipBaseFixture.h"

#include "page/KXPageViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fliptest {
namespace {

// All three values are text, as the page entity keeps them. The duration is in milliseconds:
// "1500" becomes a transition of 1.5 s.
std::shared_ptr<KXPageEntity> effectPage(const std::string& type, const std::string& dir,
                                         const std::string& duration) {
    auto page = std::make_shared<KXPageEntity>();
    page->entityid = "p";
    page->animationType = type;
    page->animationDir = dir;
    page->animationDuration = duration;
    return page;
}

// The effect "0" is a real one, the fade, so an empty text must not be read as the number 0: the
// first shows the page at once, the second runs a transition.
TEST(FlipBaseTransition, ChangePageShowsAtOnceOnlyForNoEffectOrTen) {
    struct Case {
        std::string type;
        bool atOnce;
    };
    for (const Case& c : {Case{"", true}, Case{"10", true}, Case{"0", false}, Case{"1", false}}) {
        SCOPED_TRACE("effect \"" + c.type + "\"");
        auto turner = base::make<LandingTurner>();
        auto shown = showPage(turner, effectPage(c.type, "", "1500"));
        auto layer = shown.page->pageViewController->view()->layer();

        turner->changePage();
        // Checked before the run loop moves: the page is shown, or the transition is on the layer,
        // by the time changePage returns. The begin callback is looked for only after the loop has
        // run.
        EXPECT_EQ(turner->delayShows, c.atOnce ? 1 : 0);
        EXPECT_EQ(layer->animationForKey(KXFlipBaseController::kPageChangeAnimationKey) != nullptr, !c.atOnce);
        base::RunLoop::main().advance(0.1);
        EXPECT_EQ(turner->begins, c.atOnce ? 0 : 1);
        EXPECT_EQ(turner->ends, 0);
        // Together with the 0.1 s above this makes 1.6 s, just past the 1.5 s transition, so its
        // end must have been reported once.
        base::RunLoop::main().advance(1.5);
        EXPECT_EQ(turner->ends, c.atOnce ? 0 : 1);
        base::resetForTests();
    }
}

TEST(FlipBaseTransition, ATransitionThatIsTakenOffStillEndsTheChange) {
    auto turner = base::make<LandingTurner>();
    auto shown = showPage(turner, effectPage("0", "0", "2000"));
    turner->changePage();
    base::RunLoop::main().advance(0.5);
    ASSERT_EQ(turner->begins, 1);
    // Taken off 0.5 s into a transition of 2 s. The end is expected 0.1 s later, long before the
    // natural end, so it can come only from the removal.
    shown.page->pageViewController->view()->layer()->removeAnimation(KXFlipBaseController::kPageChangeAnimationKey);
    base::RunLoop::main().advance(0.1);
    EXPECT_EQ(turner->ends, 1);
}

TEST(FlipBaseTransition, EffectNumberDirectionAndDurationMakeTheTransition) {
    using T = layer::TransitionType;
    using S = layer::TransitionSubtype;
    struct Case {
        std::string type, dir, duration;
        T expectType;
        S expectSubtype;
        double seconds;
        std::string trace;
    };
    // Effects 0 to 9 pick the type, and directions 0 to 3 pick right, left, bottom and top. A
    // direction outside that range gives no subtype, as with 4, 7 and -1. An empty duration counts
    // as 0 s.
    const Case cases[] = {
        {"0", "0", "1500", T::Fade, S::FromRight, 1.5, "duration:1.500000"},
        {"1", "1", "250", T::Push, S::FromLeft, 0.25, "duration:0.250000"},
        {"2", "2", "1000", T::Reveal, S::FromBottom, 1.0, "duration:1.000000"},
        {"3", "3", "500", T::MoveIn, S::FromTop, 0.5, "duration:0.500000"},
        {"4", "4", "500", T::Cube, S::None, 0.5, "duration:0.500000"},
        {"5", "7", "500", T::SuckEffect, S::None, 0.5, "duration:0.500000"},
        {"6", "-1", "500", T::OglFlip, S::None, 0.5, "duration:0.500000"},
        {"7", "0", "500", T::RippleEffect, S::FromRight, 0.5, "duration:0.500000"},
        {"8", "0", "500", T::PageCurl, S::FromRight, 0.5, "duration:0.500000"},
        {"9", "0", "", T::PageUnCurl, S::FromRight, 0.0, "duration:0.000000"},
        // Outside the table: the transition's default type.
        {"11", "0", "500", T::Fade, S::FromRight, 0.5, "duration:0.500000"},
        {"-3", "0", "500", T::Fade, S::FromRight, 0.5, "duration:0.500000"},
    };
    std::vector<std::string> traces;
    base::setTraceSink([&traces](const base::TraceRecord& r) { traces.push_back(r.message); });
    auto turner = base::make<LandingTurner>();
    // Holding the last transition keeps its address in use, so the comparison with the new one
    // cannot be fooled by reused memory.
    std::shared_ptr<layer::Transition> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + c.type + " dir " + c.dir);
        auto shown = showPage(turner, effectPage(c.type, c.dir, c.duration));
        // Cleared after the page is shown, so that only the trace of setChangePageAniProperty is
        // compared.
        traces.clear();
        turner->setChangePageAniProperty();
        // Read through the class: the transition is a static member, one slot for all turners, and
        // the next call puts a new object there.
        auto t = KXFlipBaseController::KpageChangeAnimation;
        ASSERT_TRUE(t);
        EXPECT_NE(t, previous);
        previous = t;
        EXPECT_EQ(t->type, c.expectType);
        EXPECT_EQ(t->subtype, c.expectSubtype);
        EXPECT_DOUBLE_EQ(t->duration, c.seconds);
        // The cast gives the address of the turner's delegate part, which may differ from the
        // address of the turner itself.
        EXPECT_EQ(t->delegate.lock().get(), static_cast<layer::AnimationDelegate*>(turner.get()));
        EXPECT_EQ(traces, (std::vector<std::string>{c.trace}));
    }
    base::setTraceSink({});
}

TEST(FlipBaseTransition, WithoutAShownPageNothingIsAdded) {
    auto turner = base::make<LandingTurner>();
    turner->changePage();
    turner->displayPageWithAnimation();
    // Gives a late callback time to arrive before the counts are expected to be 0.
    base::RunLoop::main().advance(1);
    EXPECT_EQ(turner->delayShows, 0);
    EXPECT_EQ(turner->begins, 0);
}

} // namespace
} // namespace fliptest
