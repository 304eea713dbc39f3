// The photo gallery on a shown page: the photo frames and their scaling in
// the page, the fit of whole photos in full screen and the way back, the
// bars and backdrop, the per-photo sound and its progress ring, centre zoom,
// sharing, and what the gallery does with names and entries it cannot use.
#include "ImageFixture.h"

#include "components/image/KXPageControl.h"
#include "components/image/PhotosResizeComponent.h"
#include "components/image/PhotosResizeEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXPageViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/media/FakeAudio.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace photos_resize_component_test {

using namespace imagetest;

namespace {

struct Photo {
    std::string id = {};
    gfx::Size source = {};   // the whole picture
    gfx::Rect shown = {};    // the part shown in the page
    std::string title = {}, dec = {}, zoom = {}, audio = {};
};

std::string galleryObject(const std::string& id, gfx::Rect frame, bool dots, const std::vector<Photo>& photos,
                          const std::string& media = "m") {
    std::ostringstream o;
    o << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Component><ClassName>"
      << "com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data><LocalSourceID>" << media
      << "</LocalSourceID><ModuleID>moduleuicomponent.photo.multipleleaf::KXMaskSliderImageUIComponent</ModuleID>"
      << "<ModuleData><IsShowControllerPoint>" << (dots ? "true" : "false") << "</IsShowControllerPoint><Sources>";
    for (const auto& p : photos)
        o << "<Source><ID>" << p.id << "</ID><SourceW>" << p.source.width << "</SourceW><SourceH>" << p.source.height
          << "</SourceH><RectX>" << p.shown.origin.x << "</RectX><RectY>" << p.shown.origin.y << "</RectY><RectW>"
          << p.shown.size.width << "</RectW><RectH>" << p.shown.size.height << "</RectH><Title>" << p.title
          << "</Title><Dec>" << p.dec << "</Dec><IsCenterZoom>" << p.zoom << "</IsCenterZoom><AudioSourceID>"
          << p.audio << "</AudioSourceID></Source>";
    o << "</Sources></ModuleData></Data></Component></Container>";
    return o.str();
}

void expectRect(const gfx::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

// A gallery page: 768 × 1024 page view; the gallery at (100, 200), 400 ×
// 330 with page dots, so its photo area is 400 × 300.
struct GalleryPage : ImagePage {
    GalleryPage() {
        media::FakeAudio::install();
        auto log = notes;
        listener = base::make<base::Object>();
        for (const char* name : {"PageBeginDragging", "ShareToWeibo", "PhotoFullscreenChange"})
            base::NotificationCenter::defaultCenter().addObserver(
                listener, name, base::Value(),
                [log, n = std::string(name)](const base::Notification& note) { log->push_back({n, note.object}); });
    }
    ~GalleryPage() { media::FakeAudio::uninstall(); }

    static constexpr gfx::Rect kFrame{100, 200, 400, 330};

    void open(const std::vector<Photo>& photos, bool dots = true, gfx::Rect frame = kFrame) {
        for (const auto& p : photos)
            if (p.id.find("..") == std::string::npos && !p.id.empty() && p.id[0] != '/')
                picture("m/" + p.id, 8, 6);
        load({galleryObject("g", frame, dots, photos)});
    }
    PhotosResizeComponent& gallery() {
        auto k = object("g");
        EXPECT_TRUE(k && k->component);
        auto* g = dynamic_cast<PhotosResizeComponent*>(k->component.get());
        EXPECT_TRUE(g);
        return *g;
    }
    base::Strong<ui::View> pageView() const { return pc->pageViewController->view(); }
    // A tap on the photo strip in the page, then the moves' time.
    void lift() {
        ui::Touches::tap(gfx::Point{300, 350});
        run(3.5);
    }
    void tapAt(gfx::Point p, double settle = 1.0) {
        ui::Touches::tap(p);
        run(settle);
    }
    // A left swipe across the full-screen strip, then the time to settle.
    void swipeLeft() {
        ui::Touches::drag(gfx::Point{600, 500}, gfx::Point{100, 500}, 0.1);
        run(1.0);
    }
    int count(const std::string& name) const {
        return int(std::count_if(notes->begin(), notes->end(), [&](const auto& n) { return n.first == name; }));
    }
    std::string soundOf(const std::string& name) const { return folder() + "/m/" + name; }

    std::shared_ptr<std::vector<std::pair<std::string, base::Value>>> notes =
        std::make_shared<std::vector<std::pair<std::string, base::Value>>>();
    base::Strong<base::Object> listener;
};

const gfx::Point kClose{768 - 55 + 16, 22};
const gfx::Point kShare{768 - 55 - 45 + 18, 22};

} // namespace

TEST(PhotosResizeComponent, IsMadeByTheFactoriesFromItsModuleId) {
    auto record = decodeRecord(galleryObject("g", gfx::Rect{0, 0, 100, 100}, false, {{"a.png"}}));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(PhotosResizeEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(PhotosResizeComponent));
}

TEST(PhotosResizeComponent, EachPhotoShowsItsRectangleScaledToTheGalleryWidthInAClippingFrame) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}},     // scale 1
               {"b.png", {800, 600}, {100, 50, 200, 150}},  // half as wide: scale 2
               {"c.png", {300, 200}, {10, 10, 0, 0}}});     // no width: the picture keeps its size
    auto& g = page.gallery();

    EXPECT_EQ(g.count, 3);
    expectRect(g.originalRect, 100, 200, 400, 300);
    EXPECT_FLOAT_EQ(g.scrWidth, 768);
    EXPECT_FLOAT_EQ(g.scrHeight, 1024);
    auto strip = g.curScrollView();
    ASSERT_TRUE(strip);
    expectRect(strip->frame(), 0, 0, 400, 300);
    EXPECT_TRUE(strip->clipsToBounds());   // the next photo waits unseen beside it
    EXPECT_EQ(strip->contentSize(), (gfx::Size{1200, 300}));
    EXPECT_TRUE(strip->pagingEnabled);
    EXPECT_EQ(strip->superview(), g.pressView().get());
    EXPECT_EQ(g.pressView()->superview(), g.componentView().get());
    EXPECT_FALSE(g.pressView()->isHidden());
    ASSERT_EQ(g.imgBgArray.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        expectRect(g.imgBgArray[i]->frame(), 400.0f * i, 0, 400, 300);
        EXPECT_TRUE(g.imgBgArray[i]->clipsToBounds());
    }
    expectRect(g.imgArray[0]->frame(), 0, 0, 800, 600);
    expectRect(g.imgArray[1]->frame(), -200, -100, 1600, 1200);
    expectRect(g.imgArray[2]->frame(), -10, -10, 300, 200);

    // Dots 30 points from the bottom, 24 high; the pan sits on the gallery.
    auto dots = g.curPageControl();
    ASSERT_TRUE(dots);
    expectRect(dots->frame(), 0, 300, 400, 24);
    EXPECT_FALSE(dots->isHidden());
    EXPECT_FALSE(dots->userInteractionEnabled());
    EXPECT_EQ(g.panGesture->view(), g.componentView().get());

    // Only the first picture is decoded until the page starts.
    EXPECT_TRUE(g.imgArray[0]->image());
    EXPECT_FALSE(g.imgArray[1]->image());
    page.pc->beginView();
    for (const auto& image : g.imgArray) EXPECT_TRUE(image->image());

    // The full-screen parts wait, hidden, in the page view.
    EXPECT_EQ(g.blackBgView()->superview(), page.pageView().get());
    EXPECT_TRUE(g.blackBgView()->isHidden());
    expectRect(g.topBarView()->frame(), 0, 0, 768, 44);
    expectRect(g.decLab()->frame(), 0, 980, 768, 44);
    EXPECT_EQ(g.titleLab()->text(), "");
}

