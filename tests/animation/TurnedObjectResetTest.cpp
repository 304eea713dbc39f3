// A turned object put back after a run: every class whose reset puts back
// the object's geometry gives it back its own size, centre and turn, however
// often it runs, is stopped or is played again after a kept run.
#include "AnimationTestSupport.h"

#include <cmath>
#include <numbers>

namespace turned_object_reset_test {

using namespace animtest;

constexpr double kTurn = std::numbers::pi / 6;   // 30 degrees
const gfx::Rect kUpright{100, 50, 200, 100};    // centre (200, 100)

std::string typed(const std::string& type, const std::string& extra) {
    return "<Animation><Data><AnimationType>" + type + "</AnimationType><Duration>1000</Duration>" + extra +
           "</Data></Animation>";
}

// One class; `xml` gives its "Animation" element with the keep flag's text.
struct Row {
    const char* label;
    std::string (*xml)(const std::string& keep);
};

const Row kRows[] = {
    {"zoom", [](const std::string& k) { return typed("ANIMATION_ZOOMOUT", k); }},
    {"custom scale",
     [](const std::string& k) { return typed("SCALE_ALL", k + "<CustomProperties>1.5</CustomProperties>"); }},
    {"move left", [](const std::string& k) { return typed("MOVE_LEFT", k + "<CustomProperties>40</CustomProperties>"); }},
    {"move down", [](const std::string& k) { return typed("MOVE_DOWN", k + "<CustomProperties>40</CustomProperties>"); }},
    {"float in right",
     [](const std::string& k) { return typed("FLOATIN_RIGHT", k + "<CustomProperties>40</CustomProperties>"); }},
    {"float in left",
     [](const std::string& k) { return typed("FLOATIN_LEFT", k + "<CustomProperties>40</CustomProperties>"); }},
    {"float in down",
     [](const std::string& k) { return typed("FLOATIN_DOWN", k + "<CustomProperties>40</CustomProperties>"); }},
    {"float in up", [](const std::string& k) { return typed("FLOATIN_UP", k + "<CustomProperties>40</CustomProperties>"); }},
    {"key-frame sequence",
     [](const std::string& k) {
         return typed("ANIMATION_SENIOR",
                      k + "<AnimationData><AnimationModels><AnimationModel><PointX>400</PointX><PointY>300</PointY>"
                          "<Duration>1000</Duration><ObjWidth>50</ObjWidth><ObjHeight>50</ObjHeight>"
                          "<ObjRotation>90</ObjRotation><ObjAlpha>1</ObjAlpha></AnimationModel>"
                          "</AnimationModels></AnimationData>");
     }},
    {"path, Bezier chain",
     [](const std::string& k) {
         return "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName><Data>"
                "<Duration>1000</Duration>" +
                k +
                "<PlayTimes>0</PlayTimes><Aspect>1</Aspect><Points><Point><X>200</X><Y>100</Y></Point>"
                "<Point><X>300</X><Y>300</Y></Point><Point><X>500</X><Y>200</Y></Point></Points></Data></Animation>";
     }},
    {"wipe entrance", [](const std::string& k) { return typed("WIPEOUT_LEFT", k); }},
    {"wipe exit", [](const std::string& k) { return typed("WIPEOUT_DOWN", k + "<AnimationEnterOrQuit>OUT_FLAG</AnimationEnterOrQuit>"); }},
};

class TurnedObjectReset : public AnimationFixture {
protected:
    // The model is the turned object as first placed.
    void expectPutBack(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(objectLayer().bounds().size.width, 200, 1e-3);
        EXPECT_NEAR(objectLayer().bounds().size.height, 100, 1e-3);
        EXPECT_NEAR(object->center().x, 200, 1e-3);
        EXPECT_NEAR(object->center().y, 100, 1e-3);
        EXPECT_NEAR(modelRotation(), kTurn, 1e-5);
    }
};

TEST_F(TurnedObjectReset, CompletedRunNotKeptStoppedOrPlayedAgain) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.label);

        // Completed runs with IsKeep off, three in a row: nothing adds up.
        makeObject(kUpright, kTurn);
        auto notKept = decodeXml(row.xml("<IsKeep>false</IsKeep>"));
        for (int run = 1; run <= 3; ++run) {
            const double t0 = now();
            start(*notKept);
            runTo(t0 + 1.5);
            EXPECT_EQ(container->count("end"), run);
            expectPutBack("not kept, run " + std::to_string(run));
        }

        // Stopped half-way.
        makeObject(kUpright, kTurn);
        auto stopped = decodeXml(row.xml(""));
        start(*stopped);
        runTo(now() + 0.5);
        stopped->stop();
        expectPutBack("stopped");

        // Kept, then played again: the new run starts from the first place.
        makeObject(kUpright, kTurn);
        auto kept = decodeXml(row.xml("<IsKeep>true</IsKeep>"));
        start(*kept);
        runTo(now() + 1.5);
        start(*kept);
        expectPutBack("played again after a kept run");
        kept->stop();
        container->calls.clear();
    }
}

} // namespace turned_object_reset_test
