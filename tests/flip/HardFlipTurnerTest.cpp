// The hard-flip turner: the start through the launch page, a turn played
// by the flipper above the page view (page 3 pictured, the new page loaded
// underneath, then page 4 forward or page 2 backward), the busy turn that
// refuses another animated one, the unanimated go-to that is never refused,
// the direction of a go-to across sections, going back, turning the device
// and closing; with the event log of each turn.
#include "SliderFixture.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/FolioPageFlipper.h"
#include "flip/KXCoverBaseController.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXFolioFlip.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXNavView.h"
#include "tests/support/PageObjectFixture.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Layer.h"
#include "platform/media/FakeAudio.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hard_flip_turner_test {

namespace {

using slidertest::BookSpec;
using slidertest::kH;
using slidertest::kW;
using slidertest::pageSpec;

// A panel that also counts how often turning disabled and enabled it.
class CountingPanel : public slidertest::RecordingPanel {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CountingPanel() = default;

public:
    int disables = 0;
    int enables = 0;
    void disable() override { ++disables; }
    void enable() override { ++enables; }
};

// A book opened in the turner the style choice makes for "HARD_FLIP", in a
// window, on the virtual clock.
struct HardHarness : slidertest::TurnerInWindow {
    explicit HardHarness(const BookSpec& spec = slidertest::twoSectionBook())
        : TurnerInWindow(spec, "HARD_FLIP"), turner(std::dynamic_pointer_cast<KXFolioFlip>(madeTurner)) {
        EXPECT_TRUE(turner);
        panel = base::make<CountingPanel>();
        if (turner) turner->setControlPanelViewController(panel);
    }

    // Lets a flip run to its end.
    void settle() { run(FolioPageFlipper::kFlipDuration + 0.05); }
    std::string shownId() const {
        auto page = turner->pageController()->currentPageEntity;
        return page ? page->entityid : std::string();
    }
    bool begun() const { return turner->pageController()->isBeginView; }
    bool flipperShown() const {
        auto flipper = turner->pageFlipper;
        return flipper->superview() == flipViewController->view().get() && !flipper->isHidden();
    }

    base::Strong<KXFolioFlip> turner;
    base::Strong<CountingPanel> panel;
};

TEST(HardFlipTurner, TheLaunchPageShowsForTheStartDelayThenTheFirstPage) {
    HardHarness h;
    // The flipper asked for its first picture when the turner was made.
    EXPECT_EQ(h.turner->pageFlipper->currentPage, 1);
    EXPECT_EQ(h.turner->numberOfPagesForPageFlipper(h.turner->pageFlipper.get()), 5);
    h.openToLaunch();
    EXPECT_EQ(h.shownId(), "launch");
    EXPECT_TRUE(h.panel->view()->isHidden());
    EXPECT_FALSE(h.turner->pageController()->pageViewController->view()->userInteractionEnabled());
    h.run(h.book->startDelay / 2);
    EXPECT_EQ(h.shownId(), "launch");
    h.run(h.book->startDelay / 2 + 0.01);
    EXPECT_EQ(h.shownId(), "a0");
    EXPECT_TRUE(h.begun());
    EXPECT_FALSE(h.panel->view()->isHidden());
    EXPECT_TRUE(h.turner->pageController()->pageViewController->view()->userInteractionEnabled());
    ASSERT_FALSE(h.panel->refreshes.empty());
    EXPECT_EQ(h.panel->refreshes.back().index, 0);
    EXPECT_EQ(h.panel->refreshes.back().count, 6);
    ASSERT_TRUE(h.turner->navView);
    EXPECT_FALSE(h.turner->navView->isHidden());
    EXPECT_EQ(h.turner->navView->allPageIdArr.size(), 6u);
    EXPECT_EQ(h.turner->navView->allSectionPageId.size(), 2u);
    EXPECT_FALSE(h.flipperShown());
    EXPECT_EQ(h.turner->getPageRect(), (gfx::Rect{0, 0, kW, kH}));
    // The cover layer lies inside the page view, above the page's objects.
    auto coverView = h.turner->coverController->viewController()->view();
    EXPECT_EQ(coverView->superview(), h.turner->pageController()->pageViewController->view().get());
}

TEST(HardFlipTurner, TheBooksNavigationTypeChoosesTheNavigationView) {
    struct Case {
        std::string navType;
        std::string bookType;
        bool flow;
        bool vertical;
    };
    const Case cases[] = {
        {"threed_navigation_view", "interact_book_hor", true, false},
        {"threed_navigation_view", "interact_book_ver", true, true},
        {"indesign_slider_view", "interact_book_hor", false, false},
        {"", "interact_book_ver", false, true},
        {"threed_navigation_view ", "interact_book_hor", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.navType + "\" " + c.bookType);
        auto spec = slidertest::oneSectionBook({"p0", "p1"});
        spec.navType = c.navType;
        spec.bookType = c.bookType;
        HardHarness h(spec);
        h.openToLaunch();
        auto nav = h.turner->getNavView();
        ASSERT_NO_FATAL_FAILURE(slidertest::expectNavViewMadeFor(
            nav, std::static_pointer_cast<KXPageTurner>(h.turner), h.folder, c.flow, c.vertical));
        // Above the page view, in the page area.
        const auto& views = h.flipViewController->view()->subviews();
        ASSERT_EQ(views.size(), 2u);
        EXPECT_EQ(views[0], h.turner->pageController()->pageViewController->view());
        EXPECT_EQ(views[1], nav);
        h.run(h.book->startDelay + 0.01);
        EXPECT_FALSE(nav->isHidden());
        h.turner->onNav();
        h.run(1);
        EXPECT_TRUE(nav->isPoped);
        h.turner->onNav();
        h.run(1);
        EXPECT_FALSE(nav->isPoped);
    }
}

TEST(HardFlipTurner, AnEmptySectionNeverStarts) {
    BookSpec spec = slidertest::oneSectionBook({});
    HardHarness h(spec);
    h.openToLaunch();
    h.run(3);
    EXPECT_EQ(h.shownId(), "");
    EXPECT_TRUE(h.panel->refreshes.empty());
}

TEST(HardFlipTurner, ATurnFlipsOverTheNewPageLoadedUnderneathAndBeginsItAtTheEnd) {
    HardHarness h;
    h.open();
    h.turner->nextPage();
    // During the flip: the flipper on top of everything, the panel off, the
    // new page loaded but not begun, further animated turns refused.
    EXPECT_TRUE(h.flipperShown());
    EXPECT_EQ(h.flipViewController->view()->subviews().back(), h.turner->pageFlipper);
    EXPECT_EQ(h.turner->pageFlipper->layer()->zPosition(), 500000.0f);
    EXPECT_EQ(h.turner->pageFlipper->currentPage, 4);
    EXPECT_TRUE(h.turner->pageFlipper->animating());
    EXPECT_EQ(h.panel->disables, 1);
    EXPECT_EQ(h.panel->enables, 0);
    EXPECT_TRUE(h.turner->isBusy);
    EXPECT_EQ(h.turner->currentPageIndex, 1);
    EXPECT_EQ(h.shownId(), "a1");
    EXPECT_FALSE(h.begun());
    EXPECT_FALSE(h.turner->gotoPage(2, true));
    h.turner->nextPage();
    EXPECT_EQ(h.turner->currentPageIndex, 1);

    h.settle();
    EXPECT_FALSE(h.flipperShown());
    EXPECT_EQ(h.turner->pageFlipper->superview(), nullptr);
    EXPECT_EQ(h.panel->enables, 1);
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.shownId(), "a1");
    EXPECT_TRUE(h.begun());
    EXPECT_EQ(h.panel->refreshes.back().index, 1);

