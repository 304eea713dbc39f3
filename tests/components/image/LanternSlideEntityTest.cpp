// The lantern slideshow record: every key of its "Data" element read in one
// table of records, the type and direction codes, the start and loop flags
// it hands on, and the factory rows that make it and its component.
#include "ImageFixture.h"

#include "components/image/LanternSlideComponent.h"
#include "components/image/LanternSlideEntity.h"

#include "page/ComponentCreator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace lantern_slide_entity_test {

using namespace imagetest;

// Goes into the ClassName element of every object built here. The casts to LanternSlideEntity
// below succeed only if decoding picks that record for this exact text.
const char* const kClassName = "com.kx.flex.components.objects.effect::KXSliderEffectComponent";

// Both arguments are pasted in as raw XML, so they must be well formed. containerFlags lands
// beside the frame elements and data lands inside Data, after LocalSourceID; a key passed through
// the wrong argument ends up in the wrong element. The fixed "m" and the frame 10, 20, 300, 200
// are expected again by the checks below.
std::string slideObject(const std::string& containerFlags, const std::string& data) {
    std::ostringstream o;
    o << "<Container><ID>s</ID><X>10</X><Y>20</Y><Width>300</Width><Height>200</Height>" << containerFlags
      << "<Component><ClassName>" << kClassName << "</ClassName><Data><LocalSourceID>m</LocalSourceID>" << data
      << "</Data></Component></Container>";
    return o.str();
}

// Writes all five elements even for empty arguments, so "" gives an empty element rather than a
// missing one. The sparse case further down spells out its own XML for that reason.
std::string image(const std::string& type, const std::string& dir, const std::string& delay,
                  const std::string& duration, const std::string& source) {
    return "<Image><AniType>" + type + "</AniType><AniProperty>" + dir + "</AniProperty><Delay>" + delay +
           "</Delay><Duration>" + duration + "</Duration><SourceID>" + source + "</SourceID></Image>";
}

// Belongs in containerFlags. The spelling of the key is part of what is matched: the rows that
// expect autoPlay from it depend on it letter for letter.
const char* const kAutoStart = "<IsPlayAnimationAtBegining>true</IsPlayAnimationAtBegining>";

