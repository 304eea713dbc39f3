// The slider turner: start of the book, the three columns and their
// recycling, swipes through the scroll view's delegate calls, the
// scroll lock notification, commands, orientation twin, close.
#include "SliderFixture.h"

#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace slidertest;

namespace {

const std::vector<std::string> kNames = {"PageChangeRefreshTag", "PageBeginDragging", "SliderPageSubPageChange"};

} // namespace

TEST(SliderStart, LaunchPageThenFirstPagesAfterTheStartDelay) {
    SliderHarness h;
    NotificationLog log(kNames);
    h.openToLaunch();
    // The launch page shows in the first column; the panel hides, the pages
    // do not take touches yet.
    EXPECT_EQ(h.turner->page1Controller->currentPageEntity->entityid, "launch");
    EXPECT_TRUE(h.panel->view()->isHidden());
    EXPECT_FALSE(h.turner->scrollView->userInteractionEnabled());
    EXPECT_TRUE(log.posts.empty());

    h.run(h.book->startDelay + 0.01);
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_EQ(h.idAtX(0), "a0");
    EXPECT_EQ(h.idAtX(kW), "a1");
    EXPECT_FALSE(h.panel->view()->isHidden());
    EXPECT_TRUE(h.turner->scrollView->userInteractionEnabled());
    // The first page's id is posted twice (loading, then the start) and is
    // the first history entry.
    EXPECT_EQ(log.texts("PageChangeRefreshTag"), (std::vector<std::string>{"a0", "a0"}));
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    ASSERT_EQ(h.panel->refreshes.size(), 1u);
    EXPECT_EQ(h.panel->refreshes[0].index, 0);
    EXPECT_EQ(h.panel->refreshes[0].count, 6);
    // The behaviour controller runs the shown page.
    EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current()->page1Controller);
    EXPECT_TRUE(h.current()->page1Controller->isBeginView);
    EXPECT_FALSE(h.turner->navView->isHidden());
}

TEST(SliderStart, EmptySectionNeverStarts) {
    SliderHarness h(oneSectionBook({}));
    h.openToLaunch();
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 0u);
    h.run(1.0);
    EXPECT_TRUE(h.turner->goBackArray().empty());
    EXPECT_TRUE(h.loadedPages().empty());
}
