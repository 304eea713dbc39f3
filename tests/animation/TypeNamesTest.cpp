// Each class's own list of type names is what the creator answers to, and
// the option texts are read into the classes' settings when the page is
// read.
#include "AnimationTestSupport.h"

#include "animation/AdvanceAnimation.h"
#include "animation/AnimationCreator.h"
#include "animation/ClockRotateAnimation.h"
#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"
#include "animation/MoveFromBottomFadeInAnimation.h"
#include "animation/MoveFromLeftFadeInAnimation.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromTopFadeInAnimation.h"
#include "animation/MoveFromUp.h"
#include "animation/RotateAnimation.h"
#include "animation/RotateMoveInAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShakeAnimation.h"
#include "animation/WipeAnimation.h"

#include <set>
#include <string>
#include <typeindex>

using namespace animtest;

namespace {

// Checks two things about reading records: which class a type name creates, and which settings the
// option texts turn into. The first test walks the name lists of the classes and asks the creator
// for each name; the second decodes small records and reads the resulting fields. Nothing is
// played, so no view, layer or clock is involved.
struct Names {
    std::type_index type;
    // These are views into the class's static name list and own no characters.
    std::vector<std::string_view> names;
};

// Works for a class that has a static kTypeNames range. The type is stored as a type_index because
// a type_info cannot be copied.
template <class T>
Names names() {
    return {typeid(T), {T::kTypeNames.begin(), T::kTypeNames.end()}};
}

} // namespace

// Every name of every class makes that class, and no name is claimed twice.
TEST(TypeNames, EachClassNameMakesItsClass) {
    // A class is covered only if it is listed here, so a new animation class with its own names
    // needs an entry.
    const Names classes[] = {
        names<FadeInAnimation>(),  names<ScaleAnimation>(),        names<CustomScaleAnimation>(),
        names<RotateAnimation>(),  names<RotateMoveInAnimation>(), names<ClockRotateAnimation>(),
        names<ShakeAnimation>(),   names<MoveFromRight>(),         names<MoveFromUp>(),
        names<MoveFromRightFadeInAnimation>(), names<MoveFromLeftFadeInAnimation>(),
        names<MoveFromTopFadeInAnimation>(),   names<MoveFromBottomFadeInAnimation>(),
        names<AdvanceAnimation>(), names<WipeAnimation>(),
    };
    std::set<std::string_view> seen;
    for (const Names& c : classes) {
        for (std::string_view name : c.names) {
            auto made = AnimationCreator::createAnimation(name);
            // Stops the test on an unknown name, because the next check dereferences the pointer.
            ASSERT_TRUE(made) << name;
            // typeid on the object gives its exact dynamic type, so a base class or a subclass of
            // the expected one fails too.
            EXPECT_EQ(std::type_index(typeid(*made)), c.type) << name;
            EXPECT_TRUE(seen.insert(name).second) << name << " is claimed twice";
        }
    }
    // Counts distinct names over the listed classes. Adding or removing a type name means changing
    // this number.
    EXPECT_EQ(seen.size(), 30u);
}

// The scale rule and side, and the wipe's side, are settled when the page
// is read; the texts stay as the record names them.
TEST(TypeNames, OptionTextsAreReadOnce) {
    struct ScaleRow {
        const char* type;
        const char* rule;
        CustomScaleAnimation::Side side;
        CustomScaleAnimation::Rule expected;
        // Compared only in rows whose expected rule is Factor; the 0 in the other rows is just a
        // filler.
        float factor;
    };
    // Rule names are matched with their case: "max" is not a rule name, so it is read as a factor,
    // and with no number in it that gives 0. "2.5x" gives 2.5 from its leading number.
    const ScaleRow rows[] = {
        {"SCALE_HORZ", "Min", CustomScaleAnimation::Side::Width, CustomScaleAnimation::Rule::Min, 0},
        {"SCALE_VERT", "MaxMax", CustomScaleAnimation::Side::Height, CustomScaleAnimation::Rule::MaxMax, 0},
        {"SCALE_ALL", "MinMax", CustomScaleAnimation::Side::Both, CustomScaleAnimation::Rule::MinMax, 0},
        {"SCALE_ALL", "2.5x", CustomScaleAnimation::Side::Both, CustomScaleAnimation::Rule::Factor, 2.5f},
        {"SCALE_HORZ", "max", CustomScaleAnimation::Side::Width, CustomScaleAnimation::Rule::Factor, 0},
    };
    for (const ScaleRow& r : rows) {
        auto a = decodeData(std::string("<AnimationType>") + r.type + "</AnimationType><CustomProperties>" + r.rule +
                            "</CustomProperties>");
        // A cast to a reference throws on the wrong class, so the fields are never read from
        // another type.
        auto& s = dynamic_cast<CustomScaleAnimation&>(*a);
        EXPECT_EQ(s.side, r.side) << r.type << " " << r.rule;
        EXPECT_EQ(s.rule, r.expected) << r.type << " " << r.rule;
        if (r.expected == CustomScaleAnimation::Rule::Factor) {
            EXPECT_FLOAT_EQ(s.factor, r.factor) << r.rule;
        }
    }
    const std::pair<const char*, WipeAnimation::Side> wipes[] = {{"WIPEOUT_UP", WipeAnimation::Side::Up},
                                                                 {"WIPEOUT_DOWN", WipeAnimation::Side::Down},
                                                                 {"WIPEOUT_LEFT", WipeAnimation::Side::Left},
                                                                 {"WIPEOUT_RIGHT", WipeAnimation::Side::Right}};
    for (const auto& [type, side] : wipes) {
        auto a = decodeData(std::string("<AnimationType>") + type + "</AnimationType>");
        EXPECT_EQ(dynamic_cast<WipeAnimation&>(*a).side, side) << type;
    }
    // A wipe read from a record of another class runs nothing.
    auto other = base::make<WipeAnimation>();
    // Made directly, since the creator would answer this type name with a fade. The side then has
    // no wipe name to come from and stays None.
    other->decode(dataNode("<AnimationType>ANIMATION_FADEIN</AnimationType>"));
    EXPECT_EQ(other->side, WipeAnimation::Side::None);
}