TEST(PhotosResizeComponent, OnePhotoWithoutDotsHasTheFullHeightNoDotsAndItsPanOnlyInFullScreen) {
    GalleryPage page;
    page.open({{"a.png", {400, 330}, {0, 0, 400, 330}}}, false);
    auto& g = page.gallery();
    expectRect(g.originalRect, 100, 200, 400, 330);
    EXPECT_TRUE(g.curPageControl()->isHidden());
    EXPECT_EQ(g.panGesture->view(), nullptr);

    page.lift();
    ASSERT_TRUE(g.pressView()->isFullscreen());
    EXPECT_EQ(g.panGesture->view(), g.curScrollView().get());
    g.closeBtnClicked();
    page.run(2);
    EXPECT_FALSE(g.pressView()->isFullscreen());
    EXPECT_EQ(g.panGesture->view(), nullptr);
}

TEST(PhotosResizeComponent, FullScreenFitsEveryWholePhotoIntoTheScreenWithoutEnlargingIt) {
    struct Case {
        gfx::Size source;
        gfx::Rect fitted;   // in its 768 × 1024 frame
    };
    const Case cases[] = {
        {{1536, 512}, {0, 384, 768, 256}},    // wider than the screen: full width
        {{1000, 2048}, {134, 0, 500, 1024}},  // taller: full height
        {{300, 200}, {234, 412, 300, 200}},   // smaller and wide: kept, centred
        {{100, 400}, {334, 312, 100, 400}},   // smaller and tall: kept, centred
        {{0, 0}, {384, 512, 0, 0}},           // no size: nothing to show, finite
    };
    GalleryPage page;
    std::vector<Photo> photos;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        photos.push_back({"p" + std::to_string(i) + ".png", cases[i].source, {0, 0, 200, 150}});
    page.open(photos);
    auto& g = page.gallery();
    std::vector<gfx::Rect> inPage;
    for (const auto& image : g.imgArray) inPage.push_back(image->frame());

    page.lift();
    auto press = g.pressView();
    ASSERT_TRUE(press->isFullscreen());
    EXPECT_EQ(press->superview(), page.pageView().get());
    expectRect(press->frame(), 0, 0, 768, 1024);
    auto strip = g.curScrollView();
    expectRect(strip->frame(), 0, 0, 768, 1024);
    // The content keeps the height the strip had when the move began.
    EXPECT_EQ(strip->contentSize(), (gfx::Size{768.0f * std::size(cases), 300}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(g.imgBgArray[i]->frame().origin.x, 768.0f * i);
        const gfx::Rect& f = cases[i].fitted;
        expectRect(g.imgArray[i]->frame(), f.origin.x, f.origin.y, f.size.width, f.size.height);
    }

    // Back in the page: the frames and cut rectangles of before.
    g.closeBtnClicked();
    page.run(2);
    EXPECT_FALSE(press->isFullscreen());
    EXPECT_EQ(press->superview(), g.componentView().get());
    expectRect(press->frame(), 0, 0, 400, 300);
    expectRect(strip->frame(), 0, 0, 400, 300);
    EXPECT_EQ(strip->contentSize(), (gfx::Size{400.0f * std::size(cases), 300}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FLOAT_EQ(g.imgBgArray[i]->frame().origin.x, 400.0f * i);
        EXPECT_EQ(g.imgArray[i]->frame(), inPage[i]) << i;
    }
    EXPECT_EQ(strip->backgroundColor(), gfx::Color::white());
}

TEST(PhotosResizeComponent, FullScreenShowsTheBackdropAndBarsWhichATapTogglesAndCloseTakesBack) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "First", "the first photo"},
               {"b.png", {800, 600}, {0, 0, 400, 300}, "Second", "the second photo"}});
    auto& g = page.gallery();
    page.lift();
    EXPECT_EQ(page.count("PageBeginDragging"), 1) << "posted once, at the start of the move";
    auto backdrop = g.blackBgView();
    EXPECT_FALSE(backdrop->isHidden());
    EXPECT_FLOAT_EQ(backdrop->alpha(), 1);
    EXPECT_FALSE(g.topBarView()->isHidden());
    EXPECT_FALSE(g.decLab()->isHidden());
    EXPECT_EQ(g.titleLab()->text(), "First");
    EXPECT_EQ(g.decLab()->text(), "the first photo");
    // The bars lie above the strip.
    const auto& children = page.pageView()->subviews();
    EXPECT_EQ(children.back(), g.decLab());
    EXPECT_EQ(children[children.size() - 2], g.topBarView());

    // A swipe changes the texts and the dots.
    page.swipeLeft();
    EXPECT_EQ(g.curIndex, 1);
    EXPECT_EQ(g.titleLab()->text(), "Second");
    EXPECT_EQ(g.decLab()->text(), "the second photo");
    EXPECT_EQ(g.curPageControl()->curIndex, 1);

    // Taps on the photo hide and show the bars.
    page.tapAt(gfx::Point{384, 512});
    EXPECT_TRUE(g.topBarView()->isHidden());
    EXPECT_TRUE(g.decLab()->isHidden());
    EXPECT_TRUE(g.pressView()->isFullscreen());
    page.tapAt(gfx::Point{384, 512});
    EXPECT_FALSE(g.topBarView()->isHidden());

    // The close button takes the strip back and the backdrop away.
    page.tapAt(kClose, 2);
    EXPECT_FALSE(g.pressView()->isFullscreen());
    EXPECT_TRUE(backdrop->isHidden());
    EXPECT_TRUE(g.topBarView()->isHidden());
    EXPECT_FLOAT_EQ(g.curScrollView()->contentOffset().x, 400);
    EXPECT_EQ(page.turner->calls, std::vector<std::string>{});
}

