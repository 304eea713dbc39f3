// The container and behaviour decoders and the page-body walk, on a
// portrait-and-landscape fixture book whose two pages carry the same
// objects.
#include "PageControllerFixture.h"

#include "animation/AdvanceAnimation.h"
#include "animation/AnimationDecoder.h"
#include "animation/FadeInAnimation.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXPageDecoder.h"
#include "components/image/ImageEntity.h"
#include "page/Component.h"
#include "page/KXBehaviorDecoder.h"
#include "page/KXContainerCreator.h"
#include "page/KXContainerDecoder.h"
#include "page/KXUtility.h"

#include "platform/base/Trace.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace pagetest;

namespace {

struct ObjectsBook {
    TempDir dir;
    // Members are set up in the order they are declared, so the directory must stand before the
    // path that is packed into it.
    std::string path = packFixture("objects", dir);

    ObjectsBook() {
        // Four different factors, so a swapped axis or a wrong pair changes the result. They are
        // static and outlive the test, which is why each book sets them anew.
        KXPageDecoder::setSX(0.5f);
        KXPageDecoder::setSY(0.25f);
        KXPageDecoder::setSX1(2.0f);
        KXPageDecoder::setSY1(4.0f);
        // Marks the book as having both orientations. Only then does a portrait page take the
        // second pair.
        KXPageDecoder::setHorVerMode(true);
    }

    std::shared_ptr<KXPageEntity> load(const std::string& id) {
        auto page = KXPageDecoder::decode(id, path);
        // Two steps: decode gives the page record, and load fills that same record in place, so
        // the caller gets a page whose objects can be looked up.
        KXPageDecoder::load(page.get(), path);
        return page;
    }
};

// Returns the first object with the id, passing over empty entries, and null when none matches.
// Callers have to check the result before they use it.
std::shared_ptr<KXContainerEntity> object(const KXPageEntity& page, const std::string& id) {
    for (const auto& c : page.containers)
        if (c && c->entityid == id) return c;
    return nullptr;
}

} // namespace

TEST(ContainerDecoder, ObjectsTakeTheFactorsOfTheirPagesOrientationAndTheBackgroundAlwaysTheFirstPair) {
    ObjectsBook book;
    struct Case {
        const char* page;
        float x, y, width, height;
        float modelX, modelY, modelWidth, modelHeight;
    };
    // Landscape page: (0.5, 0.25); portrait page of a two-orientation book: (2, 4).
    const Case cases[] = {
        {"land", 50, 50, 25, 15, 50, 12.5f, 20, 7.5f},
        {"port", 200, 800, 100, 240, 200, 200, 80, 120},
    };
    // Both rows come from the same authored numbers, since the two pages carry the same objects.
    // For example x = 100 gives 100 * 0.5 = 50 in landscape and 100 * 2 = 200 in portrait, and y =
    // 200 gives 200 * 0.25 = 50 and 200 * 4 = 800.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto page = book.load(c.page);
        ASSERT_TRUE(page->isLoaded);
        auto hero = object(*page, "hero");
        ASSERT_TRUE(hero);
        EXPECT_FLOAT_EQ(hero->x, c.x);
        EXPECT_FLOAT_EQ(hero->y, c.y);
        EXPECT_FLOAT_EQ(hero->width, c.width);
        EXPECT_FLOAT_EQ(hero->height, c.height);
        EXPECT_FLOAT_EQ(hero->rotation, 30) << "the rotation is not scaled";

        // The key-frame models are scaled with the object's own pair.
        ASSERT_EQ(hero->animations.size(), 3u);
        // The list holds base pointers, so the key-frame models can be reached only after a cast.
        // The third animation is the one that has them.
        auto advance = std::dynamic_pointer_cast<AdvanceAnimation>(hero->animations[2]);
        ASSERT_TRUE(advance);
        ASSERT_EQ(advance->models.size(), 2u);
        const auto& m = advance->models[1];
        EXPECT_FLOAT_EQ(m.pointx, c.modelX);
        EXPECT_FLOAT_EQ(m.pointy, c.modelY);
        EXPECT_FLOAT_EQ(m.objwidth, c.modelWidth);
        EXPECT_FLOAT_EQ(m.objheight, c.modelHeight);
        // The start position of the model is scaled by the same pair as the rest. In landscape
        // modelX 50 gives 5 and modelY 12.5 gives 5, in portrait both expectations are four and
        // sixteen times that.
        EXPECT_FLOAT_EQ(m.objx, c.modelX / 10);
        EXPECT_FLOAT_EQ(m.objy, c.modelY * 0.4f);

        ASSERT_TRUE(page->background);
        EXPECT_EQ(page->background->entityid, "paper");
        // The same 5 is expected on both pages. With the second pair the portrait background would
        // land elsewhere, as its factors are four and sixteen times as large.
        EXPECT_FLOAT_EQ(page->background->x, 5);
        EXPECT_FLOAT_EQ(page->background->y, 5);
        // The background is read last, so the animation decoder keeps its pair.
        EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 0.5f);
        EXPECT_FLOAT_EQ(AnimationDecoder::getSY(), 0.25f);
    }
}

