// The hand-offs of the turner base: print (at most one request a second),
// share, web addresses, folding the panel and the navigation view away, and
// the page rectangle.
#include "FlipBaseFixture.h"

#include "flip/KXFlipBaseViewController.h"
#include "page/Component.h"
#include "page/KXContainer.h"
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PrintService.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fliptest {
namespace {

using Strings = std::vector<std::string>;

// An image object as the print asks for it: a picture in an image view.
class PictureComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Protected, so that objects come from base::make and are held by a strong pointer from the
    // start.
    PictureComponent() = default;

public:
    base::Strong<ui::ImageView> imv;
    bool isPrintable() const override { return true; }
    base::Strong<ui::View> innerImageView() const override { return imv; }
};

// Without a picture the object still calls itself printable and still has an image view, but that
// view has no image. This is the case where print finds nothing to send.
base::Strong<KXContainer> pictureObject(bool withPicture) {
    auto component = base::make<PictureComponent>();
    component->imv = ui::ImageView::create(gfx::Rect{0, 0, 4, 4});
    if (withPicture)
        component->imv->setImage(gfx::Image::fromPixels(gfx::PixelSize{4, 4}, std::vector<std::uint32_t>(16, 0xff336699u)));
    // One view serves as both the component's view and the inner image view, so putting
    // uicomponent on a page also places the picture to be printed.
    component->setUicomponent(component->imv);
    auto container = base::make<KXContainer>();
    container->setComponent(component);
    return container;
}

base::Strong<KXFlipBaseController> openTurner() {
    auto turner = base::make<LandingTurner>();
    turner->openBook();
    return turner;
}

void advance(double seconds) { base::RunLoop::main().advance(seconds); }

// The requests come at 0, 0.5 and 1.0 s. The first is taken, the second falls within its second,
// and the third is taken again, which makes two jobs. Exactly 1.0 s already counts as the next
// second.
TEST(FlipBasePrint, TwoRequestsWithinASecondPrintOnceAndTheNextSecondIsTakenAgain) {
    auto turner = openTurner();
    auto object = pictureObject(true);
    auto& printer = ui::PrintService::shared();

    turner->print(object);
    advance(0.5);
    turner->print(object);
    EXPECT_EQ(printer.jobs().size(), 1u);
    advance(0.5);   // 1.0 s after the first
    turner->print(object);
    advance(0.1);
    ASSERT_EQ(printer.jobs().size(), 2u);
    for (const auto& job : printer.jobs()) {
        EXPECT_EQ(job.info.jobName, "bookLoomPrint");
        EXPECT_EQ(job.info.outputType, ui::PrintOutputType::General);
        EXPECT_EQ(job.info.duplex, ui::PrintDuplex::LongEdge);
        EXPECT_TRUE(job.showsPageRange);
        EXPECT_FALSE(job.path.empty());
    }
}

TEST(FlipBasePrint, CancellingTheTurnersDelayedCallsSparesThePrintThrottle) {
    // A turn cancels every delayed call aimed at the turner; the print must
    // still be taken again a second later.
    auto turner = openTurner();
    auto object = pictureObject(true);
    turner->print(object);
    // If the call that lifts the throttle were aimed at the turner, this would remove it and the
    // second print would be refused for good, leaving one job instead of two.
    base::RunLoop::main().cancel(turner.get());
    advance(1.5);
    turner->print(object);
    advance(0.1);
    EXPECT_EQ(ui::PrintService::shared().jobs().size(), 2u);
}

TEST(FlipBasePrint, TheThrottleGoesWithTheTurner) {
    auto turner = openTurner();
    turner->print(pictureObject(true));
    // Without a recovery still waiting at this point, the rest of the test would prove nothing
    // about its going away.
    ASSERT_TRUE(turner->printRecoveryPending());
    turner.reset();
    base::drainReleasePool();
    // Nothing is left waiting to run on the released turner.
    EXPECT_TRUE(base::RunLoop::main().runUntilIdle());
    // Well past the second at which the recovery was due, so a call left behind would have had its
    // time to run.
    advance(2);
    EXPECT_EQ(ui::PrintService::shared().jobs().size(), 1u);
}

TEST(FlipBasePrint, NothingToPrintPrintsNothing) {
    auto turner = openTurner();
    turner->print(pictureObject(false));
    turner->print(nullptr);
    // Two seconds rule out the throttle as the reason why the last request prints nothing.
    advance(2);
    turner->print(pictureObject(false));
    advance(0.1);
    EXPECT_TRUE(ui::PrintService::shared().jobs().empty());
}

TEST(FlipBasePrint, APadPrintsFromTheObjectAndAPhoneFullScreen) {
    struct Case {
        const char* profile;
        bool onPage;
        bool fromRect;
    };
    // The rectangle is used only on a tablet whose object sits in a parent view. A tablet object
    // without a parent and a phone object with one both give a job without a rectangle.
    for (const Case c : {Case{"tablet", true, true}, Case{"tablet", false, false}, Case{"phone", true, false}}) {
        SCOPED_TRACE(std::string(c.profile) + (c.onPage ? " on a page" : " off the page"));
        // The print service is shared, so each round starts from a reset to find exactly one job.
        // The reset comes before the profile is chosen, so that it cannot undo the choice.
        base::resetForTests();
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        auto turner = openTurner();
        auto object = pictureObject(true);
        auto page = ui::View::create(gfx::Rect{0, 0, 100, 100});
        if (c.onPage) page->addSubview(object->component->uicomponent);
        turner->print(object);
        ASSERT_EQ(ui::PrintService::shared().jobs().size(), 1u);
        EXPECT_EQ(ui::PrintService::shared().jobs()[0].fromRect, c.fromRect);
    }
}

TEST(FlipBasePrint, AFailedJobIsOnlyTraced) {
    Strings traces;
    // The sink writes to a local vector by reference, so it has to be taken off before the test
    // returns.
    base::setTraceSink([&traces](const base::TraceRecord& r) { traces.push_back(r.message); });
    auto turner = openTurner();
    ui::PrintService::shared().failNextJob("print.test", 7);
    turner->print(pictureObject(true));
    advance(0.1);
    base::setTraceSink({});
    EXPECT_EQ(traces, (Strings{"FAILED! due to error in domain print.test with error code 7"}));
}

struct ShareCase {
    const char* what;
    std::vector<std::string> snapshots;
    int index;
    // An empty path does not mean that no request is sent: the share still goes out, with an empty
    // path.
    std::string path;   // relative to the folder; "" for no path
};

TEST(FlipBaseShare, TheRequestCarriesTheCurrentPagesOwnThumbnail) {
    // The index counts pages, not thumbnails. In {"a.jpg", "", "c.jpg"} index 2 must give c.jpg; a
    // list that dropped the blank entry would have c.jpg at 1 and nothing at 2. Indexes outside
    // the list, here -1 and 4, and thumbnails that leave the folder give an empty path.
    const ShareCase cases[] = {
        {"third page, all with thumbnails", {"a.jpg", "b.jpg", "c.jpg"}, 2, "c.jpg"},
        {"page after one without a thumbnail", {"a.jpg", "", "c.jpg"}, 2, "c.jpg"},
        {"page without a thumbnail", {"a.jpg", "", "c.jpg"}, 1, ""},
        {"section switch under way", {"a.jpg"}, -1, ""},
        {"index past the list", {"a.jpg"}, 4, ""},
        {"thumbnail in a sub-folder", {"snaps/a.jpg"}, 0, "snaps/a.jpg"},
        {"thumbnail leaving the folder", {"../../x.jpg"}, 0, ""},
        {"absolute thumbnail", {"/etc/x.jpg"}, 0, ""},
    };
    TempDir dir;
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto turner = base::make<LandingTurner>();
        turner->setRootPath(dir.path());
        turner->sectionSnapshots = c.snapshots;
        // Snapshots and index are set directly, without openBook, so that values such as -1 can be
        // tried.
        turner->currentPageIndex = c.index;
        std::vector<base::Value> requests;
        auto token = base::NotificationCenter::defaultCenter().addObserver(
            {}, "ShareToWeibo", {}, [&requests](const base::Notification& n) { requests.push_back(n.object); });
        turner->showShareView("Look at this", 3);
        // The observer writes to this round's vector, so it is removed before the vector goes and
        // before the next round posts again.
        token.remove();
        ASSERT_EQ(requests.size(), 1u);
        const base::Value& r = requests[0];
        // The "?" keeps a missing or non-text path apart from an empty one, so the request must
        // carry the key even when there is no thumbnail.
        EXPECT_EQ(r.get("path").asString().value_or("?"), c.path.empty() ? "" : dir.path() + "/" + c.path);
        EXPECT_EQ(r.get("content").asString().value_or("?"), "Look at this");
        // The kind is checked apart from the value, so a 3 sent as text or as a floating number
        // would not pass.
        EXPECT_EQ(r.get("type").kind(), base::Value::Kind::Int);
        EXPECT_EQ(r.get("type").asInt(), 3);
    }
}