    // The next turn is taken again.
    EXPECT_TRUE(h.turner->gotoPage(2, true));
    h.settle();
    EXPECT_EQ(h.shownId(), "a2");
}

TEST(HardFlipTurner, APageShownAWhileIsPicturedAheadOfTheNextFlip) {
    // With the renderer behind the views: a page shown a while, no turn
    // under way, is pictured ahead (its picture; the flipper's view of it
    // pictures as that picture, drawn once); a flip then takes it for the
    // page it leaves and draws only the page it comes to, which here shows
    // what the page left showed. A page changed since is drawn again, and
    // the flap shows it as it is. The page after it is pictured ahead too
    // (asked, but not drawn: it shows what the page shown shows).
    struct Case {
        const char* name;
        bool changed;
        std::size_t drawnByTheFlip;
    };
    for (const Case& c : {Case{"unchanged", false, 0}, Case{"changed meanwhile", true, 2}}) {
        SCOPED_TRACE(c.name);
        auto renderer = std::make_shared<render::Renderer>();
        auto asked = std::make_shared<int>(0);
        ui::View::setRenderHook([renderer, asked](const layer::Layer& layer, float scale) {
            ++*asked;
            return renderer->renderLayer(layer, scale);
        });
        HardHarness h;
        h.open();
        const int askedBefore = *asked;
        const std::size_t drawnBefore = renderer->layerPicturesDrawn();
        h.run(KXFolioFlip::kPagePictureDelay + 0.1);
        EXPECT_EQ(*asked - askedBefore, 3);
        EXPECT_EQ(renderer->layerPicturesDrawn() - drawnBefore, 1u);

        auto page = h.turner->pageController()->pageViewController->view();
        ASSERT_TRUE(page);
        if (c.changed) page->setBackgroundColor(gfx::Color::blue());
        const std::size_t drawn = renderer->layerPicturesDrawn();
        h.turner->nextPage();
        EXPECT_EQ(renderer->layerPicturesDrawn() - drawn, c.drawnByTheFlip);
        // The flap's front, going forward, is the page left.
        auto flap = h.turner->pageFlipper->flipAnimationLayer;
        ASSERT_TRUE(flap);
        ASSERT_EQ(flap->sublayers().size(), 2u);
        const gfx::ImagePtr left = flap->sublayers()[1]->contents();
        ASSERT_TRUE(left);
        const gfx::ImagePtr expected = render::Renderer().renderLayer(*page->layer(), 1);
        ASSERT_TRUE(expected);
        EXPECT_EQ(left->pixelAt(kW * 3 / 4, kH / 2), expected->pixelAt(kW * 3 / 4, kH / 2));
        h.settle();
    }
    ui::View::setRenderHook({});
}

