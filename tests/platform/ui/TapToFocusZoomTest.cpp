// The tap-to-focus zoom: installing on views once each, a tap growing the
// delegate's picture from the view over the parent screen to the final
// frame, the full picture replacing it once decoded, a tap closing it, and
// taps that find no picture, no screen or no delegate showing nothing.
#include "UiFixture.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapToFocusZoom.h"
#include "platform/ui/Touches.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Drives the zoom through a real window with a delegate whose answers the tests choose. The
// fixture builds the delegate, the zoom and an image view in the root's view; a test then installs
// the zoom and taps, or calls focus directly, and reads the overlay and its picture. Animation and
// decoding move on as the test turns the loop, so each result is checked after the step that
// should bring it.
gfx::ImagePtr picture(int w, int h, std::uint32_t argb) {
    return gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::vector<std::uint32_t>(std::size_t(w * h), argb));
}

// Answers from public fields that a test sets before the zoom asks; the final frame alone is
// fixed. Views asked about are noted in order, which shows how many times a tap reached the
// delegate.
class Focus : public base::Object, public ui::TapToFocusZoomDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Focus() = default;

public:
    gfx::ImagePtr image = picture(4, 2, 0xff0000ffu);
    std::optional<std::string> path;
    base::Strong<ui::ViewController> parent;
    std::vector<ui::View*> asked;

    gfx::ImagePtr tapToFocusImageForView(ui::View* view) override {
        asked.push_back(view);
        return image;
    }
    std::optional<std::string> tapToFocusPathForView(ui::View*) override { return path; }
    gfx::Rect tapToFocusFinalFrameForView(ui::View*) override { return gfx::Rect{0, 0, 200, 200}; }
    base::Strong<ui::ViewController> tapToFocusParentViewController(ui::View*) override { return parent; }
};

class TapToFocusZoomTest : public uitest::UiTest {
protected:
    // The base runs first because root and content() exist only after it. The zoom gets a weak
    // pointer, so the focus field is what keeps the delegate alive.
    void SetUp() override {
        UiTest::SetUp();
        focus = base::make<Focus>();
        focus->parent = root;
        zoom = ui::TapToFocusZoom::create(std::weak_ptr<ui::TapToFocusZoomDelegate>(focus));
        target = ui::ImageView::create(gfx::Rect{100, 400, 50, 40});
        content().addSubview(target);
    }
    void TearDown() override {
        zoom.reset();
        std::error_code ignored;
        // The error code form does not throw, and most tests write no file to remove.
        std::filesystem::remove(file, ignored);
        UiTest::TearDown();
    }

    base::Strong<Focus> focus;
    base::Strong<ui::TapToFocusZoom> zoom;
    base::Strong<ui::ImageView> target;
    // The process id keeps test processes running side by side off each other's file.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("focus-" + std::to_string(::getpid()) + ".png")).string();
};

} // namespace

TEST_F(TapToFocusZoomTest, InstallingTwiceOnAViewGivesItOneTapAndMakesItTakeTouches) {
    EXPECT_FALSE(target->userInteractionEnabled());
    zoom->install({target});
    zoom->install({target, nullptr});
    EXPECT_TRUE(target->userInteractionEnabled());
    EXPECT_TRUE(zoom->isInstalledOn(target.get()));
    EXPECT_EQ(target->gestureRecognizers().size(), 1u);

    zoom.reset();
    EXPECT_TRUE(target->gestureRecognizers().empty()) << "the zoom takes its taps away when it goes";
}

TEST_F(TapToFocusZoomTest, ATapGrowsThePictureFromTheViewToTheFinalFrameAndATapClosesIt) {
    zoom->install({target});
    // Inside the target, which spans 100 to 150 across and 400 to 440 down.
    ui::Touches::tap({120, 420});
    ASSERT_TRUE(zoom->isShowing());
    ASSERT_EQ(focus->asked, std::vector<ui::View*>{target.get()});
    EXPECT_EQ(zoom->overlay()->superview(), root->view().get());
    EXPECT_EQ(zoom->overlay()->frame(), root->view()->bounds());
    EXPECT_EQ(zoom->imageView()->image(), focus->image);

    loop().advance(ui::TapToFocusZoom::kDuration + 0.1);
    EXPECT_EQ(zoom->imageView()->frame(), (gfx::Rect{0, 0, 200, 200}));

    // Taken before the closing tap, to look afterwards at the overlay that was on screen.
    auto overlay = zoom->overlay();
    // Outside the 200 × 200 picture, yet it closes the zoom: the overlay covers the whole parent
    // view.
    ui::Touches::tap({500, 700});
    EXPECT_FALSE(zoom->isShowing());
    EXPECT_FALSE(overlay->superview());
}

TEST_F(TapToFocusZoomTest, TheFullPictureFromThePathReplacesTheFirstOne) {
    {
        // 8 × 6 against the delegate's 4 × 2, so the size tells which picture is shown. The inner
        // block closes the stream, and so flushes the file, before anything reads it.
        const auto bytes = picture(8, 6, 0xff00ff00u)->encodePng();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    focus->path = file;
    zoom->install({target});
    zoom->focus(target.get());
    ASSERT_TRUE(zoom->isShowing());
    loop().runUntilIdle();
    ASSERT_TRUE(zoom->imageView()->image());
    EXPECT_EQ(zoom->imageView()->image()->pixelSize(), (gfx::PixelSize{8, 6}));
}

TEST_F(TapToFocusZoomTest, NoPictureNoScreenOrNoDelegateShowsNothing) {
    struct Case {
        const char* what;
        bool image, parent, delegate;
    };
    const Case cases[] = {
        {"no picture", false, true, true},
        {"no parent screen", true, false, true},
        {"delegate gone", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = base::make<Focus>();
        if (!c.image) d->image = nullptr;
        if (c.parent) d->parent = root;
        auto z = ui::TapToFocusZoom::create(std::weak_ptr<ui::TapToFocusZoomDelegate>(d));
        // Drops the last strong reference, so the zoom's weak pointer has expired by the time it
        // is asked to focus.
        if (!c.delegate) d.reset();
        z->focus(target.get());
        EXPECT_FALSE(z->isShowing());
        // The one subview is the target itself; an overlay would make two.
        EXPECT_EQ(root->view()->subviews().size(), 1u);
    }
}
