// A page shown again reuses its object records and so the same animation
// objects. An animation whose delayed start was still waiting when the page
// was cleaned must not leave anything behind: shown again, the object keeps
// its frame and turn, and the animation plays from it.
#include "PageControllerFixture.h"

#include "animation/Animation.h"
#include "animation/AnimationDecoder.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

using namespace pagetest;

namespace {

// Every type, each started 0.5 s after the page begins, running 1 s.
std::string element(const std::string& type, const std::string& extra = "") {
    return "<Animation><Data><AnimationType>" + type +
           "</AnimationType><Duration>1000</Duration><Delay>0.5</Delay>" + extra + "</Data></Animation>";
}

std::string custom(const std::string& text) { return "<CustomProperties>" + text + "</CustomProperties>"; }

struct TypeCase {
    const char* name;
    std::string xml;
    float degrees;   // the object's turn
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

std::vector<TypeCase> typeCases() {
    const std::vector<std::pair<const char*, std::string>> types = {
        {"FadeIn", element("ANIMATION_FADEIN")},
        {"ZoomOut", element("ANIMATION_ZOOMOUT")},
        {"ZoomIn", element("ANIMATION_ZOOMIN")},
        {"ScaleAll", element("SCALE_ALL", custom("Max"))},
        {"RotateIn", element("ANIMATION_ROTATEIN")},
        {"TurnIn", element("ANIMATION_TURNIN")},
        {"Spin", element("ANIMATION_SPIN", custom("90"))},
        {"Seesaw", element("ANIMATION_SEESAW")},
        {"MoveLeft", element("MOVE_LEFT", custom("50"))},
        {"MoveDown", element("MOVE_DOWN", custom("50"))},
        {"FloatInRight", element("FLOATIN_RIGHT", custom("40"))},
        {"FloatInLeft", element("FLOATIN_LEFT", custom("40"))},
        {"FloatInDown", element("FLOATIN_DOWN", custom("40"))},
        {"FloatInUp", element("FLOATIN_UP", custom("40"))},
        {"KeyFrameSequence",
         element("ANIMATION_SENIOR",
                 "<AnimationData><AnimationModels><AnimationModel><PointX>400</PointX><PointY>300</PointY>"
                 "<Duration>1000</Duration><ObjWidth>100</ObjWidth><ObjHeight>50</ObjHeight>"
                 "<ObjRotation>0</ObjRotation><ObjAlpha>1</ObjAlpha></AnimationModel>"
                 "</AnimationModels></AnimationData>")},
        {"Path",
         "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName><Data>"
         "<Duration>1000</Duration><Delay>0.5</Delay><PlayTimes>0</PlayTimes><Points>"
         "<Point><X>200</X><Y>100</Y></Point><Point><X>400</X><Y>300</Y></Point></Points></Data></Animation>"},
        {"WipeIn", element("WIPEOUT_LEFT")},
        {"WipeOut", element("WIPEOUT_UP", "<AnimationEnterOrQuit>OUT_FLAG</AnimationEnterOrQuit>")},
    };
    std::vector<TypeCase> cases;
    for (const auto& [name, xml] : types) {
        cases.push_back({name, xml, 0});
        cases.push_back({name, xml, 30});
    }
    return cases;
}

double rotationOf(const ui::View& v) {
    auto value = v.layer()->valueForKeyPath("transform.rotation");
    auto number = value ? value->number() : std::nullopt;
    return number ? *number : 0;
}

class ShownAgain : public ::testing::TestWithParam<TypeCase> {
protected:
    PageHarness h;
    std::shared_ptr<KXContainerEntity> record;

    void SetUp() override {
        h.pc->loadEntity(makePage("page"));
        h.show();
        record = makeRecord("object", 100, 50, 200, 100);
        record->isPlayAnimationAtBegining = record->isPlayCacheAnimationAtBegining = true;
    }

