// Animations that outlive the view they were played on: a start that comes
// when no view is bound marks nothing, a reset of an animation that never
// built a run writes nothing, so a later run on a view starts from the
// object as it stands. Also the key-frame sequence's sampling timer across
// a replay that its own end call starts.
#include "AnimationTestSupport.h"

#include "animation/AdvanceAnimation.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace unrecorded_start_test {

using namespace animtest;

constexpr double kTurn = std::numbers::pi / 6;   // 30 degrees
const gfx::Rect kUpright{100, 50, 200, 100};

std::string typed(const std::string& type, const std::string& extra = "") {
    return "<Animation><Data><AnimationType>" + type + "</AnimationType><Duration>1000</Duration>" + extra +
           "</Data></Animation>";
}

std::string custom(const std::string& text) { return "<CustomProperties>" + text + "</CustomProperties>"; }

// One "Animation" element of every class, the plain one included.
struct Row {
    const char* label;
    std::string xml;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> list = {
        {"plain", typed("ANIMATION_NONE")},
        {"fade in", typed("ANIMATION_FADEIN")},
        {"zoom out", typed("ANIMATION_ZOOMOUT")},
        {"custom scale", typed("SCALE_ALL", custom("Max"))},
        {"flip in", typed("ANIMATION_ROTATEIN")},
        {"turn in", typed("ANIMATION_TURNIN")},
        {"spin", typed("ANIMATION_SPIN", custom("90"))},
        {"seesaw", typed("ANIMATION_SEESAW")},
        {"move left", typed("MOVE_LEFT", custom("40"))},
        {"move down", typed("MOVE_DOWN", custom("40"))},
        {"float in right", typed("FLOATIN_RIGHT", custom("40"))},
        {"float in left", typed("FLOATIN_LEFT", custom("40"))},
        {"float in down", typed("FLOATIN_DOWN", custom("40"))},
        {"float in up", typed("FLOATIN_UP", custom("40"))},
        {"key-frame sequence",
         typed("ANIMATION_SENIOR",
               "<AnimationData><AnimationModels><AnimationModel><PointX>400</PointX><PointY>300</PointY>"
               "<Duration>1000</Duration><ObjWidth>50</ObjWidth><ObjHeight>50</ObjHeight>"
               "<ObjRotation>90</ObjRotation><ObjAlpha>1</ObjAlpha></AnimationModel>"
               "</AnimationModels></AnimationData>")},
        {"path",
         "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName><Data>"
         "<Duration>1000</Duration><PlayTimes>0</PlayTimes><Points><Point><X>200</X><Y>100</Y></Point>"
         "<Point><X>300</X><Y>300</Y></Point></Points></Data></Animation>"},
        {"wipe", typed("WIPEOUT_LEFT")},
    };
    return list;
}

const Row& rowNamed(const std::string& label) {
    for (const Row& row : rows())
        if (row.label == label) return row;
    throw std::out_of_range(label);
}

class UnrecordedStart : public AnimationFixture {
protected:
    // A turned object at 0.6 opacity whose container's alpha is 0.9, so a
    // write of the authored alpha shows too.
    void makeTurnedObject() {
        makeObject(kUpright, kTurn);
        object->setAlpha(0.6f);
        container->alpha = 0.9f;
        container->calls.clear();
    }

    struct Geometry {
        gfx::Rect frame;
        gfx::Point position;
        gfx::Size size;
        double rotation;
        float opacity;
    };
    Geometry geometry() {
        return {object->frame(), objectLayer().position(), objectLayer().bounds().size, modelRotation(),
                objectLayer().opacity()};
    }
    void expectUnchanged(const Geometry& before, const char* label) {
        const Geometry g = geometry();
        EXPECT_EQ(g.frame, before.frame) << label;
        EXPECT_EQ(g.position, before.position) << label;
        EXPECT_EQ(g.size, before.size) << label;
        EXPECT_NEAR(g.rotation, before.rotation, 1e-6) << label;
        EXPECT_FLOAT_EQ(g.opacity, before.opacity) << label;
    }
};