// A book of three pages, each showing a picture of its own colour; the last
// also plays a sound as it begins.
BookSpec colouredPagesBook() {
    auto spec = slidertest::oneSectionBook({"p0", "p1", "p2"});
    for (auto& page : spec.pages) {
        if (page.id == "launch") continue;
        page.objects = {"<Container><ID>" + page.id + "-art</ID><X>100</X><Y>80</Y><Width>300</Width>"
                        "<Height>200</Height><Rotation>0</Rotation><Component><ClassName>"
                        "com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName><Data><LocalSourceID>" +
                        page.id + ".png</LocalSourceID></Data></Component></Container>"};
    }
    spec.pages[2].objects.push_back(
        "<Container><ID>p2-tune</ID><X>500</X><Y>500</Y><Width>200</Width><Height>40</Height><Rotation>0</Rotation>"
        "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining><Component><ClassName>"
        "com.kx.flex.components.objects.kxAudio::KXMp3Component</ClassName><Data><LocalSourceID>tune.wav"
        "</LocalSourceID><Delay>0</Delay><AutoLoop>false</AutoLoop><VideoControlBarIsShow>true"
        "</VideoControlBarIsShow><IsOnlineSource>false</IsOnlineSource></Data></Component></Container>");
    return spec;
}

TEST(HardFlipTurner, ThePagesNextToTheOneShownArePicturedAheadAndAFlipToOneDrawsNoPage) {
    // A page shown a while: the pages before and after it are built off
    // the screen and pictured, never begun (no line in the log, no sound,
    // the accelerometer still the page shown's). A flip to either then
    // takes the pictures for both pages and draws neither; the new page's
    // picture is what drawing that page gives once it is loaded.
    auto renderer = std::make_shared<render::Renderer>();
    ui::View::setRenderHook([renderer](const layer::Layer& layer, float scale) {
        return renderer->renderLayer(layer, scale);
    });
    std::vector<std::string> lines;
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line.substr(line.find(' ') + 1)); });
    media::FakeAudio::install();
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "to the next page" : "to the previous page");
        HardHarness h(colouredPagesBook());
        const std::uint32_t colours[] = {0xffcc3333u, 0xff33cc33u, 0xff3333ccu};
        for (int i = 0; i < 3; ++i)
            testsupport::writePicture(h.folder + "/p" + std::to_string(i) + ".png", 300, 200, colours[i]);
        std::ofstream(h.folder + "/tune.wav") << "stand-in";
        const std::string tune = h.folder + "/tune.wav";
        media::FakeAudio::setDuration(tune, 5);
        // The sound's plays, whatever address the page gave it.
        auto plays = [] {
            return std::count_if(media::FakeAudio::calls().begin(), media::FakeAudio::calls().end(),
                                 [](const media::FakeAudio::Call& call) {
                                     return call.op == "play" && call.url.find("tune.wav") != std::string::npos;
                                 });
        };
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(1, false));
        ASSERT_EQ(h.shownId(), "p1");
        lines.clear();
        media::FakeAudio::clearCalls();
        auto tilt = ui::Accelerometer::shared().delegate();
        ASSERT_TRUE(tilt);
        const std::size_t drawnBefore = renderer->layerPicturesDrawn();
        h.run(KXFolioFlip::kPagePictureDelay + 0.1);
        // The page shown (and the flipper's view of it), then both pages
        // around it.
        EXPECT_EQ(renderer->layerPicturesDrawn() - drawnBefore, 3u);
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_EQ(plays(), 0);
        EXPECT_EQ(ui::Accelerometer::shared().delegate(), tilt);
        EXPECT_EQ(h.shownId(), "p1");

        const std::size_t drawn = renderer->layerPicturesDrawn();
        if (forward) h.turner->nextPage();
        else h.turner->prePage();
        EXPECT_EQ(renderer->layerPicturesDrawn() - drawn, 0u);
        ASSERT_EQ(h.shownId(), forward ? "p2" : "p0");
        // The still half the flap uncovers shows the new page.
        auto halves = h.turner->pageFlipper->backgroundAnimationLayer;
        ASSERT_TRUE(halves);
        ASSERT_EQ(halves->sublayers().size(), 2u);
        const gfx::ImagePtr taken = halves->sublayers()[forward ? 1 : 0]->contents();
        auto page = h.turner->pageController()->pageViewController->view();
        const gfx::ImagePtr expected = render::Renderer().renderLayer(*page->layer(), 1);
        ASSERT_TRUE(taken && expected);
        ASSERT_EQ(taken->pixelSize(), expected->pixelSize());
        int differing = 0;
        for (int y = 0; y < expected->pixelSize().height; ++y)
            for (int x = 0; x < expected->pixelSize().width; ++x)
                differing += taken->pixelAt(x, y) != expected->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(taken->pixelAt(250, 180), expected->pixelAt(250, 180));
        // Only the page shown at the flip's end begins.
        EXPECT_EQ(plays(), 0);
        h.settle();
        EXPECT_EQ(plays(), forward ? 1 : 0);
    }
    media::FakeAudio::uninstall();
    base::setEventLogSink({});
    ui::View::setRenderHook({});
}