TEST(ContainerDecoder, ReadsTheCommonFieldsByTheirOwnRules) {
    ObjectsBook book;
    auto page = book.load("land");

    // The banner object maps to no record and is left out of the page.
    ASSERT_EQ(page->containers.size(), 2u);
    EXPECT_EQ(page->containers[0]->entityid, "hero");
    EXPECT_EQ(page->containers[1]->entityid, "plain");

    auto hero = page->containers[0];
    // typeid compares the exact class, where a dynamic cast would also accept a class derived from
    // it.
    EXPECT_EQ(typeid(*hero), typeid(ImageEntity)) << "an image object gets the image record";
    EXPECT_EQ(hero->name, "Hero");
    EXPECT_FLOAT_EQ(hero->alpha, 0.4f);
    EXPECT_EQ(hero->repeatCount, 3);
    EXPECT_TRUE(hero->isHideAtBegining) << "\"0\" is a flag text other than \"false\"";
    EXPECT_FALSE(hero->isPlayAnimationAtBegining) << "the empty text is NO by the platform's rule";
    EXPECT_TRUE(hero->isPlayCacheAnimationAtBegining) << "and YES by the flag-text rule";
    EXPECT_TRUE(hero->isPlayAudioOrVideoAtBegining);
    EXPECT_TRUE(hero->isPlayCacheAudioOrVideoAtBegining);
    EXPECT_TRUE(hero->isPlayAtBegining);
    EXPECT_FALSE(hero->isEnableGyroHor);
    EXPECT_TRUE(hero->isPushBack);
    EXPECT_TRUE(hero->isStroyTelling);
    EXPECT_EQ(hero->dataid, "hero.png");
    EXPECT_FALSE(hero->isUseSlide) << "the true text is exact";
    EXPECT_TRUE(hero->isPageInnerSlide);
    EXPECT_FLOAT_EQ(hero->sliderX, 12.5f);
    EXPECT_FLOAT_EQ(hero->sliderVerRate, 0.25f);

    ASSERT_EQ(hero->beLinkageArray.size(), 2u);
    EXPECT_EQ(hero->beLinkageArray[0].linkID, "ad");
    EXPECT_FLOAT_EQ(hero->beLinkageArray[0].rate, 0.5f);
    EXPECT_EQ(hero->beLinkageArray[1].linkID, "plain");
    EXPECT_FLOAT_EQ(hero->beLinkageArray[1].rate, 2.0f);

    // The object's centre, then the authored points as they stand.
    const std::vector<KXStoryPoint> points = {{62.5f, 57.5f}, {10, 20}, {30, 40}};
    // The centre is worked out from the scaled frame: 50 + 25 / 2 = 62.5 and 50 + 15 / 2 = 57.5.
    // The points after it are not multiplied by the page's factors.
    EXPECT_EQ(hero->stroyTellPt, points);

    ASSERT_EQ(hero->animations.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<FadeInAnimation>(hero->animations[0]));
    EXPECT_EQ(typeid(*hero->animations[1]), typeid(Animation)) << "an unknown type is the plain animation";

    ASSERT_EQ(hero->behaviors.size(), 2u);
    const auto& click = *hero->behaviors[0];
    EXPECT_EQ(click.eventName, "BEHAVIOR_ON_CLICK");
    EXPECT_EQ(click.functionObjectID, "plain");
    EXPECT_EQ(click.functionName, "FUNCTION_SHOW");
    EXPECT_EQ(click.value, "7");
    EXPECT_EQ(click.behaviorValue, "spot");
    EXPECT_FALSE(click.isRepeat);
    const auto& up = *hero->behaviors[1];
    EXPECT_EQ(up.value, "") << "no \"Value\" leaves the value empty";
    EXPECT_TRUE(up.isRepeat) << "the empty text is YES";

    // Missing elements read as empty: numbers 0, flags NO, alpha 1.0.
    auto plain = page->containers[1];
    EXPECT_FLOAT_EQ(plain->x, 100);
    EXPECT_FLOAT_EQ(plain->y, 0);
    EXPECT_FLOAT_EQ(plain->width, 0);
    EXPECT_FLOAT_EQ(plain->alpha, 1.0f);
    // One pass. The value matters, because a repeat count of 0 makes a sequence run until it is
    // stopped.
    EXPECT_EQ(plain->repeatCount, 1);
    EXPECT_FALSE(plain->isHideAtBegining);
    EXPECT_FALSE(plain->isPlayAtBegining);
    EXPECT_TRUE(plain->stroyTellPt.empty()) << "no \"Pt\": not even the centre";
    EXPECT_TRUE(plain->behaviors.empty());

    // An object may stand in more than one group, as "plain" does here. The delays form a separate
    // list with one entry per group in this book, and keep their fractions.
    const std::vector<std::vector<std::string>> groups = {{"hero", "plain"}, {"plain"}};
    EXPECT_EQ(page->groups, groups);
    EXPECT_EQ(page->groupDelay, (std::vector<float>{500.0f, 1250.5f}));
}