// Bound to a view but never run: a reset (as a stop or a kept-state
// take-back would call it) leaves the object exactly as it is.
TEST_F(UnrecordedStart, AResetBeforeAnyRunWritesNothing) {
    for (const Row& row : rows()) {
        makeTurnedObject();
        const Geometry before = geometry();
        auto a = decodeXml(row.xml);
        ASSERT_TRUE(a) << row.label;
        bind(*a);
        a->reset();
        EXPECT_FALSE(a->hasRecordedStart()) << row.label;
        EXPECT_FALSE(a->isPlaying) << row.label;
        expectUnchanged(before, row.label);
    }
}

// A start that found no view (the page had let the object go) marks
// nothing; played again on a view, the run starts from the object as it
// stands instead of a blank start state, and runs to its end as usual.
TEST_F(UnrecordedStart, AReplayAfterAStartThatHadNoView) {
    for (const Row& row : rows()) {
        makeTurnedObject();
        const Geometry before = geometry();
        auto a = decodeXml(row.xml);
        ASSERT_TRUE(a) << row.label;
        a->setContainer(container);
        a->play();
        EXPECT_FALSE(a->isPlaying) << row.label;
        EXPECT_TRUE(a->isFirstPlay) << row.label;

        const double t0 = now();
        start(*a);
        EXPECT_TRUE(a->isPlaying) << row.label;
        EXPECT_TRUE(a->hasRecordedStart()) << row.label;
        // The seesaw sets its opacity to 1 as it starts; nothing else of the
        // object's own state has changed when the run begins.
        Geometry expected = before;
        if (std::string(row.label) == "seesaw") expected.opacity = 1;
        expectUnchanged(expected, row.label);

        runTo(t0 + 2);
        if (std::string(row.label) == "plain") {
            EXPECT_TRUE(container->calls.empty()) << row.label;
            continue;
        }
        EXPECT_EQ(container->times("start"), std::vector<double>{t0}) << row.label;
        EXPECT_EQ(container->times("end"), std::vector<double>{t0 + 1}) << row.label;
        // The object has not collapsed: whatever the run left, it still has
        // a size.
        EXPECT_GT(objectLayer().bounds().size.width, 1) << row.label;
        EXPECT_GT(objectLayer().bounds().size.height, 1) << row.label;
    }
}

// The key-frame sequence's end call starts the run again (as a container
// does when the sequence repeats): the new run keeps the sampling timer,
// so the object's own geometry follows the second run too, and the timer
// stops when that run ends for good.
TEST_F(UnrecordedStart, ARunReplayedFromItsOwnEndCallKeepsTheSamplingTimer) {
    auto a = decodeXml(rowNamed("key-frame sequence").xml);
    ASSERT_TRUE(dynamic_cast<AdvanceAnimation*>(a.get()));
    int ends = 0;
    container->afterEnd = [&](Animation& ended) {
        if (++ends == 1) start(ended);
    };
    start(*a);
    runTo(1.0);
    ASSERT_EQ(container->count("end"), 1);
    EXPECT_NEAR(container->times("end")[0], 1.0, 1e-9);
    EXPECT_TRUE(objectLayer().animationForKey(AdvanceAnimation::kLayerKey)) << "the second run is on";

    // Half-way through the second run the model has followed what is shown
    // (copied last at 1.5 s), not stayed at the first state the replay put
    // back.
    runTo(1.55);
    const layer::LayerState at = objectLayer().evaluate(1.5);
    EXPECT_NEAR(objectLayer().position().x, at.position.x, 1e-3);
    EXPECT_NEAR(objectLayer().position().y, at.position.y, 1e-3);
    EXPECT_NEAR(objectLayer().bounds().size.width, at.bounds.size.width, 1e-3);
    EXPECT_GT(objectLayer().position().x, 250) << "the model has left the first state's centre (200)";

    runTo(2.5);
    ASSERT_EQ(container->count("end"), 2);
    EXPECT_NEAR(container->times("end")[1], 2.0, 1e-9);
    objectLayer().setPosition({10, 10});
    runTo(3);
    EXPECT_EQ(objectLayer().position(), gfx::Point(10, 10)) << "the timer stopped with the last run";
}

} // namespace unrecorded_start_test