TEST(HardFlipTurner, APageOfFixedBackgroundIsNotBuiltAheadUnderThePageShown) {
    // A page of fixed background puts its picture into the book screen's
    // shared background view as it loads. The page shown has one (red); its
    // neighbour has another (blue), itself or through its cover. Building
    // the neighbour ahead would put blue under the page shown.
    struct Case {
        const char* name;
        bool throughCover;
    };
    for (const Case& c : {Case{"the neighbour's own", false}, Case{"the neighbour's cover's", true}}) {
        SCOPED_TRACE(c.name);
        auto spec = slidertest::oneSectionBook({"p0", "p1"});
        for (auto& page : spec.pages) {
            if (page.id == "p0") page.fixedBackground = "red.png";
            if (page.id == "p1" && !c.throughCover) page.fixedBackground = "blue.png";
            if (page.id == "p1" && c.throughCover) page.cover = "c1";
        }
        if (c.throughCover) {
            auto cover = pageSpec("c1");
            cover.fixedBackground = "blue.png";
            spec.pages.push_back(cover);
        }
        HardHarness h(spec);
        testsupport::writePicture(h.folder + "/red.png", 64, 48, 0xffcc3333u);
        testsupport::writePicture(h.folder + "/blue.png", 64, 48, 0xff3333ccu);
        auto shared = ui::ImageView::create();
        h.turner->setPublicCoverBackGroundImageView(shared);
        h.open();
        ASSERT_EQ(h.shownId(), "p0");
        ASSERT_TRUE(shared->image());
        EXPECT_EQ(shared->image()->pixelAt(10, 10), 0xffcc3333u);

        // Long enough for the pictures of the pages around the one shown.
        h.run(KXFolioFlip::kPagePictureDelay + 0.5);
        ASSERT_TRUE(shared->image());
        EXPECT_EQ(shared->image()->pixelAt(10, 10), 0xffcc3333u);
        EXPECT_EQ(h.shownId(), "p0");
    }
}

TEST(HardFlipTurner, APageKeyPressedDuringAFlipTurnsOncePageMoreAfterIt) {
    using Key = KXPageTurner::PageKey;
    struct Case {
        const char* name;
        std::vector<Key> duringFlip;
        bool closeDuringFlip;
        std::string landsOn;
    };
    for (const Case& c : {Case{"one key", {Key::Next}, false, "a3"},
                          Case{"three keys: one waits", {Key::Next, Key::Next, Key::Next}, false, "a3"},
                          Case{"the last key pressed counts", {Key::Next, Key::Previous}, false, "a1"},
                          Case{"the book closes meanwhile", {Key::Next}, true, "a2"}}) {
        SCOPED_TRACE(c.name);
        HardHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(1, false));
        h.turner->pressPageKey(Key::Next);
        ASSERT_TRUE(h.turner->isTurning());
        for (Key key : c.duringFlip) {
            h.run(0.1);
            h.turner->pressPageKey(key);
        }
        ASSERT_TRUE(h.turner->waitingPageKey());
        if (c.closeDuringFlip) h.turner->close();
        h.settle();
        h.settle();
        h.settle();
        EXPECT_EQ(h.turner->currentPageid, c.landsOn);
        EXPECT_FALSE(h.turner->waitingPageKey());
        // A flip cut short by the close never ends.
        if (!c.closeDuringFlip) {
            EXPECT_FALSE(h.turner->isTurning());
        }
    }
}

