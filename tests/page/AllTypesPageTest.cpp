// The fixture page with one object per animation type, all played when the
// page begins, with auto-play on: read through the real readers, each
// object's animation starts and ends at its time, the page's count falls to
// zero when the last one ends, and the page asks for the next page exactly
// 2 s later. Once in process (the objects on plain views), once end to end
// through the pagerun tool.
#include "PageControllerFixture.h"
#include "PagerunLauncher.h"

#include "animation/AdvanceAnimation.h"
#include "animation/ClockRotateAnimation.h"
#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"
#include "animation/MoveFromBottomFadeInAnimation.h"
#include "animation/MoveFromLeftFadeInAnimation.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromTopFadeInAnimation.h"
#include "animation/MoveFromUp.h"
#include "animation/MovementAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/RotateMoveInAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShakeAnimation.h"
#include "animation/WipeAnimation.h"
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/base/Trace.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <sys/wait.h>
#include <typeindex>
#include <vector>

using namespace pagetest;

namespace {

constexpr const char* kFixture = "alltypes";

// Each object of the page: its animation's class, and when the animation
// starts and ends (its delay, and delay + duration × repeats).
struct Step {
    const char* id;
    std::type_index type;
    double start;
    double end;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"fade", typeid(FadeInAnimation), 0, 1.0},
        {"zoom", typeid(ScaleAnimation), 0, 1.25},
        {"scale", typeid(CustomScaleAnimation), 0, 1.5},
        {"flip", typeid(RotateAnimation), 0.75, 1.75},
        {"turn", typeid(RotateMoveInAnimation), 0, 2.0},
        {"spin", typeid(ClockRotateAnimation), 0, 2.25},          // 0.75 s three times
        {"swing", typeid(ShakeAnimation), 0, 2.5},                // 1 s two and a half times
        {"move", typeid(MoveFromRight), 0, 2.75},
        {"drop", typeid(MoveFromUp), 2.0, 3.0},
        {"floatRight", typeid(MoveFromRightFadeInAnimation), 0, 3.25},
        {"floatLeft", typeid(MoveFromLeftFadeInAnimation), 2.0, 3.5},
        {"floatDown", typeid(MoveFromTopFadeInAnimation), 0, 3.75},
        {"floatUp", typeid(MoveFromBottomFadeInAnimation), 0, 4.0},
        {"senior", typeid(AdvanceAnimation), 2.25, 4.25},
        {"wipe", typeid(WipeAnimation), 3.0, 4.5},
        {"path", typeid(MovementAnimation), 0, 5.0},               // 2.5 s twice
    };
    return table;
}

constexpr double kLastEnd = 5.0;

// A timeline line as pagerun prints it.
std::string at(double t, const std::string& text) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8.3f  ", t);
    return buf + text + "\n";
}

std::string event(const char* name, const std::string& id) {
    return std::string("trace: runBehavior: ") + name + " FUNCTION_SHOW " + id;
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// Every object starts and ends once, at its time.
void expectEveryStartAndEnd(const std::string& timeline) {
    for (const Step& s : steps()) {
        SCOPED_TRACE(s.id);
        const std::string play = event("BEHAVIOR_ON_ANIMATION_PLAY", s.id);
        const std::string end = event("BEHAVIOR_ON_ANIMATION_END", s.id);
        EXPECT_NE(timeline.find(at(s.start, play)), std::string::npos) << timeline;
        EXPECT_NE(timeline.find(at(s.end, end)), std::string::npos) << timeline;
        EXPECT_EQ(occurrences(timeline, " " + play + "\n"), 1);
        EXPECT_EQ(occurrences(timeline, " " + end + "\n"), 1);
    }
}

struct Fixture {
    TempDir dir;
    std::string root = packFixture(kFixture, dir);
    std::shared_ptr<KXBookEntity> book;
    std::shared_ptr<KXPageEntity> page;

    // Reads the book and the page as pagerun does.
    Fixture() {
        book = KXBookDecoder::decode(root);
        if (!book) return;
        KXPageDecoder::setHorVerMode(book->isVerHorMode);
        page = KXPageDecoder::decode(kFixture, root);
        if (!page) return;
        // The body (the objects and their animations), as loading the page does.
        if (!page->isLoaded) KXPageDecoder::load(page.get(), root);
        page->width = static_cast<float>(page->contentWidth > 0 ? page->contentWidth : book->width);
        page->height = static_cast<float>(page->contentHeight > 0 ? page->contentHeight : book->height);
    }
};

} // namespace