// The way back begun while the backdrop still fades in (an Esc during or
// just after the lift, a closing pinch) leaves neither backdrop nor bars over
// the page, whenever in the fade it begins. (On the real clock of a window
// the cut-short fade's end used to show the bars after the way back had
// hidden them; the virtual clock orders those ends so that it did not.)
TEST(PhotosResizeComponent, AWayBackDuringTheBackdropsFadeLeavesNoBars) {
    for (double into : {0.0, 0.0001, 0.05, 0.15, 0.29}) {
        SCOPED_TRACE(into);
        GalleryPage page;
        page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "First", "the first photo"}});
        auto& g = page.gallery();
        g.pressView()->moveToFullscreen(false);   // at once: the backdrop starts to fade in
        page.run(into);
        g.pressView()->moveBack(true);
        page.run(2);
        EXPECT_FALSE(g.pressView()->isFullscreen());
        EXPECT_TRUE(g.blackBgView()->isHidden() || g.blackBgView()->alpha() == 0);
        EXPECT_TRUE(g.topBarView()->isHidden()) << "the top bar stays over the page";
        EXPECT_TRUE(g.decLab()->isHidden()) << "the description stays over the page";
    }
}

TEST(PhotosResizeComponent, ButtonsOnTheTopBarKeepTheirTapsFromTheBarsRecogniser) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}}});
    auto& g = page.gallery();
    page.lift();
    auto bar = g.topBarView();
    ASSERT_FALSE(bar->subviews().empty());
    auto barTap = bar->gestureRecognizers().front();
    auto close = bar->subviews().front();
    ui::Touch onButton;
    onButton.view_ = close;
    ui::Touch onBar;
    onBar.view_ = bar;
    EXPECT_FALSE(g.gestureRecognizerShouldReceiveTouch(barTap.get(), &onButton));
    EXPECT_TRUE(g.gestureRecognizerShouldReceiveTouch(barTap.get(), &onBar));
    expectRect(close->frame(), 713, 6, 32, 32);
    expectRect(bar->subviews()[1]->frame(), 668, 4, 36, 36);
}