TEST(HardFlipTurner, ACoverSharedByBothPagesStaysStillAboveTheFlipAndIsDrawnOnce) {
    // "p0" and "p1" lie under cover "c1", "p2" under "c2"; each cover shows
    // a ribbon of its own colour along the bottom.
    auto renderer = std::make_shared<render::Renderer>();
    ui::View::setRenderHook([renderer](const layer::Layer& layer, float scale) {
        return renderer->renderLayer(layer, scale);
    });
    struct Case {
        const char* name;
        int from;
        bool shared;
    };
    const std::uint32_t ribbon[] = {0xff22aa22u, 0xffaa22aau};
    for (const Case& c : {Case{"under one cover", 0, true}, Case{"to another cover", 1, false}}) {
        SCOPED_TRACE(c.name);
        auto spec = slidertest::oneSectionBook({"p0", "p1", "p2"});
        for (auto& page : spec.pages) {
            if (page.id == "p0" || page.id == "p1") page.cover = "c1";
            if (page.id == "p2") page.cover = "c2";
        }
        for (const char* id : {"c1", "c2"}) {
            auto cover = pageSpec(id);
            cover.objects = {std::string("<Container><ID>") + id + "-ribbon</ID><X>0</X><Y>700</Y><Width>300</Width>"
                             "<Height>60</Height><Rotation>0</Rotation><Component><ClassName>"
                             "com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName><Data>"
                             "<LocalSourceID>" + id + ".png</LocalSourceID></Data></Component></Container>"};
            spec.pages.push_back(cover);
        }
        HardHarness h(spec);
        testsupport::writePicture(h.folder + "/c1.png", 300, 60, ribbon[0]);
        testsupport::writePicture(h.folder + "/c2.png", 300, 60, ribbon[1]);
        h.open();
        if (c.from != 0) {
            ASSERT_TRUE(h.turner->gotoPage(c.from, false));
        }
        auto cover = h.turner->coverController->viewController()->view();
        auto page = h.turner->pageController()->pageViewController->view();
        ASSERT_EQ(cover->superview(), page.get());

        h.turner->nextPage();
        h.run(FolioPageFlipper::kFlipDuration / 2);
        // Every picture the flipper shows: the still halves and the flap.
        std::vector<gfx::ImagePtr> pictures;
        for (const auto& parent : {h.turner->pageFlipper->backgroundAnimationLayer,
                                   h.turner->pageFlipper->flipAnimationLayer}) {
            ASSERT_TRUE(parent);
            for (const auto& half : parent->sublayers())
                if (half->contents()) pictures.push_back(half->contents());
        }
        ASSERT_FALSE(pictures.empty());
        auto ribbons = [&](std::uint32_t colour) {
            int n = 0;
            for (const auto& picture : pictures) n += picture->pixelAt(150, 730) == colour;
            return n;
        };
        if (c.shared) {
            // The cover lies above the turn, still, and no picture holds it.
            EXPECT_EQ(ribbons(ribbon[0]), 0);
            EXPECT_EQ(cover->superview(), h.flipViewController->view().get());
            EXPECT_FALSE(cover->isHidden());
            EXPECT_GT(cover->layer()->zPosition(), h.turner->pageFlipper->layer()->zPosition());
        } else {
            // Each cover turns with its page, in its page's picture.
            EXPECT_GT(ribbons(ribbon[0]), 0);
            EXPECT_GT(ribbons(ribbon[1]), 0);
            EXPECT_EQ(cover->superview(), page.get());
        }
        h.settle();
        // Back on the page, where it was, for the next turn.
        EXPECT_EQ(cover->superview(), page.get());
        EXPECT_FALSE(cover->isHidden());
        EXPECT_EQ(cover->frame().origin, gfx::Point(0, 0));
        EXPECT_EQ(cover->layer()->zPosition(), 0);
        EXPECT_EQ(page->subviews().back(), cover);
    }
    ui::View::setRenderHook({});
}

TEST(HardFlipTurner, DuringAFlipAGoToByIdOrBackAnswersNoAndChangesNothing) {
    HardHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(2, true));
    h.settle();
    ASSERT_TRUE(h.turner->gotoPage(3, true));
    ASSERT_TRUE(h.turner->isBusy);
    // A page of the section, a page of another section, and back.
    EXPECT_FALSE(h.turner->gotoPageWithPageID("a5", true));
    EXPECT_FALSE(h.turner->gotoPageWithPageID("b1", true));
    EXPECT_FALSE(h.turner->returnToLastPage(true));
    EXPECT_EQ(h.turner->currentPageIndex, 3);
    EXPECT_EQ(h.turner->currentSectionIndex, 0);
    EXPECT_EQ(h.panel->disables, 2);
    h.settle();
    EXPECT_EQ(h.shownId(), "a3");
    // Once the flip has ended, the same requests are taken.
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    h.settle();
    EXPECT_EQ(h.shownId(), "a2");
    EXPECT_TRUE(h.turner->gotoPageWithPageID("b1", true));
    h.settle();
    EXPECT_EQ(h.shownId(), "b1");
    EXPECT_EQ(h.turner->currentSectionIndex, 1);
}

TEST(HardFlipTurner, TheDirectionFollowsThePageNumberOrTheSection) {
    struct Case {
        const char* name;
        int startIndex;                       // in section 0, reached without a turn
        std::function<bool(KXFolioFlip&)> turn;
        int flipperPage;                      // 4 forward, 2 backward
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"next", 2, [](KXFolioFlip& t) { return t.gotoPage(3, true); }, 4, "a3"},
        {"previous", 2, [](KXFolioFlip& t) { return t.gotoPage(1, true); }, 2, "a1"},
        {"the page shown", 2, [](KXFolioFlip& t) { return t.gotoPage(2, true); }, 2, "a2"},
        {"later section, lower index", 3, [](KXFolioFlip& t) { return t.gotoPageWithPageID("b1", true); }, 4,
         "b1"},
        {"earlier section, higher index", 3,
         [](KXFolioFlip& t) {
             // To section 1 first without a turn, then back to a later index.
             t.gotoPageWithPageID("b0", false);
             return t.gotoPageWithPageID("a5", true);
         },
         2, "a5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HardHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPage(c.startIndex, false));
        ASSERT_EQ(h.shownId(), "a" + std::to_string(c.startIndex));
        EXPECT_TRUE(c.turn(*h.turner));
        EXPECT_EQ(h.turner->pageFlipper->currentPage, c.flipperPage);
        EXPECT_EQ(h.shownId(), c.shown);
        EXPECT_FALSE(h.begun());
        EXPECT_FALSE(h.turner->confireGotoPage);
        h.settle();
        EXPECT_TRUE(h.begun());
        EXPECT_EQ(h.shownId(), c.shown);
    }
}