// Refused and accepted texts are mixed, and the whole list of opened addresses is compared, so a
// refusal must neither stop later addresses nor change their order.
TEST(FlipBaseWeb, OnlyWebAndMailAddressesAreOpened) {
    auto turner = openTurner();
    for (const char* text : {"http://example.org/a", "file:///etc/passwd", "https://example.org", "",
                             "javascript:alert(1)", "mailto:reader@example.org", "not an address"})
        turner->popWebview(text);
    EXPECT_EQ(ui::UrlOpener::shared().opened(),
              (Strings{"http://example.org/a", "https://example.org", "mailto:reader@example.org"}));
}

class CountingPanel : public KXBaseControlPanelViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CountingPanel() = default;

public:
    int popDowns = 0;
    // Only counts and does not call the base, so the test sees the turner's calls without the
    // panel's own folding.
    void popDown() override { ++popDowns; }
};

TEST(FlipBaseLinks, PanelAndNavigationViewAreFoldedAwayWhenThereAreAny) {
    auto turner = openTurner();
    // Without a panel or a navigation view the calls do nothing.
    turner->popDownControlPanel();
    turner->popDownNav();

    auto panel = base::make<CountingPanel>();
    auto nav = base::make<CountingNavView>();
    turner->setControlPanelViewController(panel);
    turner->setNavView(nav);
    turner->popDownControlPanel();
    turner->popDownNav();
    // The navigation view is folded twice and the panel once, so the counts of 2 and 1 show that
    // neither call reaches the other's view.
    turner->popDownNav();
    EXPECT_EQ(panel->popDowns, 1);
    EXPECT_EQ(nav->popdowns, 2);
    EXPECT_EQ(turner->getNavView(), nav);
}