TEST(AllTypesPage, EveryTypePlaysToItsEndAndThePageTurnsTwoSecondsAfterTheLast) {
    Fixture f;
    ASSERT_TRUE(f.book);
    ASSERT_TRUE(f.page);
    const auto records = f.page->containers;
    ASSERT_EQ(records.size(), steps().size());
    std::set<std::type_index> classes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Step& s = steps()[i];
        SCOPED_TRACE(s.id);
        ASSERT_EQ(records[i]->entityid, s.id);
        ASSERT_EQ(records[i]->animations.size(), 1u);
        const Animation& a = *records[i]->animations[0];
        EXPECT_EQ(std::type_index(typeid(a)), s.type);
        EXPECT_TRUE(records[i]->isPlayAnimationAtBegining);
        classes.insert(typeid(a));
    }
    EXPECT_EQ(classes.size(), 16u) << "one object per animation class";

    // The page's own records, each on a plain view.
    PageHarness h;
    h.pc->setBookEntity(f.book);
    h.pc->setRootPath(f.root);
    h.pc->setIsAutoPlay(true);
    f.page->containers.clear();
    h.pc->loadEntity(f.page);
    for (const auto& record : records) h.add<ViewComponent>(record);
    h.show();

    std::string timeline;
    base::setTraceSink([&timeline](const base::TraceRecord& r) {
        timeline += at(base::RunLoop::main().now(), "trace: " + r.function + ": " + r.message);
    });
    h.pc->beginView();
    EXPECT_EQ(h.pc->playCounter, 16);
    base::RunLoop::main().runUntil(kLastEnd - 0.001);
    EXPECT_EQ(h.pc->playCounter, 1) << "the path still plays";
    base::RunLoop::main().runUntil(kLastEnd);
    EXPECT_EQ(h.pc->playCounter, 0);
    base::RunLoop::main().runUntil(kLastEnd + 2.0 - 0.001);
    EXPECT_TRUE(h.turner->nextPageTimes.empty());
    base::RunLoop::main().runUntil(30);
    base::setTraceSink({});

    expectEveryStartAndEnd(timeline);
    ASSERT_EQ(h.turner->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(h.turner->nextPageTimes[0], kLastEnd + 2.0);
}

TEST(AllTypesPage, PagerunPlaysThePageToItsEndAndAsksForTheNextPage) {
    Fixture f;
    ASSERT_TRUE(f.page);
    ASSERT_FALSE(f.page->containers.empty());
    // The objects are image objects, whose views the animations move.
    auto component = ComponentCreator::createComponent(f.page->containers.front());
    ASSERT_TRUE(component && component->uicomponent) << "the fixture's objects must be built with a view";

    const PagerunResult r = pagerun(f.root + " " + kFixture + " --for 8 --autoplay");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(at(0, "count: page 16, group 0")), std::string::npos) << r.out;
    expectEveryStartAndEnd(r.out);
    EXPECT_NE(r.out.find(at(kLastEnd, "count: page 0, group 0")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(at(kLastEnd + 2.0, "turn: next page requested")), std::string::npos) << r.out;
    EXPECT_EQ(occurrences(r.out, "turn:"), 1) << r.out;
    EXPECT_NE(r.out.find(at(8, "end")), std::string::npos) << r.out;
}