// The turner's home page, when one is assigned (nothing of the book screen
// does), always flips back, as going home does, even when it lies ahead;
// other pages ahead, and every page while none is assigned, flip forward.
TEST(HardFlipTurner, AGoToTheAssignedHomePageFlipsBackEvenWhenItLiesAhead) {
    struct Case {
        const char* name;
        std::string home;     // the turner's home page id
        std::string target;   // from a0
        int flipperPage;      // 4 forward, 2 backward
    };
    const Case cases[] = {
        {"the home page ahead", "a2", "a2", 2},
        {"another page ahead", "a2", "a3", 4},
        {"no home page assigned", "", "a2", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardHarness h;
        h.open();
        ASSERT_EQ(h.shownId(), "a0");
        h.turner->setHomePageid(c.home);
        EXPECT_TRUE(h.turner->gotoPageWithPageID(c.target, true));
        EXPECT_EQ(h.turner->pageFlipper->currentPage, c.flipperPage);
        h.settle();
        EXPECT_EQ(h.shownId(), c.target);
    }
}

TEST(HardFlipTurner, TheSectionEndsAndIndexesOutsideTheSectionTurnNothing) {
    HardHarness h;
    h.open();
    h.turner->prePage();
    EXPECT_FALSE(h.flipperShown());
    EXPECT_EQ(h.turner->currentPageIndex, 0);
    EXPECT_FALSE(h.turner->gotoPage(9, true));
    EXPECT_FALSE(h.turner->gotoPage(-1, false));
    EXPECT_FALSE(h.turner->confireGotoPageAnimate(6, true));
    EXPECT_EQ(h.turner->currentPageIndex, 0);
    EXPECT_EQ(h.shownId(), "a0");
    ASSERT_TRUE(h.turner->gotoPage(5, false));
    h.turner->nextPage();
    EXPECT_FALSE(h.flipperShown());
    EXPECT_EQ(h.turner->currentPageIndex, 5);
    EXPECT_EQ(h.shownId(), "a5");
}

TEST(HardFlipTurner, AnUnanimatedGoToIsNeverRefusedAndShowsThePageAtOnce) {
    HardHarness h;
    h.open();
    h.turner->nextPage();
    ASSERT_TRUE(h.turner->isBusy);
    EXPECT_TRUE(h.turner->gotoPage(4, false));
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.turner->currentPageIndex, 4);
    EXPECT_EQ(h.shownId(), "a4");
    EXPECT_TRUE(h.begun());
    h.settle();
    EXPECT_EQ(h.shownId(), "a4");
    EXPECT_FALSE(h.turner->isBusy);
}

TEST(HardFlipTurner, AnUnanimatedGoToFromAPageWithAnEffectRunsItsTransition) {
    BookSpec spec = slidertest::oneSectionBook({"a0", "a1", "a2"});
    for (auto& page : spec.pages)
        if (page.id == "a0") page.effect = "transitionPush";
    HardHarness h(spec);
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(2, false));
    // The transition is added to the page view; nothing flips.
    auto pageLayer = h.turner->pageController()->pageViewController->view()->layer();
    EXPECT_TRUE(pageLayer->animationForKey(KXFlipBaseController::kPageChangeAnimationKey));
    EXPECT_FALSE(h.flipperShown());
    EXPECT_FALSE(h.turner->isBusy);
    // Its start loads the new page and marks the turner busy; its end
    // begins the page.
    h.run(0.05);
    EXPECT_TRUE(h.turner->isBusy);
    EXPECT_EQ(h.shownId(), "a2");
    EXPECT_EQ(h.panel->disables, 1);
    EXPECT_FALSE(h.turner->gotoPage(1, true));
    h.run(0.4);
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_TRUE(h.begun());
    EXPECT_EQ(h.panel->enables, 1);
}

TEST(HardFlipTurner, GoingBackReturnsToThePageShownBefore) {
    HardHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(3, true));
    h.settle();
    EXPECT_EQ(h.turner->pageController()->lastPageID, "a0");
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    EXPECT_EQ(h.turner->pageFlipper->currentPage, 2);
    h.settle();
    EXPECT_EQ(h.shownId(), "a0");
}

TEST(HardFlipTurner, AGoToThePageShownKeepsThePageBeforeForBack) {
    HardHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(3, true));
    h.settle();
    for (const bool animate : {true, false}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3", animate));
        h.settle();
        EXPECT_EQ(h.shownId(), "a3");
        EXPECT_EQ(h.turner->pageController()->lastPageID, "a0");
    }
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    h.settle();
    EXPECT_EQ(h.shownId(), "a0");
}

