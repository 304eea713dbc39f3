// The colouring board: its layout on the design board, the colour each
// palette button gives the brush, the brush size by line thickness and
// after the eraser, the slides of the chosen buttons, the clean alert and its
// answers, and the saved picture in the photo album with the page picture
// over the drawing.
#include "components/exercise/HSL2RGB.h"
#include "components/exercise/PaintEntity.h"
#include "components/exercise/PaintViewController.h"
#include "components/exercise/PaintingView.h"

#include "PaintFixture.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace painttest;

namespace {

// A board for a record of this size and thickness, built; `picture` names
// the page picture's full path ("" for none).
base::Strong<PaintViewController> board(float w, float h, std::optional<int> thickness = std::nullopt,
                                        const std::string& picture = "") {
    // The size goes both into the record and into the controller. All setters come before the
    // first call of view(), since that call builds the board from what has been set.
    auto entity = std::make_shared<PaintEntity>();
    entity->width = w;
    entity->height = h;
    // Without a thickness the record keeps its own default, so a test can tell that case from an
    // explicit value.
    if (thickness) entity->lineWidth = *thickness;
    auto controller = PaintViewController::create();
    controller->setImagePath(picture);
    controller->setWidth(w);
    controller->setHeight(h);
    controller->setEntity(entity);
    controller->view();   // builds the board
    // Layout is forced here without turning the run loop, so the timed choice of black is still to
    // come when the caller gets the board.
    controller->paintView->layoutIfNeeded();
    return controller;
}

// Sends the button's action directly, without a touch or a hit test, so it also works for boards
// that are in no window. A failed ASSERT leaves only this helper; the calling test goes on.
void press(const base::Weak<ui::Button>& button) {
    auto b = button.lock();
    ASSERT_TRUE(b);
    b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

// Where the button's layer shows it along x now.
double shownX(const base::Weak<ui::Button>& button) {
    // The layer is evaluated at the run loop's manual time, which includes running and held
    // animations. A button that is gone gives NAN, which equals nothing, so the comparison fails
    // instead of passing by chance.
    auto b = button.lock();
    return b ? b->layer()->evaluate(base::RunLoop::main().now()).position.x : NAN;
}
// The position the layer has by its frame, which the slides leave alone. The difference between
// shownX and this value is how far a button is out.
double modelX(const base::Weak<ui::Button>& button) {
    auto b = button.lock();
    return b ? b->layer()->position().x : NAN;
}

// The sides are compared one by one, so a failure names the side, and with a tolerance for
// rounding in scaled values.
void expectFrame(const base::Weak<ui::Button>& button, gfx::Rect expected, const char* name) {
    auto b = button.lock();
    ASSERT_TRUE(b) << name;
    const gfx::Rect f = b->frame();
    EXPECT_FLOAT_EQ(f.origin.x, expected.origin.x) << name;
    EXPECT_FLOAT_EQ(f.origin.y, expected.origin.y) << name;
    EXPECT_FLOAT_EQ(f.size.width, expected.size.width) << name;
    EXPECT_FLOAT_EQ(f.size.height, expected.size.height) << name;
}

} // namespace

TEST(PaintViewController, LaysTheBoardOutOnTheDesignBoard) {
    // At this size both scales are 1, so the frames below are the design values themselves.
    auto c = board(1024, 768);
    EXPECT_EQ(c->scaleW, 1.0f);
    EXPECT_EQ(c->scaleH, 1.0f);
    const gfx::Rect surface = c->paintView->frame();
    EXPECT_EQ(surface, (gfx::Rect{195, 151, 648, 488}));
    // The picture's frame is relative to the surface, so it starts at 0, 0 and has the surface's
    // size.
    EXPECT_EQ(c->imageView->frame(), (gfx::Rect{0, 0, 648, 488}));
    EXPECT_EQ(c->imageView->superview(), c->paintView.get()) << "the picture lies over the drawing";
    // The picture covers the whole surface, so if it took touches, strokes would not reach the
    // drawing below it.
    EXPECT_FALSE(c->imageView->userInteractionEnabled());

    // The palette starts at 189 (the whole part of 2 × 474 / 5).
    expectFrame(c->darkPurpleColor, {-30, 189, 95, 28}, "dark purple");
    // Palette rows are 28 high with a gap of 10, so they step by 38. The eighth button starts at
    // 189 + 7 × 38 = 455, level with purple in the right column.
    expectFrame(c->btnLightGreenColor, {-30, 189 + 7 * 38, 95, 28}, "light green");
    // 959 + 95 = 1054, so the right column sticks out 30 points past the edge, as the left one
    // does by starting at −30. That hidden part is what lets a chosen button slide 20 points
    // inwards.
    expectFrame(c->btnBlackColor, {959, 189, 95, 28}, "black");
    expectFrame(c->btnPurpleColor, {959, 455, 95, 28}, "purple");
    expectFrame(c->btnEraser, {959, 535, 93, 79}, "eraser");
    expectFrame(c->btnClean, {90, 681, 70, 67}, "clean");
    expectFrame(c->btnSave, {869, 681, 65, 67}, "save");

    // Background, edit panel, surface, then the nineteen buttons above them.
    const auto& subviews = c->view()->subviews();
    // Sixteen colours, the eraser, clean and save make the nineteen. The count is an ASSERT
    // because the lines below index into the list, whose order is also the drawing order from back
    // to front.
    ASSERT_EQ(subviews.size(), 3u + 19u);
    EXPECT_EQ(subviews[0]->frame(), (gfx::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(subviews[1]->frame(), (gfx::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(subviews[2], c->paintView);
    for (std::size_t i = 3; i < subviews.size(); ++i)
        EXPECT_TRUE(dynamic_cast<ui::Button*>(subviews[i].get())) << i;

    // Half the size: every design value is halved.
    auto half = board(512, 384);
    EXPECT_EQ(half->paintView->frame(), (gfx::Rect{97.5f, 75.5f, 324, 244}));
    // The palette's start is halved before it is cut to a whole number: 2 × 237 / 5 = 94.8 gives
    // 94, not 189 / 2 = 94.5. The eraser follows from that start, 94 + 7 × 19 + 40 = 267.
    expectFrame(half->btnBlackColor, {512 - 32.5f, 94, 47.5f, 14}, "black at half size");
    expectFrame(half->btnEraser, {512 - 32.5f, 94 + 7 * 19 + 40, 46.5f, 39.5f}, "eraser at half size");
    EXPECT_EQ(half->supportedInterfaceOrientations(), 24) << "landscape only";
}

TEST(PaintViewController, BlackIsChosenAFiftiethOfASecondAfterTheBoardIsBuilt) {
    auto c = board(1024, 768);
    EXPECT_FALSE(c->currentBtn.lock());
    EXPECT_EQ(c->paintView->kBrushScale(), 10);
    // The choice falls between 0.04 and 0.06 seconds after the build: this step still finds no
    // button, and the next 0.02 seconds bring black.
    base::RunLoop::main().advance(0.04);
    EXPECT_FALSE(c->currentBtn.lock());
    base::RunLoop::main().advance(0.02);
    EXPECT_EQ(c->currentBtn.lock(), c->btnBlackColor.lock());
    EXPECT_EQ(c->paintView->brushPixel(), 0xff000000u);
    // The size is a whole-number division of 32 by the divisor, 32 / 11 = 2.
    EXPECT_EQ(c->paintView->pointSize(), 2) << "thickness 1: divisor 11";

    // A board that goes first runs nothing later.
    auto gone = board(1024, 768);
    // A weak handle, so that it does not keep the surface alive itself. If the pending timer held
    // the board or its surface, the lock at the end would still succeed.
    base::Weak<PaintingView> surface = gone->paintView;
    gone.reset();
    base::RunLoop::main().advance(0.1);
    EXPECT_FALSE(surface.lock());
}

TEST(PaintViewController, EachPaletteButtonGivesTheBrushItsColour) {
    // A pointer to member names the button, so one loop can both press it and compare it with
    // currentBtn. Black stands last, where its press has to replace the eraser's white; at the
    // start it would only repeat the choice the timer has made.
    struct Case {
        const char* name;
        base::Weak<ui::Button> PaintViewController::*button;
        std::uint32_t pixel;
    } cases[] = {
        {"dark purple", &PaintViewController::darkPurpleColor, 0xffb400ffu},
        {"pink", &PaintViewController::btnPinkColor, 0xffffb6c1u},
        {"grey", &PaintViewController::btnGreyColor, 0xff808080u},
        {"orange", &PaintViewController::btnOrangeColor, 0xffffa500u},
        {"white grey", &PaintViewController::btnWhiteGreyColor, 0xffbdb76bu},
        {"light blue", &PaintViewController::btnLightBlueColor, 0xff007affu},
        {"mud", &PaintViewController::btnMudColor, 0xff511b06u},
        {"light green", &PaintViewController::btnLightGreenColor, 0xff00fff8u},
        {"brown", &PaintViewController::btnBrownColor, 0xffff7e00u},
        {"yellow", &PaintViewController::btnYellowColor, 0xffffff00u},
        {"green", &PaintViewController::btnGreenColor, 0xff00ff00u},
        {"blue", &PaintViewController::btnBuleColor, 0xff0000ffu},
        {"red", &PaintViewController::btnRedColor, 0xffff0000u},
        {"sky", &PaintViewController::btnSkyColor, 0xff00b9ffu},
        {"purple", &PaintViewController::btnPurpleColor, 0xff43349au},
        {"eraser", &PaintViewController::btnEraser, 0xffffffffu},
        {"black", &PaintViewController::btnBlackColor, 0xff000000u},
    };
    auto c = board(1024, 768);
    base::RunLoop::main().advance(0.1);
    for (const Case& k : cases) {
        press((*c).*(k.button));
        EXPECT_EQ(c->currentBtn.lock(), ((*c).*(k.button)).lock()) << k.name;
        EXPECT_EQ(c->paintView->brushPixel(), k.pixel) << k.name;
        // What the brush paints.
        c->paintView->erase();
        // Start and end are the same point, so this leaves a single stamp.
        c->paintView->renderLineFromPoint(gfx::Point{50, 50}, gfx::Point{50, 50});
        auto picture = c->paintView->snapshot(c->paintView.get());
        ASSERT_TRUE(picture);
        // Drawing y counts up from the bottom while picture rows count down from the top, so y 50
        // is looked up at 488 − 50 = 438.
        EXPECT_EQ(picture->pixelAt(50, 488 - 50), k.pixel) << k.name;
    }
}

TEST(HSL2RGB, GivesUnclampedChannelsAndSkipsAbsentOutputs) {
    // In the first row l is above one half, so t2 = l + s − l × s = 0.9 + 42 − 37.8 = 5.1 and t1 =
    // 2 × l − t2 = −3.3. Red takes t2, green takes t1, and blue lies on the slope between them at
    // −2.46. A saturation far above 1 is what drives the channels out of the range 0 to 1.
    struct Case {
        float h, s, l;
        float r, g, b;
    } cases[] = {
        {354.0f / 360, 42, 0.9f, 5.1f, -3.3f, -2.46f},
        {16.0f / 360, 34, 0.97f, 1.99f, 0.494f, -0.05f},
        {0, 0, 0, 0, 0, 0},
        {0.3f, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        {0, 1, 0.25f, 0.5f, 0, 0},   // l below one half: t2 = l × (1 + s)
        {2.0f / 3, 1, 0.5f, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The start value −9 matches no expected channel, so an output that is not written shows
        // as a failure.
        float r = -9, g = -9, b = -9;
        HSL2RGB(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 2e-3) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(g, c.g, 2e-3) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(b, c.b, 2e-3) << c.h << " " << c.s << " " << c.l;
    }
    float g = -9;
    // The hue, saturation and lightness are those of the first row, so green has to come out the
    // same although red and blue have nowhere to go.
    HSL2RGB(354.0f / 360, 42, 0.9f, nullptr, &g, nullptr);
    EXPECT_NEAR(g, -3.3f, 2e-3);
}

TEST(PaintViewController, TheBrushSizeFollowsTheLineThicknessAndTheEraser) {
    // The sizes agree with 32 / (11 − thickness / 2) in whole numbers: thickness 13 gives 32 / (11
    // − 6) = 6, and 20 gives 32 / 1 = 32. At 22 the divisor reaches 0 and then turns negative, so
    // the size before it stands: 3 from the first divisor 10, or 6 from the eraser's 5.
    struct Case {
        std::optional<int> thickness;
        int size;          // after black is chosen
        int afterEraser;   // black chosen again after the eraser
    } cases[] = {
        {std::nullopt, 2, 2}, {0, 2, 2}, {1, 2, 2}, {2, 3, 3}, {5, 3, 3}, {6, 4, 4}, {9, 4, 4}, {10, 5, 5},
        {11, 5, 5}, {12, 6, 6}, {13, 6, 6}, {14, 8, 8}, {15, 8, 8}, {16, 10, 10}, {17, 10, 10}, {18, 16, 16},
        {19, 16, 16}, {20, 32, 32}, {21, 32, 32},
        // From 22 on the divisor gives no size: the size stays as it was.
        {22, 3, 6}, {40, 3, 6}, {2147483647, 3, 6},
    };
    for (const Case& k : cases) {
        auto c = board(1024, 768, k.thickness);
        base::RunLoop::main().advance(0.1);
        const std::string name = k.thickness ? std::to_string(*k.thickness) : "none";
        EXPECT_EQ(c->paintView->pointSize(), k.size) << name;
        press(c->btnEraser);
        // The eraser has a fixed divisor whatever the thickness is, and 32 / 5 = 6.
        EXPECT_EQ(c->paintView->kBrushScale(), 5) << name;
        EXPECT_EQ(c->paintView->pointSize(), 6) << name;
        EXPECT_EQ(c->paintView->brushPixel(), 0xffffffffu) << "the eraser paints white";
        // Changing back from the eraser has to bring the thickness's own size again, or the brush
        // would stay at the eraser's 6.
        press(c->btnBlackColor);
        EXPECT_EQ(c->paintView->pointSize(), k.afterEraser) << name;
        // Choosing the chosen button again keeps the brush size.
        c->paintView->setKBrushScale(1);
        // Black is already the chosen button here. The divisor 1 set above stays, so the size is
        // 32 / 1 = 32; had the press set the brush again, the thickness's size would be back.
        press(c->btnBlackColor);
        EXPECT_EQ(c->paintView->pointSize(), 32) << "the divisor is not reset";
    }
}

TEST(PaintViewController, TheChosenButtonSlidesOutAndTheOneBeforeSlidesBack) {
    auto c = board(1024, 768);
    // Long enough for the timer that chooses black and for the slide of half a second that follows
    // it.
    base::RunLoop::main().advance(0.6);
    const double redX = modelX(c->btnRedColor), greenX = modelX(c->btnGreenColor), pinkX = modelX(c->btnPinkColor);
    // A button in the right column comes out to the left, so its shown position is 20 less than
    // its model position.
    EXPECT_DOUBLE_EQ(shownX(c->btnBlackColor), modelX(c->btnBlackColor) - 20) << "black is out";

    press(c->btnRedColor);
    EXPECT_DOUBLE_EQ(shownX(c->btnRedColor), redX) << "it starts where it stands";
    base::RunLoop::main().advance(0.25);
    // The wide tolerance leaves room for a slide that does not move at an even speed.
    EXPECT_NEAR(shownX(c->btnRedColor), redX - 10, 3) << "half way";
    base::RunLoop::main().advance(0.35);
    EXPECT_DOUBLE_EQ(shownX(c->btnRedColor), redX - 20) << "and it stays out";
    EXPECT_DOUBLE_EQ(shownX(c->btnBlackColor), modelX(c->btnBlackColor)) << "black went back";
    // The frame has not moved, so only an animation that stays on the layer can hold the button
    // out. Removing finished animations would make it jump back.
    ASSERT_TRUE(c->btnRedColor.lock()->layer()->animationForKey(MoveAnimation::kKey));

    // Red, then green: red slides back to the right, green out to the left.
    press(c->btnGreenColor);
    base::RunLoop::main().advance(0.6);
    EXPECT_DOUBLE_EQ(shownX(c->btnRedColor), redX);
    EXPECT_DOUBLE_EQ(shownX(c->btnGreenColor), greenX - 20);
    EXPECT_EQ(modelX(c->btnGreenColor), greenX) << "the frame never changes";
    // Green again changes nothing visible.
    auto slide = c->btnGreenColor.lock()->layer()->animationForKey(MoveAnimation::kKey);
    // The same animation object before and after shows that no new slide was started; comparing
    // positions alone would miss a slide that ended in the same place.
    press(c->btnGreenColor);
    EXPECT_EQ(c->btnGreenColor.lock()->layer()->animationForKey(MoveAnimation::kKey), slide);
    EXPECT_DOUBLE_EQ(shownX(c->btnGreenColor), greenX - 20);

    // A left-column button after a right-column one: both move right.
    press(c->btnPinkColor);
    // Sliding out means towards the middle of the board, so the sign depends on the column: green
    // returns by +20 and pink comes out by +20 as well.
    base::RunLoop::main().advance(0.6);
    EXPECT_DOUBLE_EQ(shownX(c->btnGreenColor), greenX);
    EXPECT_DOUBLE_EQ(shownX(c->btnPinkColor), pinkX + 20);
    // And back: the left one slides back to the left.
    press(c->btnMudColor);
    base::RunLoop::main().advance(0.6);
    EXPECT_DOUBLE_EQ(shownX(c->btnPinkColor), pinkX);

    // At half size the slide is 10 points.
    auto half = board(512, 384);
    base::RunLoop::main().advance(0.6);
    // The slide is scaled with the board's width: 20 × 0.5 = 10.
    EXPECT_DOUBLE_EQ(shownX(half->btnBlackColor), modelX(half->btnBlackColor) - 10);
}

TEST(MoveAnimation, WithoutAViewPlaysNothing) {
    MoveAnimation ma;
    EXPECT_TRUE(ma.isRevser);
    EXPECT_EQ(ma.scaleW, 1.0f);
    ma.play();   // no view: nothing
    // The view's centre is at 100 + 20 / 2 = 110, and layer positions are centres. So 130 below is
    // 20 points out and 110 is back home.
    auto v = ui::View::create(gfx::Rect{100, 0, 20, 20});
    MoveAnimationReverse mar;
    mar.setView(v);
    mar.play();
    base::RunLoop::main().advance(0.6);
    EXPECT_DOUBLE_EQ(v->layer()->evaluate(base::RunLoop::main().now()).position.x, 130.0);
    // With isRevser true the view went out and stayed there; with false the same animation brings
    // it back.
    mar.setIsRevser(false);
    mar.play();
    // Both plays use one key, so the second replaces the first. Two animations left on the layer
    // could disagree about where the view is.
    EXPECT_EQ(v->layer()->animationKeys(), (std::vector<std::string>{MoveAnimation::kKey}));
    base::RunLoop::main().advance(0.6);
    EXPECT_DOUBLE_EQ(v->layer()->evaluate(base::RunLoop::main().now()).position.x, 110.0);
}

TEST(PaintViewController, TheCleanAlertAsksAndOnlyItsSecondButtonClears) {
    auto c = board(1024, 768);
    base::RunLoop::main().advance(0.1);
    ASSERT_TRUE(c->cleanAlert);
    // The title is compared once as UTF-8 bytes and once as text, so a source file read in another
    // encoding shows up as a difference between the two lines.
    EXPECT_EQ(c->cleanAlert->title(), "\n\n\xe7\xa1\xae\xe5\xae\x9a\xe8\xa6\x81\xe6\xb8\x85\xe7\xa9\xba\xe5\x90\x97?");
    EXPECT_EQ(c->cleanAlert->title(), "\n\n确定要清空吗?");
    EXPECT_EQ(c->cleanAlert->message(), "\n\n");
    ASSERT_EQ(c->cleanAlert->numberOfButtons(), 2);
    EXPECT_EQ(c->cleanAlert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(c->cleanAlert->buttonTitleAtIndex(1), "\xe7\xa2\xba\xe5\xae\x9a") << "確定, the traditional form";
    EXPECT_EQ(c->cleanAlert->tag, 2);
    EXPECT_EQ(c->saveAlert->title(), "保存中...");
    EXPECT_EQ(c->saveAlert->message(), "");
    EXPECT_EQ(c->saveAlert->numberOfButtons(), 0);

    auto surface = c->paintView;
    // Takes a fresh snapshot at each call, so the counts before and after an answer come from
    // separate pictures.
    auto inked = [&] { return inkedPixels(*surface->snapshot(surface.get())); };
    surface->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{60, 10});
    const int before = inked();
    ASSERT_GT(before, 0);

    press(c->btnClean);
    EXPECT_TRUE(c->cleanAlert->isVisible());
    c->cleanAlert->answer(0);   // 取消
    // The answer reaches the board through the run loop, so it is drained before the drawing is
    // counted.
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(c->cleanAlert->isVisible());
    EXPECT_EQ(inked(), before) << "cancel keeps the drawing";

    press(c->btnClean);
    c->cleanAlert->answer(1);   // 確定
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(inked(), 0);

    // The answer of another alert, or of one with another tag, clears nothing.
    surface->renderLineFromPoint(gfx::Point{10, 10}, gfx::Point{60, 10});
    // The handler is called directly because the save alert has no button to press. Index 1 is the
    // one that clears, so only the alert's identity, and after it the changed tag, can stop it
    // here.
    c->alertViewClickedButtonAtIndex(c->saveAlert.get(), 1);
    c->cleanAlert->tag = 3;
    c->alertViewClickedButtonAtIndex(c->cleanAlert.get(), 1);
    // The line drawn after the clearing is the same as the first one, so the old count is the
    // right one to compare with.
    EXPECT_EQ(inked(), before);
}

namespace {

// The photo album in a folder of the test's own.
struct Album {
    // Members are destroyed after the destructor's body, so the album root is reset before this
    // folder goes away.
    testsupport::TempDir dir;
    Album() { base::Files::setAlbumRoot(dir.sub("album")); }
    ~Album() { base::Files::setAlbumRoot(""); }
};

} // namespace

TEST(PaintViewController, SaveWritesTheDrawingWithThePagePictureOverItToTheAlbum) {
    struct Case {
        const char* name;
        int pw, ph;            // the picture's size; 0: no picture
        std::uint32_t colour;  // premultiplied
    } cases[] = {
        {"small opaque", 100, 50, 0xff204060u},
        {"larger, half transparent", 700, 500, 0x80000080u},
        {"none", 0, 0, 0},
    };
    for (const Case& k : cases) {
        // A new album for each case lets the numbering start again, which is why the saved file
        // has the name IMG_0001.png each time.
        Album album;
        testsupport::TempDir book;
        std::string picture;
        if (k.pw) {
            picture = book.sub("page.png");
            // The file has to be there before the board is built, because the page picture is read
            // during the build.
            writePicture(picture, k.pw, k.ph, k.colour);
        }
        auto c = board(1024, 768, 2, picture);   // 3-pixel stamps
        base::RunLoop::main().advance(0.1);
        // A black line along drawing y 400 (upright row 87), x 10 … 300.
        c->paintView->renderLineFromPoint(gfx::Point{10, 400}, gfx::Point{300, 400});

        press(c->btnSave);
        // The alert shows at once, while the album's answer waits in the run loop. Draining the
        // loop first would miss the visible state.
        EXPECT_TRUE(c->saveAlert->isVisible()) << k.name;
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(c->saveAlert->isVisible()) << "the album's answer dismisses it: " << k.name;

        const std::string saved = ui::PhotoAlbum::lastSavedPath();
        ASSERT_FALSE(saved.empty()) << k.name;
        EXPECT_EQ(saved, base::Files::appendComponent(base::Files::album(), "IMG_0001.png"));
        auto image = gfx::Image::fromFile(saved);
        ASSERT_TRUE(image) << k.name;
        // The 700 × 500 picture is larger than the surface, so its right and bottom edges are cut;
        // the picture never sets the size of the result.
        EXPECT_EQ(image->pixelSize(), (gfx::PixelSize{648, 488})) << "cut at the surface's size: " << k.name;

        const std::uint32_t line = image->pixelAt(200, 87);
        const std::uint32_t corner = image->pixelAt(5, 5);
        const std::uint32_t elsewhere = image->pixelAt(600, 400);
        // The small picture is laid at the top left without scaling: its last pixel is at 99, 49,
        // and column 100 is clear again. The line at row 87 lies below its 50 rows and keeps its
        // plain black.
        if (k.pw == 100) {
            EXPECT_EQ(corner, k.colour) << "the picture covers the top left only";
            EXPECT_EQ(image->pixelAt(99, 49), k.colour);
            EXPECT_EQ(image->pixelAt(100, 49), 0u);
            EXPECT_EQ(line, 0xff000000u);
            EXPECT_EQ(elsewhere, 0u);
        } else if (k.pw == 700) {
            EXPECT_EQ(corner, k.colour);
            EXPECT_EQ(elsewhere, k.colour);
            // With premultiplied colours the result is the picture plus what shows through it:
            // alpha 0x80 + 0x7f = 0xff, and blue stays 0x80 because black adds nothing.
            EXPECT_EQ(line, 0xff000080u) << "half-transparent blue over black";
        } else {
            EXPECT_EQ(line, 0xff000000u) << "the drawing alone";
            EXPECT_EQ(corner, 0u);
            // The stamp is 3 pixels wide and its centre runs over x 10 to 300. That is 291
            // positions and one more pixel at each end, 293 columns by 3 rows.
            EXPECT_EQ(inkedPixels(*image), 3 * 293);
        }
    }
}

TEST(PaintViewController, APictureTooLargeToDecodeLeavesTheDrawingAlone) {
    Album album;
    testsupport::TempDir book;
    const std::string picture = book.sub("huge.png");
    // 65535 × 65535 is about 4.3 thousand million pixels, over 17 thousand million bytes at four
    // bytes each.
    writeHugePicture(picture, 65535, 65535);
    auto c = board(1024, 768, 2, picture);
    base::RunLoop::main().advance(0.1);
    // The refused picture leaves the image view empty while the rest of the board is built, so
    // saving has to give the same size and ink as the case without a picture.
    EXPECT_FALSE(c->imageView->image());
    c->paintView->renderLineFromPoint(gfx::Point{10, 400}, gfx::Point{300, 400});
    press(c->btnSave);
    base::RunLoop::main().runUntilIdle();
    auto image = gfx::Image::fromFile(ui::PhotoAlbum::lastSavedPath());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (gfx::PixelSize{648, 488}));
    EXPECT_EQ(inkedPixels(*image), 3 * 293);
}

TEST(PaintViewController, ASizeThatIsNoNumberBuildsAnEmptyBoard) {
    // The list mixes values that are not finite with one that is finite but negative, so a check
    // for finite numbers alone would not be enough.
    for (float bad : {NAN, INFINITY, -INFINITY, -50.0f}) {
        auto c = board(bad, bad);
        base::RunLoop::main().advance(0.1);
        const gfx::Rect f = c->paintView->frame();
        // The origin is checked as well as the size, since a NAN there would spread into
        // everything computed from the frame.
        EXPECT_TRUE(std::isfinite(f.origin.x) && std::isfinite(f.origin.y)) << bad;
        EXPECT_EQ(f.size.width, 0.0f) << bad;
        EXPECT_EQ(c->view()->frame().size.width, 0.0f) << bad;
        EXPECT_EQ(c->currentBtn.lock(), c->btnBlackColor.lock()) << "the palette still works";
        // The surface has no pixels, so the stroke has nothing to land on. Both the snapshot and
        // the composed picture then have to be null and not a picture of size zero.
        c->paintView->renderLineFromPoint(gfx::Point{0, 0}, gfx::Point{5, 5});
        EXPECT_FALSE(c->paintView->snapshot(c->paintView.get())) << "nothing to draw into";
        EXPECT_FALSE(c->composedPicture());
    }
}

TEST(PaintViewController, TheSaveAlertGoesEvenWhenTheBoardWentFirst) {
    Album album;
    auto c = board(1024, 768);
    base::RunLoop::main().advance(0.1);
    press(c->btnSave);
    // This copy of the pointer keeps the alert alive after the board has gone, so its state can
    // still be read.
    auto alert = c->saveAlert;
    EXPECT_TRUE(alert->isVisible());
    // The board goes before the run loop delivers the album's answer, so the dismissal cannot
    // depend on the controller still being there.
    c.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(alert->isVisible());
    // The list of visible alerts is shared by the whole program, so an alert left in it would
    // carry over into later tests.
    EXPECT_TRUE(ui::Alert::visibleAlerts().empty());
}