    // The object on the page, placed and turned as the page places it.
    base::Strong<KXContainer> place() {
        auto k = h.add<ViewComponent>(record);
        if (GetParam().degrees != 0) {
            k->setRotation(GetParam().degrees);
            k->resetAnchorPoint(GetParam().degrees);
        }
        base::RunLoop::main().runOneTurn();
        return k;
    }
};

} // namespace

// The page begins, is cleaned at 0.2 s (before the start at 0.5 s) and is
// shown again at 1 s with the same record: the object is placed as before,
// and when the animation starts at 1.5 s the object still has its frame,
// centre, size and turn, and the run goes on to its end from there.
TEST_P(ShownAgain, AnAnimationWaitingForItsDelayLeavesNothingBehind) {
    const TypeCase& c = GetParam();
    auto animation = decodeAnimation(c.xml);
    ASSERT_TRUE(animation);
    record->animations = {animation};

    {
        auto first = place();
        h.pc->beginView();
    }
    base::RunLoop::main().runUntil(0.2);
    h.pc->clean();
    base::RunLoop::main().runUntil(1.0);
    EXPECT_FALSE(animation->isPlaying) << "the waiting start went with the page";

    h.pc->loadEntity(makePage("page"));
    auto k = place();
    auto v = k->view();
    const gfx::Rect frame = v->frame();
    const gfx::Point centre = v->center();
    const gfx::Size size = v->layer()->bounds().size;
    const double turn = rotationOf(*v);
    EXPECT_NEAR(turn, c.degrees * std::numbers::pi / 180, 1e-6);
    h.pc->beginView();

    base::RunLoop::main().runUntil(1.5);
    ASSERT_TRUE(animation->isPlaying);
    EXPECT_TRUE(v->layer()->hasAnimations()) << "the run is on the object";
    EXPECT_EQ(v->frame(), frame);
    EXPECT_EQ(v->center(), centre);
    EXPECT_EQ(v->layer()->bounds().size, size);
    EXPECT_NEAR(rotationOf(*v), turn, 1e-6);

    base::RunLoop::main().runUntil(3);
    EXPECT_FALSE(animation->isPlaying) << "the run has ended";
    EXPECT_FALSE(v->layer()->hasAnimations());
    EXPECT_GT(v->layer()->bounds().size.width, 1) << "the object has not collapsed";
    EXPECT_GT(v->layer()->bounds().size.height, 1);
}

INSTANTIATE_TEST_SUITE_P(Types, ShownAgain, ::testing::ValuesIn(typeCases()),
                         [](const ::testing::TestParamInfo<TypeCase>& param) {
                             return std::string(param.param.name) + (param.param.degrees != 0 ? "Turned" : "");
                         });

// The zoom in detail: shown again, the object grows from nothing to its own
// size about its own centre, and keeps that frame afterwards.
TEST(ShownAgainZoom, TheZoomPlaysFromTheObjectsFrame) {
    PageHarness h;
    h.pc->loadEntity(makePage("page"));
    h.show();
    auto record = makeRecord("object", 100, 50, 200, 100);
    record->isPlayAnimationAtBegining = record->isPlayCacheAnimationAtBegining = true;
    auto zoom = decodeAnimation(element("ANIMATION_ZOOMOUT"));
    record->animations = {zoom};
    h.add<ViewComponent>(record);
    h.pc->beginView();
    base::RunLoop::main().runUntil(0.2);
    h.pc->clean();
    base::RunLoop::main().runUntil(1.0);

    h.pc->loadEntity(makePage("page"));
    auto k = h.add<ViewComponent>(record);
    auto v = k->view();
    h.pc->beginView();
    base::RunLoop::main().runUntil(2.0);   // half-way through the run
    const layer::LayerState shown = v->layer()->evaluate(2.0);
    EXPECT_NEAR(shown.bounds.size.width, 100, 1e-3);
    EXPECT_NEAR(shown.bounds.size.height, 50, 1e-3);
    base::RunLoop::main().runUntil(3);
    EXPECT_EQ(v->frame(), gfx::Rect(100, 50, 200, 100));
    EXPECT_FLOAT_EQ(v->layer()->opacity(), 1.0f);
}