TEST(PhotosResizeComponent, EachPhotosSoundPlaysOnlyInFullScreenFromItsStartAndStopsAtEveryChange) {
    GalleryPage page;
    media::FakeAudio::setDuration(page.soundOf("a.mp3"), 2);
    media::FakeAudio::setDuration(page.soundOf("c.mp3"), 30);
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "a.mp3"},
               {"b.png", {800, 600}, {0, 0, 400, 300}},
               {"c.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "c.mp3"}});
    auto& g = page.gallery();
    const std::string a = page.soundOf("a.mp3");
    const std::string c = page.soundOf("c.mp3");

    // In the page: the icon at the bottom left of the photo area, silent.
    ASSERT_TRUE(g.audioImg);
    EXPECT_FALSE(g.audioImg->isHidden());
    EXPECT_EQ(g.audioImg->superview(), g.componentView().get());
    expectRect(g.audioImg->frame(), 20, 220, 60, 60);
    EXPECT_TRUE(media::FakeAudio::calls().empty());

    // Full screen: the sound starts, the icon moves and the ring counts.
    ui::Touches::tap(gfx::Point{300, 350});
    page.run(1.0);
    EXPECT_EQ(media::FakeAudio::ops(a), (std::vector<std::string>{"open", "play"}));
    EXPECT_EQ(g.audioImg->superview(), page.pageView().get());
    expectRect(g.audioImg->frame(), 60, 655, 60, 60);
    ASSERT_TRUE(g.HUD);
    EXPECT_EQ(g.HUD->superview(), g.audioImg.get());
    EXPECT_TRUE(g.HUD->isShowing());
    EXPECT_FLOAT_EQ(g.duration, 2);
    const float before = g.HUD->progress();
    page.run(0.5);
    EXPECT_NEAR(g.HUD->progress() - before, 0.25f, 0.02f) << "a hundredth of a second per tick";
    EXPECT_LT(g.HUD->progress(), 1.0f);
    // The count ends with the sound; the ring fades, the sound is not stopped.
    page.run(2.0);
    EXPECT_FALSE(g.timer);
    EXPECT_FLOAT_EQ(g.progress, 0);
    EXPECT_TRUE(g.HUD->isHidden());
    EXPECT_EQ(media::FakeAudio::ops(a), (std::vector<std::string>{"open", "play"}));

    // Next photo: no sound, no icon; the one before is stopped.
    page.swipeLeft();
    ASSERT_EQ(g.curIndex, 1);
    EXPECT_EQ(media::FakeAudio::ops(a), (std::vector<std::string>{"open", "play", "stop"}));
    EXPECT_TRUE(g.audioImg->isHidden());
    EXPECT_FALSE(g.HUD);

    page.swipeLeft();
    ASSERT_EQ(g.curIndex, 2);
    EXPECT_EQ(media::FakeAudio::ops(c), (std::vector<std::string>{"open", "play"}));
    EXPECT_FALSE(g.audioImg->isHidden());

    // A page stop ends the count only.
    g.stop();
    EXPECT_FALSE(g.timer);
    EXPECT_EQ(media::FakeAudio::ops(c), (std::vector<std::string>{"open", "play"}));

    // Back to the page: stopped, the icon in the page again; full screen
    // once more plays from the start.
    g.closeBtnClicked();
    page.run(2);
    EXPECT_EQ(media::FakeAudio::ops(c), (std::vector<std::string>{"open", "play", "stop"}));
    EXPECT_EQ(g.audioImg->superview(), g.componentView().get());
    EXPECT_FALSE(g.audioImg->isHidden());
    ui::Touches::tap(gfx::Point{300, 350});
    page.run(1.0);
    EXPECT_EQ(media::FakeAudio::ops(c), (std::vector<std::string>{"open", "play", "stop", "open", "play"}));
}

