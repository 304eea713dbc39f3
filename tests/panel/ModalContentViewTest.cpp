// The modal content view: a given view centred over a dimmed cover of its
// host, fading in and out, closed by a tap beside the content or by
// dismiss, telling its owner once.
#include "PanelFixture.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalContentView.h"

using namespace paneltest;

using ui::ModalContentView;

TEST_F(PanelTest, ModalViewIsRefusedWithoutContentOrAPlaceToShowIt) {
    // A host alone is not enough: without content nothing is shown.
    EXPECT_EQ(ModalContentView::show(nullptr, &content(), false), nullptr);
    auto loose = ui::View::create({0, 0, 10, 10});
    window.reset();   // no key window any more
    root.reset();
    loop().runUntilIdle();
    // Makes sure the refusal below has the intended cause: with no host given and no key window
    // there is nowhere to put the cover.
    EXPECT_EQ(ui::Application::shared().keyWindow(), nullptr);
    EXPECT_EQ(ModalContentView::show(loose, nullptr, false), nullptr);
    // A refused content view is left as it was, with no parent.
    EXPECT_EQ(loose->superview(), nullptr);
}

TEST_F(PanelTest, ModalViewCoversItsHostCentresTheContentAndFollowsTheHostSize) {
    auto box = ui::View::create({0, 0, 200, 100});
    auto modal = ModalContentView::show(box, &content(), false);
    // Stops the test here, since the lines below read through the pointer.
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->isShown());
    EXPECT_EQ(modal->superview(), &content());
    EXPECT_EQ(modal->frame(), content().bounds());
    EXPECT_EQ(box->superview(), modal.get());
    EXPECT_EQ(box->center(), content().bounds().center());
    EXPECT_FLOAT_EQ(modal->alpha(), 1.0f);

    // The host turns to landscape: the cover and the centring follow.
    ui::Application::shared().setStatusBarOrientation(3);
    loop().runUntilIdle();
    EXPECT_EQ(modal->frame().size, (gfx::Size{1024, 768}));
    EXPECT_EQ(box->center(), (gfx::Point{512, 384}));
    // The content is moved to the new centre, not stretched with its host.
    EXPECT_EQ(box->bounds().size, (gfx::Size{200, 100}));
    // The application object is shared by the tests, so the orientation goes back to portrait.
    ui::Application::shared().setStatusBarOrientation(1);
    loop().runUntilIdle();
}

TEST_F(PanelTest, ModalViewInTheKeyWindowWhenNoHostIsGiven) {
    auto box = ui::View::create({0, 0, 100, 100});
    auto modal = ModalContentView::show(box, nullptr, false);
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->superview(), window.get());
    // In window coordinates: (768 - 100) / 2 = 334 and (1024 - 100) / 2 = 462.
    EXPECT_EQ(box->convertRectTo(box->bounds(), nullptr), (gfx::Rect{334, 462, 100, 100}));
    // It lies above everything: the page gets nothing.
    tap({10, 10});
    EXPECT_EQ(page->began, 0);
}

TEST_F(PanelTest, ModalViewFadesInAndOutAndTellsItsOwnerOnce) {
    auto box = ui::View::create({0, 0, 100, 100});
    auto modal = ModalContentView::show(box, &content(), true);
    int told = 0;
    modal->onDismiss = [&] { ++told; };
    EXPECT_FLOAT_EQ(modal->alpha(), 1.0f) << "the model value; the fade shows it";
    // A little more than the fade's length, so that it has surely ended.
    loop().advance(ModalContentView::kFadeDuration + 0.1);

    modal->dismiss(true);
    // The view counts as closed from the call on, although it stays in its host until the fade
    // ends.
    EXPECT_FALSE(modal->isShown());
    EXPECT_EQ(modal->superview(), &content()) << "still fading out";
    modal->dismiss(true);
    // Repeated calls during the fade, animated or not, must not tell the owner again. The count is
    // read after the fade, so the test leaves open at which moment the owner is told.
    modal->dismiss(false);
    loop().advance(ModalContentView::kFadeDuration + 0.1);
    EXPECT_EQ(modal->superview(), nullptr);
    // The content is let go as well, so its owner can show it somewhere else.
    EXPECT_EQ(box->superview(), nullptr);
    EXPECT_EQ(told, 1);
}

TEST_F(PanelTest, ModalViewClosesOnATapBesideTheContentOnly) {
    struct Case {
        const char* what;
        gfx::Point at;
        bool backgroundTapCloses;
        bool closed;
    };
    // The 200 x 200 box is centred on (384, 512) and covers x 284 to 484 and y 412 to 612, so (50,
    // 50) lies beside it.
    const Case cases[] = {
        {"tap on the content", {384, 512}, true, false},
        {"tap beside the content", {50, 50}, true, true},
        {"tap beside, closing by tap turned off", {50, 50}, false, false},
    };
    for (const auto& c : cases) {
        auto box = ui::View::create({0, 0, 200, 200});
        auto modal = ModalContentView::show(box, &content(), false);
        modal->dismissesOnBackgroundTap = c.backgroundTapCloses;
        int told = 0;
        modal->onDismiss = [&] { ++told; };
        tap(c.at);
        loop().advance(ModalContentView::kFadeDuration + 0.1);
        EXPECT_EQ(told, c.closed ? 1 : 0) << c.what;
        EXPECT_EQ(modal->superview() == nullptr, c.closed) << c.what;
        // The count runs on through the rounds: no tap gets through the cover to the page, even
        // when the tap does not close it.
        EXPECT_EQ(page->began, 0) << c.what;
        // Removes a view the tap left open, so the next round's tap meets its own cover. This
        // comes after the checks because it may raise the count.
        modal->dismiss(false);
    }
}
