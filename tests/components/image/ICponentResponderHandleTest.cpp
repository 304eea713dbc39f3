// The drag handler on story-telling pictures: drags along the path between
// the object's two story-telling points, held 30 points past its ends and
// snapped back between them on release, with the linked objects following
// every step that was not held; a picture inside a zoom host moves the host.
#include "ImageFixture.h"

#include "components/image/ICponentResponderHandle.h"

#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace imagetest;

namespace {

// A story-telling object at (100, 100, 100, 100), centre (150, 150), whose
// path runs from its centre to `end`, with a follower "f" at (0, 900).
std::vector<std::string> pathObjects(gfx::Point end, const std::string& data = "",
                                     const std::string& flags = "<IsStroyTelling>true</IsStroyTelling>") {
    std::ostringstream points;
    points << "<StroyTellPt><Pt><PtX>" << end.x << "</PtX><PtY>" << end.y << "</PtY></Pt></StroyTellPt>";
    return {imageObject("s", gfx::Rect{100, 100, 100, 100}, "a.png", data, flags + points.str() + linkTo("f")),
            imageObject("f", gfx::Rect{0, 900, 50, 50}, "a.png")};
}

struct Drag {
    ImagePage& page;
    explicit Drag(ImagePage& p, gfx::Point at) : page(p) {
        ui::Touches::down(1, at);
        page.run(0.05);
    }
    void to(gfx::Point p) {
        ui::Touches::move(1, p);
        page.run(0.05);
    }
    void release() {
        ui::Touches::up(1);
        page.run(0.05);
    }
};

void expectPoint(gfx::Point p, float x, float y) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}

} // namespace

TEST(ICponentResponderHandle, HorizontalPathHoldsThirtyPointsPastItsEndsAndSnapsBack) {
    ImagePage page;
    page.load(pathObjects(gfx::Point{350, 150}));
    auto v = page.view("s");
    auto f = page.view("f");
    const gfx::Point f0 = f->center();

    Drag d(page, gfx::Point{150, 150});
    d.to(gfx::Point{250, 190});            // the path is level: only x moves
    expectPoint(v->center(), 250, 150);
    // On a level path y always sits on its limit, and reaching a limit
    // counts as held: the follower gets no step.
    expectPoint(f->center(), f0.x, f0.y);
    d.to(gfx::Point{400, 190});            // 400 lies past 350 + 30
    expectPoint(v->center(), 380, 150);
    d.to(gfx::Point{300, 190});
    expectPoint(v->center(), 280, 150);
    d.to(gfx::Point{80, 150});             // 60 lies before 150 − 30
    expectPoint(v->center(), 120, 150);
    d.release();
    page.run(0.3);
    expectPoint(v->center(), 150, 150);   // back between the two points
}

TEST(ICponentResponderHandle, VerticalAndDiagonalPaths) {
    {
        SCOPED_TRACE("vertical");
        ImagePage page;
        page.load(pathObjects(gfx::Point{150, 400}));
        auto v = page.view("s");
        auto f = page.view("f");
        const gfx::Point f0 = f->center();
        Drag d(page, gfx::Point{150, 150});
        d.to(gfx::Point{200, 250});
        expectPoint(v->center(), 150, 250);
        // x sits on its limit, which counts as held: no follower step.
        expectPoint(f->center(), f0.x, f0.y);
        d.to(gfx::Point{200, 600});
        expectPoint(v->center(), 150, 430);
        d.release();
        page.run(0.3);
        expectPoint(v->center(), 150, 400);
    }
    {
        SCOPED_TRACE("45 degrees");
        ImagePage page;
        page.load(pathObjects(gfx::Point{350, 350}));
        auto v = page.view("s");
        auto f = page.view("f");
        const gfx::Point f0 = f->center();
        Drag d(page, gfx::Point{150, 150});
        d.to(gfx::Point{200, 150});            // the step follows dx
        expectPoint(v->center(), 200, 200);
        expectPoint(f->center(), f0.x + 50, f0.y + 50);
        d.to(gfx::Point{500, 150});
        expectPoint(v->center(), 380, 380);
        d.release();
        page.run(0.3);
        expectPoint(v->center(), 350, 350);
    }
}

TEST(ICponentResponderHandle, CoincidingPointsKeepTheObjectInPlace) {
    ImagePage page;
    page.load(pathObjects(gfx::Point{150, 150}));
    auto v = page.view("s");
    auto f = page.view("f");
    const gfx::Point f0 = f->center();
    Drag d(page, gfx::Point{150, 150});
    d.to(gfx::Point{250, 230});
    d.to(gfx::Point{300, 100});
    expectPoint(v->center(), 150, 150);
    expectPoint(f->center(), f0.x, f0.y);
    d.release();
    page.run(0.3);
    expectPoint(v->center(), 150, 150);
}

TEST(ICponentResponderHandle, APictureInsideAZoomHostMovesTheHost) {
    ImagePage page;
    page.load({imageObject("z", gfx::Rect{100, 100, 200, 200}, "a.png", "<IsAllowUserZoom>true</IsAllowUserZoom>",
                           "<IsStroyTelling>true</IsStroyTelling><IsMoveScale>true</IsMoveScale>")});
    auto& c = page.image("z");
    auto host = std::dynamic_pointer_cast<KXScrollView>(c.uicomponent);
    ASSERT_TRUE(host);
    Drag d(page, gfx::Point{200, 200});
    EXPECT_EQ(c.imv()->responder->curView(), host);
    d.to(gfx::Point{260, 240});
    expectPoint(host->center(), 260, 240);
    expectPoint(c.imv()->frame().origin, 0, 0);
    d.release();
    page.run(0.6);
    EXPECT_NEAR(scaleOf(*host), 1.0, 1e-6) << "the host's press-scale came and went";

    // When the host may not be dragged, its flag decides, not the picture's.
    host->isEnableMoveable = false;
    Drag again(page, gfx::Point{260, 240});
    again.to(gfx::Point{360, 240});
    again.release();
    expectPoint(host->center(), 260, 240);
}

// "IsStroyTelling" is read as a flag text on images: "yes", "True" or "1"
// make a picture that drags along its path, and its push-back follows the
// same answer.
TEST(ICponentResponderHandle, AnyFlagTextMakesAPictureDragAlongItsPath) {
    const struct {
        const char* flag;
        bool drags;
    } rows[] = {{"yes", true}, {"True", true}, {"1", true}, {"false", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.flag);
        ImagePage page;
        page.load(pathObjects(gfx::Point{350, 150}, "",
                              std::string("<IsStroyTelling>") + r.flag + "</IsStroyTelling><IsPushBack>true</IsPushBack>"));
        auto v = page.view("s");
        EXPECT_EQ(page.image("s").imv()->isEnableMoveable(), r.drags);
        Drag d(page, gfx::Point{150, 150});
        d.to(gfx::Point{250, 190});
        expectPoint(v->center(), r.drags ? 250 : 150, 150);
        d.release();
        // Released inside the path's box: the push-back takes it home.
        page.run(1.0);
        expectPoint(v->center(), 150, 150);
    }
}