TEST(PhotosResizeComponent, ASoundThatCannotBeOpenedPlaysNothingAndItsRingGoesAtTheFirstTick) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "missing.mp3"},
               {"b.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "../../outside.mp3"}});
    auto& g = page.gallery();
    page.lift();
    EXPECT_FALSE(g.audioPlayer);
    EXPECT_FALSE(g.timer);
    EXPECT_TRUE(g.HUD && g.HUD->isHidden());
    page.swipeLeft();
    ASSERT_EQ(g.curIndex, 1);
    EXPECT_FALSE(g.audioPlayer);
    for (const auto& call : media::FakeAudio::calls())
        EXPECT_EQ(call.url.find("outside"), std::string::npos) << "nothing outside the publication is opened";
}

TEST(PhotosResizeComponent, ACentreZoomPhotoGrowsToTwiceItsSizeThenShowsTheBackdrop) {
    GalleryPage page;
    page.open({{"a.png", {300, 200}, {0, 0, 400, 300}, "", "", "YES"}, {"b.png", {300, 200}, {0, 0, 400, 300}}});
    auto& g = page.gallery();
    ui::Touches::tap(gfx::Point{300, 350});
    page.run(1.0);
    EXPECT_TRUE(g.blackBgView()->isHidden()) << "no backdrop while zooming";
    EXPECT_FALSE(g.pressView()->userInteractionEnabled());
    page.run(2.5);
    // (234, 412, 300, 200) doubled about its centre.
    expectRect(g.imgArray[0]->frame(), 84, 312, 600, 400);
    EXPECT_FALSE(g.blackBgView()->isHidden());
    EXPECT_TRUE(g.pressView()->userInteractionEnabled());
    EXPECT_EQ(page.count("PageBeginDragging"), 2) << "at the start of the move and when the zoom ends";

    // Leaving the zoomed photo refits it.
    page.swipeLeft();
    ASSERT_EQ(g.curIndex, 1);
    expectRect(g.imgArray[0]->frame(), 234, 412, 300, 200);
}