TEST(LanternSlideEntity, ReadsEveryKeyOfItsDataElement) {
    // The two images differ in every field, so lists filled in the wrong order or from the wrong
    // element show up.
    const std::string twoImages = "<Images>" + image("transitionPush", "left", "1000", "500", "a.png") +
                                  image("cubeEffect", "up", "2000", "750", "b.png") + "</Images>";
    struct Case {
        const char* name;
        std::string flags;   // inside the Container element
        std::string data;    // inside the Data element
        // The rows fill these six by position. Reordering them still compiles but silently changes
        // what each row expects.
        bool click, slide, loop, endToStart, autoPlay, loopPlay;
        std::vector<std::string> images;
    };
    // autoPlay is expected only where a start flag and images come together. loopPlay is expected
    // only in the last row, which adds IsLoop to both; the row with IsLoop and a start flag but no
    // images keeps isLoop true and the other two false. Looping images without a start flag have
    // no row.
    const Case cases[] = {
        {"nothing: both switches, no images", "", "", true, true, false, false, false, false, {}},
        {"slide only", "", "<SwitchType>slide</SwitchType>", false, true, false, false, false, false, {}},
        {"click only", "", "<SwitchType>click</SwitchType>", true, false, false, false, false, false, {}},
        {"Slide in capitals is neither", "", "<SwitchType>Slide</SwitchType>", true, true, false, false, false,
         false, {}},
        {"loop and wrap exactly true", "", "<IsLoop>true</IsLoop><IsEndToStart>true</IsEndToStart>", true, true,
         true, true, false, false, {}},
        {"loop in capitals is no loop", "", "<IsLoop>TRUE</IsLoop><IsEndToStart>yes</IsEndToStart>", true, true,
         false, false, false, false, {}},
        {"a loop without images does not set the base loop flag", kAutoStart, "<IsLoop>true</IsLoop>", true,
         true, true, false, false, false, {}},
        {"images without a start flag do not play by themselves", "", twoImages, true, true, false, false, false,
         false, {"a.png", "b.png"}},
        {"images with the animation start flag play by themselves", kAutoStart, twoImages, true, true, false,
         false, true, false, {"a.png", "b.png"}},
        {"images with the media start flag play by themselves",
         "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>", twoImages, true, true, false,
         false, true, false, {"a.png", "b.png"}},
        {"a looping show tells the page not to wait", kAutoStart, "<IsLoop>true</IsLoop>" + twoImages, true, true,
         true, false, true, true, {"a.png", "b.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives null for any other record type, and the assertion then leaves the whole
        // test, so later rows do not run.
        auto record = std::dynamic_pointer_cast<LanternSlideEntity>(decodeRecord(slideObject(c.flags, c.data)));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isClickSwitch, c.click);
        EXPECT_EQ(record->isSlideSwitch, c.slide);
        EXPECT_EQ(record->isLoop, c.loop);
        EXPECT_EQ(record->isEndToStart, c.endToStart);
        EXPECT_EQ(record->isAutoPlay, c.autoPlay);
        EXPECT_EQ(record->isLoopPlay, c.loopPlay);
        // These three have one expected value for all rows: no key in the table may move them.
        EXPECT_FALSE(record->isSwipe);
        EXPECT_EQ(record->swipeDir, 0);
        EXPECT_EQ(record->loopCount, 0);
        EXPECT_EQ(record->showImgArr, c.images);
        EXPECT_EQ(record->dataid, "m");
        // The four animation lists run parallel to showImgArr, one entry per image, so their
        // lengths must agree.
        const std::size_t n = c.images.size();
        EXPECT_EQ(record->animationTypeArr.size(), n);
        EXPECT_EQ(record->animationDirArr.size(), n);
        EXPECT_EQ(record->animationDelayArr.size(), n);
        EXPECT_EQ(record->animationDurationArr.size(), n);
        // Rows have either no images or the same two. A new row with another count would have only
        // its list lengths checked here, and one with two different images would fail.
        if (n == 2) {
            EXPECT_EQ(record->animationTypeArr, (std::vector<int>{1, 4}));
            EXPECT_EQ(record->animationDirArr, (std::vector<int>{1, 2}));
            // Delay and duration stay as the text of the element; they are not turned into
            // numbers.
            EXPECT_EQ(record->animationDelayArr, (std::vector<std::string>{"1000", "2000"}));
            EXPECT_EQ(record->animationDurationArr, (std::vector<std::string>{"500", "750"}));
        }
    }
}

TEST(LanternSlideEntity, TypeAndDirectionTextsGiveTheirCodesExactly) {
    // Matching is case-sensitive, and unknown or empty text falls back to 0, the code of
    // transitionFade. "PageCurl" therefore gives 0 where "pageCurl" gives 8.
    const std::pair<const char*, int> types[] = {
        {"transitionFade", 0}, {"transitionPush", 1}, {"transitionReveal", 2}, {"transitionMoveIn", 3},
        {"cubeEffect", 4},     {"suckEffect", 5},     {"flipEffect", 6},       {"rippleEffect", 7},
        {"pageCurl", 8},       {"pageUnCurl", 9},     {"PageCurl", 0},         {"", 0},
        {"oglFlip", 0},
    };
    std::string images;
    // All types go into one record in table order, so entry i of the decoded list belongs to row
    // i.
    for (const auto& [text, code] : types) images += image(text, "", "", "", "x.png");
    auto record = std::dynamic_pointer_cast<LanternSlideEntity>(decodeRecord(slideObject("", "<Images>" + images + "</Images>")));
    ASSERT_TRUE(record);
    // Must stop the test on a mismatch, because the loop below indexes the list by the table's
    // length.
    ASSERT_EQ(record->animationTypeArr.size(), std::size(types));
    for (std::size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(record->animationTypeArr[i], types[i].second) << types[i].first;

    // Unlike types, unknown directions have a code of their own, 4, so they cannot be mistaken for
    // "right", which is 0.
    const std::pair<const char*, int> directions[] = {
        {"right", 0}, {"left", 1}, {"up", 2}, {"down", 3}, {"Right", 4}, {"", 4}, {"top", 4},
    };
    for (const auto& [text, code] : directions) EXPECT_EQ(LanternSlideEntity::directionCode(text), code) << text;

    // A missing element inside an image reads as empty text.
    auto sparse = std::dynamic_pointer_cast<LanternSlideEntity>(
        decodeRecord(slideObject("", "<Images><Image><SourceID>only.png</SourceID></Image></Images>")));
    ASSERT_TRUE(sparse);
    // Empty text takes the fallback codes, 0 for type and 4 for direction. Each list still gets
    // its entry and stays in step with the images.
    EXPECT_EQ(sparse->animationTypeArr, std::vector<int>{0});
    EXPECT_EQ(sparse->animationDirArr, std::vector<int>{4});
    EXPECT_EQ(sparse->animationDelayArr, std::vector<std::string>{""});
    EXPECT_EQ(sparse->animationDurationArr, std::vector<std::string>{""});
}

TEST(LanternSlideEntity, IsMadeByTheFactoriesFromItsClassName) {
    auto record = decodeRecord(slideObject("", "<Images>" + image("", "", "1000", "500", "a.png") + "</Images>"));
    ASSERT_TRUE(record);
    // Comparing typeid of the pointed-to objects demands the exact class; a subclass would pass a
    // dynamic cast but fails here.
    EXPECT_EQ(typeid(*record), typeid(LanternSlideEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(LanternSlideComponent));
    ASSERT_TRUE(component->uicomponent);
    // The frame comes from the X, Y, Width and Height that slideObject writes, carried through the
    // record to the view.
    EXPECT_EQ(component->uicomponent->frame(), (gfx::Rect{10, 20, 300, 200}));
}

} // namespace lantern_slide_entity_test
