// The flip view controller makes the turner for a style: the exact text
// "FLIP_SLIDE" the slider turner, a text that names no other turner the
// hard-flip turner.
#include "flip/KXCurlFlipController.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXFolioFlip.h"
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
        // The text names no other turner: the hard flip turns it. The two
        // curl texts name their own turners.
        bool hard;
        // "CURL" makes the page-curl turner.
        bool curl = false;
    };
    const Case cases[] = {
        {"FLIP_SLIDE", true, false},
        {"FLIP_CURVERFLIP", false, false},
        {"CURL", false, false, true},
        {"HARD_FLIP", false, true},
        {"", false, true},
        {"flip_slide", false, true},
        {" FLIP_SLIDE", false, true},
        {"FLIP_SLIDE ", false, true},
        {"FLIP_SLIDER", false, true},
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
        if (c.hard) {
            const KXFlipBaseController& made = *turner;
            EXPECT_TRUE(typeid(made) == typeid(KXFolioFlip));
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
    // The base shows no page, so it must not claim to turn.
    auto book = std::make_shared<KXBookEntity>();
    book->sections.resize(1);
    book->sections[0].pages = {"a", "b"};
    auto vc = base::make<KXFlipBaseViewController>();
    vc->setBookEntity(book);
    auto turner = base::make<KXFlipBaseController>();
    vc->flipController = turner;
    turner->setViewController(vc);
    turner->setBookEntity(book);
    turner->openBook();
    ASSERT_EQ(turner->getSectionPages(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(turner->gotoPage(1, true));
    EXPECT_FALSE(turner->gotoPageWithPageID("b", true));
    EXPECT_FALSE(turner->returnToLastPage(true));
    EXPECT_EQ(turner->currentPageIndex, 0);
}

} // namespace