TEST(HardFlipTurner, TurningTheDeviceShowsTheTwinOrKeepsTheLayout) {
    struct Case {
        const char* name;
        std::string link;
        std::string shown;
        gfx::Size frame;
    };
    const Case cases[] = {
        {"portrait twin", "p0", "p0", gfx::Size{kH, kW}},
        {"twin missing from the pack", "nothere", "l0", gfx::Size{kW, kH}},
        {"no twin", "", "l0", gfx::Size{kW, kH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookSpec spec;
        spec.bookType = "interact_book_hor_ver";
        spec.sections = {{"l0", "l1"}, {"p0", "p1"}};
        auto l0 = pageSpec("l0");
        l0.link = c.link;
        auto p0 = pageSpec("p0");
        p0.vertical = true;
        p0.width = kH;
        p0.height = kW;
        p0.link = "l0";
        auto p1 = p0;
        p1.id = "p1";
        p1.link = "l1";
        auto l1 = pageSpec("l1");
        l1.link = "p1";
        spec.pages = {l0, l1, p0, p1, pageSpec("launch")};
        HardHarness h(spec);
        h.open();
        ASSERT_EQ(h.shownId(), "l0");
        h.turner->changeToOrientation(1);
        EXPECT_TRUE(h.turner->navView->isHidden());
        EXPECT_EQ(h.shownId(), c.shown);
        EXPECT_EQ(h.flipViewController->view()->frame().size, c.frame);
        EXPECT_FALSE(h.flipperShown());
    }
}

// Two sections of twins: landscape l0, l1 and their portrait twins p0, p1.
BookSpec twinBook() {
    BookSpec spec;
    spec.bookType = "interact_book_hor_ver";
    spec.sections = {{"l0", "l1"}, {"p0", "p1"}};
    for (int i = 0; i < 2; ++i) {
        auto l = pageSpec("l" + std::to_string(i));
        l.link = "p" + std::to_string(i);
        auto p = pageSpec("p" + std::to_string(i));
        p.vertical = true;
        p.width = kH;
        p.height = kW;
        p.link = l.id;
        spec.pages.push_back(l);
        spec.pages.push_back(p);
    }
    spec.pages.push_back(pageSpec("launch"));
    return spec;
}

TEST(HardFlipTurner, GoingBackAfterTurningTheDeviceGoesToTheTwinOfTheLastPage) {
    auto& app = ui::Application::shared();
    const int saved = app.statusBarOrientation();
    app.setStatusBarOrientation(3);
    {
        HardHarness h(twinBook());
        h.open();
        ASSERT_EQ(h.shownId(), "l0");
        ASSERT_TRUE(h.turner->gotoPage(1, true));
        h.settle();
        app.setStatusBarOrientation(1);
        h.turner->changeToOrientation(1);
        h.settle();
        ASSERT_EQ(h.shownId(), "p1");
        EXPECT_EQ(h.turner->currentSectionIndex, 1);
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        h.settle();
        EXPECT_EQ(h.shownId(), "p0");
    }
    app.setStatusBarOrientation(saved);
}

TEST(HardFlipTurner, HomeInAnUprightTwinBookGoesToTheHomePagesTwin) {
    struct Case {
        int statusBar;
        std::string homeLink;
        std::string expect;
    };
    const Case cases[] = {
        {1, "p2", "p2"},   // upright: the twin
        {2, "p2", "p2"},
        {1, "", "p0"},     // upright without a twin: nothing happens
        {3, "p2", "p1"},   // lying: the home page itself
    };
    auto& app = ui::Application::shared();
    const int saved = app.statusBarOrientation();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.statusBar) + " link \"" + c.homeLink + "\"");
        auto spec = slidertest::oneSectionBook({"p0", "p1", "p2"});
        spec.bookType = "interact_book_hor_ver";
        spec.home = "p1";
        spec.pages[1].link = c.homeLink;
        app.setStatusBarOrientation(c.statusBar);
        HardHarness h(spec);
        h.open();
        h.turner->homePage();
        h.settle();
        EXPECT_EQ(h.shownId(), c.expect);
    }
    app.setStatusBarOrientation(saved);
}

TEST(HardFlipTurner, ClosingBeforeTheStartRunsNothingAfterwards) {
    HardHarness h;
    h.openToLaunch();
    h.turner->close();
    const auto refreshes = h.panel->refreshes.size();
    h.run(h.book->startDelay + 1);
    EXPECT_EQ(h.panel->refreshes.size(), refreshes);
    // The launch page was cleaned and no first page came.
    EXPECT_EQ(h.shownId(), "launch");
    EXPECT_TRUE(h.turner->pageController()->objects.empty());
}

TEST(HardFlipTurner, ClosingDuringAFlipRunsNothingAfterwards) {
    // Closed before the flap moves, and with the flap half-way over.
    for (const double into : {0.0, 0.2}) {
        SCOPED_TRACE(into);
        HardHarness h;
        h.open();
        h.turner->nextPage();
        h.run(into);
        h.turner->close();
        const int enables = h.panel->enables;
        h.run(1);
        EXPECT_EQ(h.panel->enables, enables);
        EXPECT_FALSE(h.begun());
        EXPECT_TRUE(h.turner->pageController()->objects.empty());
        EXPECT_FALSE(h.turner->pageFlipper->flipUnderWay());
    }
}