TEST(PhotosResizeComponent, ShareHandsTheCurrentPhotoFileToTheHostAndNothingOutsideThePublication) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}}, {"../../etc/x.png", {800, 600}, {0, 0, 400, 300}}});
    auto& g = page.gallery();
    page.lift();
    page.tapAt(kShare);
    ASSERT_EQ(page.count("ShareToWeibo"), 1);
    const base::Value& request = page.notes->back().second;
    EXPECT_EQ(request.get("path").asString().value_or("?"), page.folder() + "/m/a.png");
    EXPECT_EQ(request.get("content").asString().value_or("?"), "应用分享");
    EXPECT_EQ(request.get("type").asInt(), 8);
    EXPECT_TRUE(g.pressView()->isFullscreen()) << "the bar's own tap did not take it";

    g.curIndex = 1;
    g.shareBtnClicked();
    ASSERT_EQ(page.count("ShareToWeibo"), 2);
    EXPECT_EQ(page.notes->back().second.get("path").asString().value_or("?"), "");
    page.pc->beginView();
    EXPECT_FALSE(g.imgArray[1]->image());
}

TEST(PhotosResizeComponent, AGalleryWithoutPhotosBuildsAndIgnoresEveryStep) {
    GalleryPage page;
    page.open({});
    auto& g = page.gallery();
    EXPECT_EQ(g.count, 0);
    EXPECT_TRUE(g.imgArray.empty());
    page.pc->beginView();
    page.lift();
    g.shareBtnClicked();
    g.checkShowAudio();
    g.zoomCurImg(true);
    EXPECT_EQ(page.count("ShareToWeibo"), 0);
    g.closeBtnClicked();
    page.run(2);
    EXPECT_FALSE(g.pressView()->isFullscreen());
}

TEST(PhotosResizeComponent, ACleanedPageTakesTheFullScreenPartsAwayAndStopsTheSound) {
    GalleryPage page;
    media::FakeAudio::setDuration(page.soundOf("a.mp3"), 30);
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "a.mp3"}});
    base::Weak<ui::View> backdrop;
    {
        auto& g = page.gallery();
        page.lift();
        backdrop = g.blackBgView();
    }
    ASSERT_EQ(page.count("PhotoFullscreenChange"), 1);
    page.pc->clean();
    base::RunLoop::main().runUntilIdle();
    // The panel over the page stood aside for the lifted photo: it is told
    // the photo has gone, or it would stay hidden on the next page.
    ASSERT_EQ(page.count("PhotoFullscreenChange"), 2);
    EXPECT_EQ(page.notes->back(), (std::pair<std::string, base::Value>{"PhotoFullscreenChange", base::Value(false)}));
    EXPECT_EQ(media::FakeAudio::ops(page.soundOf("a.mp3")), (std::vector<std::string>{"open", "play", "stop"}));
    EXPECT_TRUE(backdrop.expired() || !backdrop.lock()->superview());
    EXPECT_TRUE(page.pageView()->subviews().empty() ||
                std::none_of(page.pageView()->subviews().begin(), page.pageView()->subviews().end(),
                             [](const auto& v) { return dynamic_cast<ui::PinchFullscreenView*>(v.get()); }));
}

TEST(PhotosResizeComponent, AnOpeningPinchLiftsTheStripAndAClosingPinchBringsItBack) {
    GalleryPage page;
    media::FakeAudio::setDuration(page.soundOf("a.mp3"), 30);
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "", "", "", "a.mp3"}});
    auto& g = page.gallery();
    ui::Touches::pinch(gfx::Point{300, 350}, 40, 160, 0.3);
    page.run(3.5);
    ASSERT_TRUE(g.pressView()->isFullscreen());
    EXPECT_FALSE(g.blackBgView()->isHidden());
    EXPECT_EQ(media::FakeAudio::ops(page.soundOf("a.mp3")), (std::vector<std::string>{"open", "play"}));

    // A pinch closing on the full-screen photo: backdrop, bars and sound go
    // at its start, the strip returns at its end.
    ui::Touches::pinch(gfx::Point{384, 512}, 300, 60, 0.3);
    page.run(2);
    EXPECT_FALSE(g.pressView()->isFullscreen());
    EXPECT_EQ(g.pressView()->superview(), g.componentView().get());
    EXPECT_TRUE(g.blackBgView()->isHidden());
    EXPECT_EQ(media::FakeAudio::ops(page.soundOf("a.mp3")), (std::vector<std::string>{"open", "play", "stop"}));
}