TEST(ContainerDecoder, WithoutAnElementGivesNoRecordButStillHandsOverTheFactors) {
    // The factors are handed to the animation decoder before the missing element is noticed. They
    // are shared, static values, so they stay set for whatever is decoded next.
    EXPECT_FALSE(KXContainerDecoder::decode(std::nullopt, 3.0f, 5.0f));
    EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 3.0f);
    EXPECT_FLOAT_EQ(AnimationDecoder::getSY(), 5.0f);
}

namespace {

// Notes what is already read when each hook runs.
class HookProbe : public KXContainerEntity {
public:
    std::vector<std::string> log;
    void decode(const xml::Node& container) override {
        // The logged x tells whether scaling is done by then, and the two sizes tell whether the
        // lists have been filled yet.
        log.push_back("decode " + container.name() + " x=" + std::to_string(int(x)) +
                      " behaviors=" + std::to_string(behaviors.size()) +
                      " animations=" + std::to_string(animations.size()));
        alpha = 0.9f;   // a hook may override a common field
    }
    void decodeData(const std::optional<xml::Node>& data) override {
        // The data element is optional for a record, so the hook must be ready to get none.
        log.push_back("decodeData " + (data ? data->name() : std::string("none")));
    }
};

} // namespace

TEST(ContainerDecoder, RecordHooksRunAfterTheCommonFieldsAndBeforeBehavioursAndAnimations) {
    auto doc = xml::Document::parse(R"(<Container>
        <ID>probe</ID><X>40</X><Alpha>0.2</Alpha>
        <Behaviors><Behavior><EventName>BEHAVIOR_ON_CLICK</EventName></Behavior></Behaviors>
        <Animations><Animation><Data><AnimationType>ANIMATION_FADEIN</AnimationType></Data></Animation></Animations>
        <Component><ClassName>x</ClassName><Data><LocalSourceID>a</LocalSourceID></Data></Component>
      </Container>)");
    ASSERT_TRUE(doc);
    HookProbe probe;
    // decode picks the record class by itself, so the probe goes straight to readRecord, which
    // fills the record it is given. X is 40 and the factor 0.5, hence "x=20" in the log.
    KXContainerDecoder::readRecord(probe, doc->root(), 0.5f, 1.0f);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"decode Container x=20 behaviors=0 animations=0", "decodeData Data"}));
    // The document says 0.2. That 0.9 survives shows that no common field is written again after
    // the hook.
    EXPECT_FLOAT_EQ(probe.alpha, 0.9f);
    // The hook saw both lists empty and now each has its entry, so they were read after it.
    EXPECT_EQ(probe.behaviors.size(), 1u);
    EXPECT_EQ(probe.animations.size(), 1u);
}

TEST(ContainerDecoder, CreateContainerLinksRecordComponentAndPage) {
    PageHarness h;
    auto record = makeRecord("r");
    auto k = KXContainerDecoder::createContainer(record, h.pc);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->entity, record);
    // The link to the page is a weak one and has to be locked before it can be compared. A
    // container therefore does not keep its page alive.
    EXPECT_EQ(k->pageController.lock(), h.pc);
    ASSERT_TRUE(k->component) << "a record class not built yet gets the plain component";
    EXPECT_EQ(typeid(*k->component), typeid(Component));
    // The link runs both ways: the component finds its container again, and through it the same
    // record object, not a copy.
    EXPECT_EQ(k->component->container(), k);
    EXPECT_EQ(k->component->containerEntity(), record);
}