TEST(FlipBaseLinks, ThePageRectIsTheFrameOfTheViewControllersView) {
    auto vc = base::make<KXFlipBaseViewController>();
    auto turner = base::make<LandingTurner>();
    turner->setViewController(vc);
    // The frame is set after the view controller is linked, so the rectangle has to be read when
    // asked for, not kept from the time of linking.
    vc->view()->setFrame(gfx::Rect{10, 20, 300, 400});
    EXPECT_EQ(turner->getPageRect(), (gfx::Rect{10, 20, 300, 400}));
    // A turner without a view controller answers with an empty rectangle.
    auto orphan = base::make<LandingTurner>();
    EXPECT_EQ(orphan->getPageRect(), gfx::Rect{});
}

TEST(FlipBaseLinks, TheNavigationViewLeavesItsParentWithTheTurner) {
    auto parent = ui::View::create(gfx::Rect{0, 0, 100, 100});
    auto nav = base::make<CountingNavView>();
    parent->addSubview(nav);
    auto turner = openTurner();
    turner->setNavView(nav);
    // The parent and the test both still hold the navigation view, so it can lose its superview
    // only if the departing turner takes it off.
    turner.reset();
    EXPECT_EQ(nav->superview(), nullptr);
}

} // namespace
} // namespace fliptest
