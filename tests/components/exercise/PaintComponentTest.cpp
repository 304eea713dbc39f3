// The colouring object: its record's readings, the factory rows that make
// it, the picture found only inside the publication folder, and a drag on a
// shown page that paints while a tap runs the object's behaviours.
#include "components/exercise/PaintComponent.h"
#include "components/exercise/PaintEntity.h"
#include "components/exercise/PaintViewController.h"
#include "components/exercise/PaintingView.h"

#include "PaintFixture.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace paint_component_test {

using namespace painttest;

TEST(PaintEntity, ReadsThePictureAndTheThicknessOnlyWhenTheirElementsAreThere) {
    // The optionals keep a missing element apart from an empty one: without "lineThickness" the
    // record keeps its default 1, while an empty element reads 0. Reading skips the leading space
    // and stops at the point, so " 7.9" gives 7, and a number beyond the int range ends at its
    // largest value.
    struct Case {
        std::optional<std::string> picture;
        std::optional<std::string> thickness;
        std::string img;
        int lineWidth;
    } cases[] = {
        {std::nullopt, std::nullopt, "", 1},
        {"pic/a.png", std::nullopt, "pic/a.png", 1},
        {"a.png", "4", "a.png", 4},
        {"a.png", "", "a.png", 0},       // present but empty: no number
        {"a.png", "abc", "a.png", 0},
        {"a.png", " 7.9", "a.png", 7},   // the leading whole number
        {"a.png", "-3", "a.png", -3},
        {"a.png", "99999999999", "a.png", 2147483647},
    };
    for (const Case& c : cases) {
        auto record = decodeRecord(paintObject("o", gfx::Rect{10, 20, 512, 384}, c.picture, c.thickness));
        ASSERT_TRUE(record);
        auto* paint = dynamic_cast<PaintEntity*>(record.get());
        ASSERT_TRUE(paint) << "the module id makes a PaintEntity";
        EXPECT_EQ(paint->img, c.img);
        EXPECT_EQ(paint->lineWidth, c.lineWidth) << c.thickness.value_or("(none)");
        EXPECT_EQ(paint->width, 512.0f);
        EXPECT_EQ(paint->height, 384.0f);
    }
}

TEST(PaintComponent, TheFactoriesMakeTheRecordAndTheComponentFromTheModuleId) {
    // The class name is chosen from the element name and the module id alone, before a record
    // exists; the decoding below has to arrive at the same class.
    EXPECT_EQ(KXContainerCreator::entityClassName("Component", std::string(kPaintModule)), "PaintEntity");
    auto record = decodeRecord(paintObject("o", gfx::Rect{0, 0, 512, 384}, "a.png"));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(PaintEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(PaintComponent));
    auto* paint = dynamic_cast<PaintComponent*>(component.get());
    ASSERT_TRUE(paint->controller);
    // Both have to be the same view object, since a second one would leave the page showing a view
    // that the controller does not drive.
    EXPECT_EQ(component->uicomponent, paint->controller->view()) << "the board's view is the object's view";
    EXPECT_EQ(component->containerEntity(), record);
    EXPECT_EQ(paint->controller->width, 512.0f);
    EXPECT_EQ(paint->controller->height, 384.0f);
    // Another record gets no board.
    auto other = base::make<PaintComponent>();
    // The record is a plain KXContainerEntity, so there is no PaintEntity to build a board from,
    // and both the controller and the view stay empty.
    other->initWithEntity(std::make_shared<KXContainerEntity>());
    EXPECT_FALSE(other->controller);
    EXPECT_FALSE(other->uicomponent);
}

TEST(PaintComponent, ThePictureIsLookedForOnlyInsideThePublicationFolder) {
    // A name is judged by where it leads, not only by how it starts: "pic/../../a.png" goes down
    // into pic, back up to the folder and then one level out of it, so it is refused although it
    // begins inside.
    struct Case {
        std::string name;
        bool found;
    } cases[] = {
        {"pic/a.png", true}, {"a.png", true}, {"../a.png", false}, {"/etc/passwd", false},
        {"pic/../../a.png", false}, {"", false},
    };
    for (const Case& c : cases) {
        PaintPage page;
        // The files are written before the page is loaded, because the board looks for its picture
        // while it is built. Each case has a page of its own, so nothing found for one name is
        // left for the next.
        writePicture(page.folder() + "/pic/a.png", 8, 8, 0xff102030u);
        writePicture(page.folder() + "/a.png", 8, 8, 0xff102030u);
        page.load({paintObject("o", gfx::Rect{0, 0, 512, 384}, c.name)});
        auto* paint = page.paint("o");
        ASSERT_TRUE(paint) << c.name;
        const auto& board = *paint->controller;
        // The path is checked apart from the image: for the absolute name a missing image alone
        // could also mean that the file was found but is no picture. The image view itself is
        // there in both cases.
        EXPECT_EQ(!board.imagePath.empty(), c.found) << c.name;
        ASSERT_TRUE(board.imageView);
        EXPECT_EQ(board.imageView->image() != nullptr, c.found) << c.name;
    }
}

TEST(PaintComponent, ADragOnTheShownPagePaintsAStrokeAndATapRunsTheClickBehaviours) {
    PaintPage page;
    // Neither picture nor thickness is given, so the record keeps thickness 1, which makes the
    // 2-pixel brush that the count below relies on.
    page.load({paintObject("o", gfx::Rect{0, 0, 512, 384}, std::nullopt, std::nullopt,
                           "<Behaviors>" + painttest::behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p2") + "</Behaviors>")});
    auto* paint = page.paint("o");
    ASSERT_TRUE(paint);
    // The board chooses black by a timer shortly after it is built. Without this step the brush
    // would not have its colour yet.
    page.run(0.1);   // black is chosen
    auto surface = paint->controller->paintView;
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->brushPixel(), 0xff000000u);
    // The drag needs screen points, so the surface's own bounds are converted; its frame would be
    // relative to the board.
    const gfx::Rect f = surface->convertRectTo(surface->bounds(), nullptr);

    // Across the middle of the surface, on the manual clock.
    const float y = f.origin.y + f.size.height / 2;
    ui::Touches::drag(gfx::Point{f.origin.x + 40, y}, gfx::Point{f.origin.x + 200, y}, 0.5, 10);
    page.run(0.1);
    auto picture = surface->snapshot(surface.get());
    ASSERT_TRUE(picture);
    // The drag covers 200 − 40 = 160 points at 2 pixels each, about 320 pixels. The bound of 300
    // leaves room for the ends of the stroke.
    EXPECT_GE(inkedPixels(*picture), 2 * 150) << "a 2-pixel trail about 160 pixels long";
    // Column 100 lies between the drag's ends at 40 and 200, and the row is the middle one that y
    // was taken from.
    EXPECT_EQ(picture->pixelAt(100, int(f.size.height / 2)), 0xff000000u);
    EXPECT_TRUE(page.turner->calls.empty()) << "a drag is no tap";

    // A tap on the board runs its click behaviours (here: a page change).
    ui::Touches::tap(gfx::Point{f.origin.x + 20, f.origin.y + 20});
    // The turner records a page change as "goto" with the behaviour's value, so one tap has to
    // leave exactly one entry.
    page.run(0.1);
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto p2"}));
}

} // namespace paint_component_test