TEST(ContainerDecoder, FlagTextRule) {
    struct Case {
        // The optional keeps a missing element apart from an empty one. The two read differently:
        // none is NO, empty is YES.
        std::optional<std::string> text;
        bool value;
    };
    // Only the exact text "false" and a missing element give NO. "FALSE" differs in case and so
    // counts as YES, and so does "0".
    const Case cases[] = {{std::nullopt, false}, {"false", false}, {"", true}, {"0", true}, {"FALSE", true},
                          {"true", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(KXUtility::stringToBoolean(c.text), c.value) << c.text.value_or("<none>");
        // There are two entry points to this rule, and both go through the same table so that they
        // cannot drift apart.
        EXPECT_EQ(KXBehaviorDecoder::getBooleanType(c.text), c.value) << c.text.value_or("<none>");
    }
}

TEST(ContainerDecoder, ThreeFlagsThreeReadings) {
    // "IsPushBack" is read by the platform's boolean rule, "IsEnableGyroHor"
    // by the flag-text rule and "IsStroyTelling" as exactly "true"; a
    // missing element leaves each NO. The object is a film, whose record
    // keeps the common reading of each.
    struct Case {
        std::optional<std::string> text;
        bool pushBack, gyro, storyTelling;
    };
    // "0" and the empty text tell the first two rules apart: NO for the platform, YES for the flag
    // text. "TRUE" singles out the third, as the platform's rule ignores case and the exact
    // comparison does not.
    const Case cases[] = {
        {std::nullopt, false, false, false},
        {"0", false, true, false},
        {"", false, true, false},
        {"TRUE", true, true, false},
        {"true", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        std::string flags;
        // Without a text the three elements are left out altogether. With the empty text they are
        // written but have no content, which is a different case.
        if (c.text)
            for (const char* name : {"IsPushBack", "IsEnableGyroHor", "IsStroyTelling"})
                flags += std::string("<") + name + ">" + *c.text + "</" + name + ">";
        auto doc = xml::Document::parse("<Container><ID>film</ID>" + flags +
                                        "<Component><ClassName>com.kx.flex.components.objects.kxVideo::"
                                        "KXLocalVideoComponent</ClassName></Component></Container>");
        ASSERT_TRUE(doc);
        auto record = KXContainerDecoder::decode(doc->root(), 1.0f, 1.0f);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isPushBack, c.pushBack);
        EXPECT_EQ(record->isEnableGyroHor, c.gyro);
        EXPECT_EQ(record->isStroyTelling, c.storyTelling);
    }
}

TEST(ContainerDecoder, ObjectsWithoutARegisteredRecordClassAreTracedByTheirClassPath) {
    // The counter's row, taken out for the test and put back after it.
    KXContainerCreator::Maker counter;
    // Keeps the maker now registered, because taking the row out would lose it.
    for (const auto& row : KXContainerCreator::typeRows())
        if (row.key == "Counter") counter = row.make;
    KXContainerCreator::registerType("Counter", nullptr);
    // The registry is shared by the whole test program. A destructor puts the row back even when a
    // fatal check leaves the test early, so later tests still find the counter.
    struct PutBack {
        KXContainerCreator::Maker make;
        ~PutBack() { KXContainerCreator::registerType("Counter", make); }
    } putBack{counter};
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    auto doc = xml::Document::parse("<Container><ID>c</ID><Component><ClassName>com.kx.flex.components.objects."
                                    "counter::KXCounterComponent</ClassName></Component></Container>");
    ASSERT_TRUE(doc);
    auto record = KXContainerDecoder::decode(doc->root(), 1.0f, 1.0f);
    base::setTraceSink(nullptr);
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(KXContainerEntity)) << "the plain record stands in";
    // One object gives exactly one trace. The check is fatal because the next line reads the first
    // entry.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("counter::KXCounterComponent"), std::string::npos) << traces[0];
}

TEST(ContainerDecoder, GroupDelaysThatAreNotFiniteOrBeyondADayReadAsZero) {
    // The limit is 24 * 60 * 60 * 1000 = 86400000 ms, and a delay of exactly that much is still
    // accepted. 1e400 is too large for a double, 86500000 is over the limit and -1e12 lies far on
    // the other side.
    auto doc = xml::Document::parse(R"(<Page><PlaySequenceDelay>
        <Delay>1500</Delay><Delay>1e400</Delay><Delay>86500000</Delay><Delay>86400000</Delay><Delay>-1e12</Delay>
      </PlaySequenceDelay></Page>)");
    ASSERT_TRUE(doc);
    KXPageEntity page;
    // Walks a body parsed in memory, so this test needs no book or page file.
    KXContainerDecoder::walkPageBody(page, doc->root());
    // A rejected delay becomes 0 and keeps its place in the list. Dropping it would shift the
    // later delays to other positions.
    EXPECT_EQ(page.groupDelay, (std::vector<float>{1500.0f, 0.0f, 0.0f, 86400000.0f, 0.0f}));
}
