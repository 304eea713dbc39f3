// The flip view controller makes the turner for a style: the exact text
// "FLIP_SLIDE" the slider turner, every other text the turner base.
#include "flip/KXCurlFlipController.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "book/KXBookEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace {

TEST(FlipBaseStyle, OnlyTheExactSlideTextMakesTheSliderTurner) {
    struct Case {
        std::string strategy;
        bool slider;
        // "CURL" makes the page-curl turner.
        bool curl = false;
    };
    const Case cases[] = {
        {"FLIP_SLIDE", true},
        {"FLIP_CURVERFLIP", false},
        {"CURL", false, true},
        {"HARD_FLIP", false},
        {"", false},
        {"flip_slide", false},
        {" FLIP_SLIDE", false},
        {"FLIP_SLIDE ", false},
        {"FLIP_SLIDER", false},
    };
    auto book = std::make_shared<KXBookEntity>();
    for (const auto& c : cases) {
        SCOPED_TRACE("strategy \"" + c.strategy + "\"");
        auto vc = base::make<KXFlipBaseViewController>();
        vc->setBookEntity(book);
        auto turner = vc->initStrategy(c.strategy);
        ASSERT_TRUE(turner);
        EXPECT_EQ(vc->flipController, turner);
        EXPECT_EQ(turner->getViewController(), vc);
        EXPECT_EQ(turner->getBookEntity(), book);
        EXPECT_EQ(dynamic_cast<KXSliderFlipController*>(turner.get()) != nullptr, c.slider);
        EXPECT_EQ(dynamic_cast<KXCurlFlipController*>(turner.get()) != nullptr, c.curl);
        // The corner curl has its own turner, tested with it.
        if (!c.slider && !c.curl && c.strategy != KXFlipBaseViewController::kStrategyCornerCurl) {
            const KXFlipBaseController& made = *turner;
            EXPECT_TRUE(typeid(made) == typeid(KXFlipBaseController));
        }
    }
}

TEST(FlipBaseStyle, TheViewControllerOwnsItsTurner) {
    auto vc = base::make<KXFlipBaseViewController>();
    base::Weak<KXFlipBaseController> turner = vc->initStrategy("HARD_FLIP");
    // A second style replaces the first turner, which goes.
    base::Weak<KXFlipBaseController> second = vc->initStrategy("FLIP_SLIDE");
    EXPECT_TRUE(turner.expired());
    ASSERT_FALSE(second.expired());
    vc.reset();
    EXPECT_TRUE(second.expired());
}

TEST(FlipBaseStyle, ATurnerBaseStandingInForAStyleRefusesEveryTurn) {
    // The styles not built yet get the base, which must not claim to turn.
    auto book = std::make_shared<KXBookEntity>();
    book->sections.resize(1);
    book->sections[0].pages = {"a", "b"};
    auto vc = base::make<KXFlipBaseViewController>();
    vc->setBookEntity(book);
    auto turner = vc->initStrategy("HARD_FLIP");
    turner->openBook();
    ASSERT_EQ(turner->getSectionPages(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(turner->gotoPage(1, true));
    EXPECT_FALSE(turner->gotoPageWithPageID("b", true));
    EXPECT_FALSE(turner->returnToLastPage(true));
    EXPECT_EQ(turner->currentPageIndex, 0);
}

} // namespace