TEST(HardFlipTurner, ANewFlipOverARunningOneEndsItAndLeavesOnlyItsOwnPictures) {
    HardHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPage(1, true));
    h.run(0.2);
    // An unanimated go-to during the flip is taken and clears the busy
    // turn, so the next animated one starts a flip over the running one.
    ASSERT_TRUE(h.turner->gotoPage(2, false));
    ASSERT_TRUE(h.turner->gotoPage(3, true));
    const int disables = h.panel->disables;
    const int enables = h.panel->enables;
    auto flipper = h.turner->pageFlipper;
    // The first flip's layers went: its two halves and flap are not there
    // beside the second's, and the picture it flipped to is gone.
    EXPECT_EQ(flipper->layer()->sublayers().size(), 4u);
    h.run(0.35);
    // The first flip's clean-up does not cut the second one short.
    EXPECT_TRUE(h.flipperShown());
    EXPECT_TRUE(flipper->flipAnimationLayer);
    EXPECT_EQ(h.panel->enables, enables);
    h.settle();
    EXPECT_EQ(h.shownId(), "a3");
    EXPECT_TRUE(h.begun());
    EXPECT_EQ(h.panel->enables, enables + 1);
    EXPECT_EQ(h.panel->disables, disables);
    EXPECT_FALSE(h.flipperShown());
    EXPECT_EQ(flipper->layer()->sublayers().size(), 1u);

    // A later turn flips between its own two pages only.
    ASSERT_TRUE(h.turner->gotoPage(4, true));
    EXPECT_EQ(flipper->layer()->sublayers().size(), 4u);
    h.run(0.1);
    h.settle();
    EXPECT_EQ(h.shownId(), "a4");
    EXPECT_EQ(flipper->layer()->sublayers().size(), 1u);
}

TEST(HardFlipSound, EachAnimatedTurnPlaysTheSoundPreparedOnce) {
    const std::string savedRoot = base::Files::resources();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "with the sound" : "without the sound");
        testsupport::TempDir resources;
        const std::string bundle = resources.sub("bookLoomResources.bundle");
        std::filesystem::create_directories(bundle);
        const std::string sound = bundle + "/flip.mp3";
        media::FakeAudio::install();
        if (present) {
            std::ofstream(sound) << "stand-in";
            media::FakeAudio::setDuration(sound, 0.3);
        }
        base::Files::setResourcesRoot(resources.path());
        {
            HardHarness h;
            EXPECT_EQ(h.turner->audioPlayer != nullptr, present);
            h.open();
            h.turner->nextPage();
            h.settle();
            ASSERT_TRUE(h.turner->gotoPage(4, false));
            h.turner->prePage();
            h.settle();
            // A missing sound changes nothing of the turns.
            EXPECT_EQ(h.shownId(), "a3");
            const auto ops = media::FakeAudio::ops(sound);
            EXPECT_EQ(std::count(ops.begin(), ops.end(), "open"), present ? 1 : 0);
            EXPECT_EQ(std::count(ops.begin(), ops.end(), "play"), present ? 2 : 0);
        }
        base::Files::setResourcesRoot(savedRoot);
        media::FakeAudio::uninstall();
    }
}

TEST(HardFlipLog, TurnsRefusalsAndPageChangesAreLogged) {
    std::vector<std::string> lines;
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line); });
    {
        HardHarness h;
        h.open();
        h.turner->nextPage();
        h.turner->nextPage();
        h.settle();
        h.turner->gotoPage(3, false);
        h.turner->returnToLastPage(true);
        h.settle();
    }
    base::setEventLogSink({});
    // The history: the page a go-back reaches, then the page shown; the
    // launch page is no page to go back to.
    std::vector<std::string> wanted = {
        "page a0 section=0 index=0 sub=-1 history=a0",
        "turner next",
        "turner goto-index 1 animate=1",
        "turner refused goto-index 2",
        "page a1 section=0 index=1 sub=-1 history=a0,a1",
        "turner goto-index 3 animate=0",
        "page a3 section=0 index=3 sub=-1 history=a1,a3",
        "turner back animate=1",
        "turner goto a1 animate=1",
        "page a1 section=0 index=1 sub=-1 history=a3,a1",
    };
    // In this order, each once where it stands (the time stamp left out).
    std::size_t at = 0;
    for (const auto& line : lines) {
        if (at < wanted.size() && line.substr(line.find(' ') + 1) == wanted[at]) ++at;
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(" page ") != std::string::npos; }),
              4);
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_EQ(at, wanted.size()) << "missing from the log: " << (at < wanted.size() ? wanted[at] : "") << "\n"
                                 << all;
}

TEST(HardFlipLog, APageLineIsWrittenOnceWhenThePageShowsAndABackNamesThePageReturnedTo) {
    std::vector<std::string> pages;
    base::setEventLogSink([&pages](const std::string& line) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind("page ", 0) == 0) pages.push_back(text);
    });
    {
        HardHarness h;
        h.open();
        pages.clear();
        ASSERT_TRUE(h.turner->gotoPage(2, true));
        h.run(FolioPageFlipper::kFlipDuration / 2);
        // Not yet: the flap is still turning.
        EXPECT_TRUE(pages.empty());
        // An unanimated go-to during the flip shows a4; the flip's end then
        // writes no second line.
        ASSERT_TRUE(h.turner->gotoPage(4, false));
        h.settle();
        ASSERT_TRUE(h.turner->returnToLastPage(true));
        h.settle();
    }
    base::setEventLogSink({});
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "page a4 section=0 index=4 sub=-1 history=a2,a4",
                         "page a2 section=0 index=2 sub=-1 history=a4,a2",
                     }));
}

} // namespace

} // namespace hard_flip_turner_test