namespace {

// What a plain lift leaves: the strip full screen over the backdrop, both
// bars shown, the sound icon in the page view with its sound playing.
void expectLifted(GalleryPage& page, const std::string& name) {
    auto& g = page.gallery();
    SCOPED_TRACE(name);
    ASSERT_TRUE(g.pressView()->isFullscreen());
    for (const auto& view : {base::Strong<ui::View>(g.blackBgView()), base::Strong<ui::View>(g.topBarView()),
                             base::Strong<ui::View>(g.decLab())}) {
        EXPECT_FALSE(view->isHidden());
        EXPECT_FLOAT_EQ(view->alpha(), 1);
    }
    const auto& children = page.pageView()->subviews();
    EXPECT_EQ(children.back(), g.decLab()) << "the bars lie above the strip";
    ASSERT_TRUE(g.audioImg);
    EXPECT_FALSE(g.audioImg->isHidden());
    EXPECT_EQ(g.audioImg->superview(), page.pageView().get());
    EXPECT_TRUE(g.audioPlayer);
    EXPECT_TRUE(g.HUD);
}

// What the page shows with the photo in its place: no backdrop and no bar
// anywhere, the sound icon at the photo's bottom left, silent.
void expectInPage(GalleryPage& page, const std::string& name) {
    auto& g = page.gallery();
    SCOPED_TRACE(name);
    ASSERT_FALSE(g.pressView()->isFullscreen());
    EXPECT_EQ(g.pressView()->superview(), g.componentView().get());
    EXPECT_TRUE(g.blackBgView()->isHidden());
    EXPECT_TRUE(g.topBarView()->isHidden());
    EXPECT_TRUE(g.decLab()->isHidden());
    ASSERT_TRUE(g.audioImg);
    EXPECT_FALSE(g.audioImg->isHidden());
    EXPECT_EQ(g.audioImg->superview(), g.componentView().get());
    EXPECT_FALSE(g.audioPlayer);
}

} // namespace

TEST(PhotosResizeComponent, APinchThatMovesNothingLeavesThePhotoAsItWasAndCloseLeavesNoBar) {
    struct Case {
        const char* name;
        bool lifted;         // the photo is full screen before the pinch
        float from, to;      // the fingers' distance
        double seconds;
        const char* then;    // "close", "lift", "bars then close": what the reader does next
    };
    const Case cases[] = {
        {"opening while lifted, then close", true, 100, 260, 0.4, "close"},
        {"opening while lifted, quicker than a fade, then close", true, 100, 260, 0.1, "close"},
        {"opening while lifted, the bars toggled, then close", true, 100, 260, 0.4, "bars then close"},
        {"closing in the page, then lift", false, 220, 80, 0.4, "lift"},
        {"closing in the page, quicker than a fade, then lift", false, 220, 80, 0.1, "lift"},
    };
    for (const Case& c : cases) {
        GalleryPage page;
        media::FakeAudio::setDuration(page.soundOf("a.mp3"), 30);
        page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "A", "first", "", "a.mp3"},
                   {"b.png", {800, 600}, {0, 0, 400, 300}, "B", "second"}});
        auto& g = page.gallery();
        if (c.lifted) {
            page.lift();
            expectLifted(page, std::string(c.name) + ": a plain lift");
        }
        const gfx::Point centre = c.lifted ? gfx::Point{384, 512} : gfx::Point{300, 350};
        ui::Touches::pinch(centre, c.from, c.to, c.seconds);
        page.run(1.5);
        if (c.lifted)
            expectLifted(page, std::string(c.name) + ": after the pinch");
        else
            expectInPage(page, std::string(c.name) + ": after the pinch");

        const std::string then = c.then;
        if (then == "bars then close") {
            page.tapAt(gfx::Point{384, 512});
            EXPECT_TRUE(g.topBarView()->isHidden()) << c.name;
            EXPECT_FALSE(g.blackBgView()->isHidden()) << c.name;
            page.tapAt(gfx::Point{384, 512});
            expectLifted(page, std::string(c.name) + ": the bars back");
        }
        if (then == "lift") {
            page.lift();
            expectLifted(page, std::string(c.name) + ": lifted");
        } else {
            page.tapAt(kClose, 2);
            expectInPage(page, std::string(c.name) + ": closed");
        }
    }
}

TEST(PhotosResizeComponent, BarsShownWithoutTheBackdropGoWithTheClose) {
    GalleryPage page;
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "A", "first"}});
    auto& g = page.gallery();
    page.lift();
    g.hideBarAndBgView();
    page.run(0.5);
    ASSERT_TRUE(g.blackBgView()->isHidden());
    ASSERT_TRUE(g.topBarView()->isHidden());
    // A tap brings the bars alone.
    page.tapAt(gfx::Point{384, 512});
    ASSERT_FALSE(g.topBarView()->isHidden());
    ASSERT_TRUE(g.blackBgView()->isHidden());
    page.tapAt(kClose, 2);
    ASSERT_FALSE(g.pressView()->isFullscreen());
    EXPECT_TRUE(g.topBarView()->isHidden());
    EXPECT_TRUE(g.decLab()->isHidden());
    EXPECT_TRUE(g.blackBgView()->isHidden());
}

TEST(PhotosResizeComponent, QuickStepsEndAsTheLastOneAsks) {
    // Two taps on the lifted photo, the second before the first one's fade
    // ends: the bars show.
    {
        GalleryPage page;
        page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "A", "first"}});
        auto& g = page.gallery();
        page.lift();
        page.tapAt(gfx::Point{384, 512}, 0.1);
        page.tapAt(gfx::Point{384, 512}, 1.0);
        EXPECT_FALSE(g.topBarView()->isHidden());
        EXPECT_FLOAT_EQ(g.topBarView()->alpha(), 1);
        EXPECT_FALSE(g.decLab()->isHidden());
    }
    // A close asked for while the backdrop still fades in: nothing of the
    // full screen stays over the page.
    {
        GalleryPage page;
        page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "A", "first"}});
        auto& g = page.gallery();
        ui::Touches::tap(gfx::Point{300, 350});
        page.run(0.1 + ui::PinchFullscreenView::kMoveDuration);
        ASSERT_TRUE(g.pressView()->isFullscreen());
        ASSERT_FALSE(g.pressView()->isMoving());
        g.closeBtnClicked();
        page.run(2);
        ASSERT_FALSE(g.pressView()->isFullscreen());
        EXPECT_TRUE(g.blackBgView()->isHidden());
        EXPECT_TRUE(g.topBarView()->isHidden());
        EXPECT_TRUE(g.decLab()->isHidden());
    }
}

TEST(PhotosResizeComponent, ACentreZoomPhotoClosedWhileItGrowsGetsNoBackdropOverThePage) {
    GalleryPage page;
    page.open({{"a.png", {300, 200}, {0, 0, 400, 300}, "", "", "YES"}});
    auto& g = page.gallery();
    ui::Touches::tap(gfx::Point{300, 350});
    page.run(1.0);
    ASSERT_TRUE(g.pressView()->isFullscreen());
    g.closeBtnClicked();
    page.run(4);
    ASSERT_FALSE(g.pressView()->isFullscreen());
    EXPECT_TRUE(g.blackBgView()->isHidden());
    EXPECT_TRUE(g.topBarView()->isHidden());
    EXPECT_TRUE(g.decLab()->isHidden());
}

TEST(PhotosResizeComponent, AnIndexWithoutAnEntryInOneOfTheListsShowsAndPlaysNothingForIt) {
    GalleryPage page;
    media::FakeAudio::setDuration(page.soundOf("b.mp3"), 30);
    page.open({{"a.png", {800, 600}, {0, 0, 400, 300}, "A", "first"},
               {"b.png", {800, 600}, {0, 0, 400, 300}, "B", "second", "YES", "b.mp3"}});
    auto& g = page.gallery();
    // The record's lists for the second photo go missing.
    for (auto* list : {&g.entity->titleArr, &g.entity->decArr, &g.entity->zoomArr, &g.entity->audioSourceArr})
        list->resize(1);
    g.imgSourceArray.resize(1);
    page.lift();
    page.swipeLeft();
    ASSERT_EQ(g.curIndex, 1);
    EXPECT_EQ(g.titleLab()->text(), "");
    EXPECT_EQ(g.decLab()->text(), "");
    EXPECT_TRUE(media::FakeAudio::calls().empty());
    EXPECT_EQ(g.imgArray[1]->frame(), (gfx::Rect{0, 224, 768, 576})) << "fitted, not zoomed";
    g.shareBtnClicked();
    EXPECT_EQ(page.count("ShareToWeibo"), 0);
}

} // namespace photos_resize_component_test
