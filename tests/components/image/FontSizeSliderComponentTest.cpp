// The font-size slider: what its record reads (one table), the slider it
// builds, the sizes it posts while the thumb moves, the rolling text that
// follows it, where its thumb starts when its page is shown again, and the
// factory row that makes it.
#include "RollingTextFixture.h"

#include "page/ComponentCreator.h"
#include "page/KXContainer.h"
#include "page/KXContainerCreator.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <typeinfo>

#include <sys/inotify.h>
#include <unistd.h>

namespace font_size_slider_component_test {

using namespace texttest;
using imagetest::ImagePage;

// Wraps the data in a slider object with a 300 by 40 frame and runs it through the decoder. A
// record of another type is reported as a failure but still comes back as null, so a caller checks
// the result before reading its fields.
std::shared_ptr<FontSizeSliderEntity> record(const std::string& data) {
    auto r = std::dynamic_pointer_cast<FontSizeSliderEntity>(
        imagetest::decodeRecord(slider("s", gfx::Rect{0, 0, 300, 40}, data)));
    EXPECT_TRUE(r) << data;
    return r;
}

TEST(FontSizeSliderEntity, ReadsItsSizesAsIntegers) {
    struct Case {
        const char* name;
        std::optional<int> stored;   // "SStaticFontSize" before the read
        std::string data;
        float max, min, current;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, "", 30, 12, 0},
        {"all three", std::nullopt, "<MaxSize>40</MaxSize><MinSize>10</MinSize><CurrentSize>20</CurrentSize>", 40, 10,
         20},
        {"fractions are cut", std::nullopt, "<MaxSize>24.8</MaxSize><MinSize> 9.9</MinSize>", 24, 9, 0},
        {"empty maximum", std::nullopt, "<MaxSize/>", 0, 12, 0},
        {"no number", std::nullopt, "<MinSize>small</MinSize>", 30, 0, 0},
        {"signed", std::nullopt, "<MinSize>-5</MinSize>", 30, -5, 0},
        {"stored size wins", 22, "<CurrentSize>16</CurrentSize>", 30, 12, 22},
        {"stored size needs the element", 22, "<MaxSize>28</MaxSize>", 28, 12, 0},
        {"element without a stored size", std::nullopt, "<CurrentSize>16</CurrentSize>", 30, 12, 16},
        {"not scaled", std::nullopt, "<MaxSize>100</MaxSize>", 100, 12, 0},
    };
    for (const auto& c : cases) {
        // The store outlives a row, and a stored size beats the record's own element. Without this
        // removal the 22 set by an earlier row would replace the 16 expected in "element without a
        // stored size".
        base::UserDefaults::standard().remove("SStaticFontSize");
        if (c.stored) base::UserDefaults::standard().set("SStaticFontSize", base::Value(*c.stored));
        auto e = record(c.data);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->maxFontSize, c.max) << c.name;
        EXPECT_EQ(e->minFontSize, c.min) << c.name;
        // Zero stands for "no current size", for instance when a size is stored but the record has
        // no CurrentSize element. The minimum is not filled in here; the slider's own range lifts
        // the thumb later.
        EXPECT_EQ(e->curFontSize, c.current) << c.name;
        // The slider never writes the shared size.
        if (!c.stored) {
            EXPECT_TRUE(base::UserDefaults::standard().get("SStaticFontSize").isNull()) << c.name;
        }
    }
    // A stored value that is not a number is no size.
    base::UserDefaults::standard().set("SStaticFontSize", base::Value("22"));
    // The stored "22" is text and not an integer, so the reading falls back to the element's 16.
    EXPECT_EQ(record("<CurrentSize>16</CurrentSize>")->curFontSize, 16);
}

TEST(FontSizeSliderComponent, BuildsASliderOverTheRecordsRange) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        std::string data;
        float min, max, value;
    };
    const Case cases[] = {
        {"defaults: the thumb at the minimum", std::nullopt, "", 12, 30, 12},
        {"stored size without the element", 22, "", 12, 30, 12},
        {"stored size with the element", 22, "<CurrentSize>14</CurrentSize>", 12, 30, 22},
        {"element", std::nullopt, "<MinSize>8</MinSize><MaxSize>40</MaxSize><CurrentSize>33</CurrentSize>", 8, 40,
         33},
        {"above the range", std::nullopt, "<CurrentSize>99</CurrentSize>", 12, 30, 30},
        // The minimum above an empty maximum raises the maximum.
        {"empty maximum", std::nullopt, "<MaxSize/>", 12, 12, 12},
    };
    for (const auto& c : cases) {
        // The size has to be stored before the page loads, because the record looks it up while it
        // is being decoded.
        if (c.stored) base::UserDefaults::standard().set("SStaticFontSize", base::Value(*c.stored));
        ImagePage page;
        page.load({slider("s", gfx::Rect{100, 200, 300, 40}, c.data)});
        FontSizeSliderComponent& s = fontSlider(page, "s");
        ASSERT_TRUE(s.slider) << c.name;
        EXPECT_EQ(s.uicomponent, s.slider) << c.name;
        EXPECT_EQ(s.slider->frame(), (gfx::Rect{100, 200, 300, 40})) << c.name;
        EXPECT_EQ(s.slider->minimumValue(), c.min) << c.name;
        // For "empty maximum" the record holds minimum 12 and maximum 0; the slider ends with 12
        // for both bounds, which leaves 12 as its one possible value.
        EXPECT_EQ(s.slider->maximumValue(), c.max) << c.name;
        // The value is held inside the range: a current size of 99 becomes 30, and the 0 of a
        // record without a size becomes 12.
        EXPECT_EQ(s.slider->value(), c.value) << c.name;
        EXPECT_TRUE(s.slider->continuous) << c.name;
        // The thumb is drawn where the value puts it on the object's width.
        const gfx::Rect thumb = s.slider->thumbRect();
        const auto& parts = s.slider->subviews();
        // Looks for a subview with the thumb's frame anywhere in the list, so the check does not
        // depend on the order in which the slider adds its parts.
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const auto& v) { return v->frame() == thumb; }))
            << c.name;
        // Compares addresses: the component must hold the page's own record and not an equal copy.
        EXPECT_EQ(s.getFontSizeEntity().get(), page.object("s")->entity.get()) << c.name;
        // Rows without a stored size do not clear the store themselves, so each row cleans up
        // after its own checks.
        base::UserDefaults::standard().remove("SStaticFontSize");
    }
}

TEST(FontSizeSliderComponent, PostsTheWholeSizeOnceForEveryValueChange) {
    ImagePage page;
    page.load({slider("s", gfx::Rect{100, 200, 300, 40}, "<MinSize>12</MinSize><MaxSize>30</MaxSize>")});
    FontSizeSliderComponent& s = fontSlider(page, "s");
    auto changes = std::make_shared<std::vector<int>>();
    auto watcher = base::make<base::Object>();
    // A second listener on the same event notes the whole size at that moment. Its list is the
    // expected list of posts, so the test needs no knowledge of how many events a drag raises.
    s.slider->addTarget(watcher, [changes, &s] { changes->push_back(int(s.slider->value())); },
                        ui::ControlEventValueChanged);
    PostedSizes posted;

    // Drag the thumb from 12 a little past 13.
    const gfx::Rect thumb = s.slider->thumbRect();
    // The thumb's rectangle is relative to the slider, while touches use page coordinates, hence
    // the added frame origin of 100 and 200.
    const gfx::Point start{100 + thumb.midX(), 200 + thumb.midY()};
    // Sizes per point of travel. The thumb stays within the track, so it travels the width less
    // its own width: a thumb 30 points wide would give 18 / 270, or one size for every 15 points.
    // Dividing 1.9 by this moves the value from 12 to about 13.9.
    const float perPoint = (30 - 12) / (300 - thumb.size.width);
    ui::Touches::drag(start, gfx::Point{start.x + 1.9f / perPoint, start.y}, 0.3, 8);

    ASSERT_FALSE(posted.values().empty());
    // Equal counts mean one post for every event, even when the whole size has not changed since
    // the last one. The drag crosses only the whole sizes 12 and 13, so repeats are normal.
    ASSERT_EQ(posted.values().size(), changes->size());
    for (std::size_t i = 0; i < changes->size(); ++i) {
        EXPECT_EQ(posted.values()[i].kind(), base::Value::Kind::Int) << i;
        EXPECT_EQ(posted.values()[i], base::Value((*changes)[i])) << i;
    }
    EXPECT_EQ(posted.values().front(), base::Value(12));
    EXPECT_EQ(posted.values().back(), base::Value(13));
    EXPECT_GT(s.slider->value(), 13.0f);
    EXPECT_LT(s.slider->value(), 14.0f);
    // The slider writes no size itself.
    EXPECT_TRUE(base::UserDefaults::standard().get("SStaticFontSize").isNull());

    // The action cuts toward zero.
    s.slider->setValue(17.99f);
    // Called directly, so the check does not depend on whether setting a value in code raises an
    // event. Rounding would post 18 here; cutting posts 17.
    s.sliderChanged();
    EXPECT_EQ(posted.values().back(), base::Value(17));
}

TEST(FontSizeSliderComponent, RollingTextsFollowTheSliderAndKeepTheSizeAcrossVisits) {
    ImagePage fixture;
    const std::string words = "Text that the reader makes larger with the slider on this page";
    // The two texts differ only in the static flag. Both follow the slider while the page is
    // shown, but only the static one takes part in the stored size.
    auto first = page("p1", {slider("s", gfx::Rect{100, 900, 300, 40},
                                    "<MinSize>12</MinSize><MaxSize>30</MaxSize><CurrentSize>14</CurrentSize>"),
                             rollingText("t", gfx::Rect{0, 0, 400, 300},
                                         plainData(words, 14, "<IsStaticText>true</IsStaticText>")),
                             rollingText("n", gfx::Rect{0, 400, 400, 300}, plainData(words, 14))});
    auto other = page("p2", {rollingText("o", gfx::Rect{0, 0, 400, 300}, plainData(words, 14))});
    show(fixture, first);
    // This reference is used only during the first visit. After the page has been left and shown
    // again the slider is looked up anew.
    FontSizeSliderComponent& s = fontSlider(fixture, "s");
    EXPECT_EQ(s.slider->value(), 14);

    // Drag the thumb to the far right: every text follows, the static one
    // stores the size.
    const gfx::Rect thumb = s.slider->thumbRect();
    // The slider spans 100 to 400, so a target of 500 lies well past its right end and the value
    // stops at the maximum, 30.
    ui::Touches::drag(gfx::Point{100 + thumb.midX(), 900 + thumb.midY()}, gfx::Point{500, 920}, 0.3, 6);
    EXPECT_EQ(s.slider->value(), 30);
    EXPECT_EQ(rolling(fixture, "t").label()->font(), gfx::Font::system(30));
    EXPECT_EQ(rolling(fixture, "n").label()->font(), gfx::Font::system(30));
    EXPECT_EQ(base::UserDefaults::standard().get("SStaticFontSize"), base::Value(30));

    // Another page and back: the slider's thumb and the static text start
    // at the chosen size, the other text at its own.
    show(fixture, other);
    // This text is not static, so it keeps its own 14 although 30 is stored.
    EXPECT_EQ(rolling(fixture, "o").label()->font(), gfx::Font::system(14));
    show(fixture, first);
    // The record still says CurrentSize 14; the stored 30 wins because the page's records read the
    // store again on this visit.
    EXPECT_EQ(fontSlider(fixture, "s").slider->value(), 30);
    EXPECT_EQ(rolling(fixture, "t").label()->font(), gfx::Font::system(30));
    EXPECT_EQ(rolling(fixture, "n").label()->font(), gfx::Font::system(14));
}

namespace {

// Counts the saves of the user defaults from its making on: each save puts
// a new file in place of the store's file.
class DefaultsSaves {
public:
    // Watches the directory and not the file: a save renames a new file over the old one, and a
    // watch on the file would stay with the replaced one. The directory must exist before it can
    // be watched. Only renames into it are reported, so writing a temporary file there does not
    // count.
    DefaultsSaves() {
        const std::filesystem::path file = base::UserDefaults::standard().filePath();
        name_ = file.filename().string();
        std::filesystem::create_directories(file.parent_path());
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        if (fd_ >= 0) {
            EXPECT_GE(::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO), 0);
        }
    }
    ~DefaultsSaves() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Drains the waiting events and adds them to a running total. Later calls therefore return all
    // saves since construction, not those since the previous call.
    int count() {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            // The descriptor does not block, so an empty queue gives -1 and ends the loop. A
            // failed setup takes the same way out and leaves the total at 0.
            const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The name is padded with null bytes, and the comparison stops at the first one.
                // Events for other files in the directory are passed over.
                if (event->len > 0 && name_ == event->name) ++saves_;
                // Events vary in length: a fixed header, then as many name bytes as its len field
                // says. Both must be skipped to land on the next header.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return saves_;
    }

private:
    int fd_ = -1;
    int saves_ = 0;
    std::string name_;
};

// The shared size as the store's file holds it, as another process reads it.
base::Value savedSize() {
    const std::filesystem::path file = base::UserDefaults::standard().filePath();
    // Opens a separate store over the same directory, so the answer comes from what has been saved
    // and not from values the shared store holds only in memory.
    return base::UserDefaults::openForTests(file.parent_path().string())->get("SStaticFontSize");
}

} // namespace

TEST(FontSizeSliderComponent, ADragKeepsEverySizeAtOnceAndSavesTheLastOneOnce) {
    struct Case {
        const char* name;
        bool release;   // the thumb is let go; otherwise the page goes mid-drag
    };
    const Case cases[] = {{"let go", true}, {"page turned mid-drag", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::UserDefaults::standard().remove("SStaticFontSize");
        // Writes the removal out now, so that no save is left over from the setup and the row
        // starts with no size on file.
        base::UserDefaults::standard().synchronize();
        ImagePage fixture;
        const std::string words = "Text that the reader makes larger with the slider on this page";
        auto first = page("p1", {slider("s", gfx::Rect{100, 900, 300, 40},
                                        "<MinSize>12</MinSize><MaxSize>42</MaxSize><CurrentSize>12</CurrentSize>"),
                                 rollingText("t", gfx::Rect{0, 0, 400, 300},
                                             plainData(words, 12, "<IsStaticText>true</IsStaticText>"))});
        auto other = page("p2", {rollingText("o", gfx::Rect{0, 0, 400, 300},
                                             plainData(words, 14, "<IsStaticText>true</IsStaticText>"))});
        show(fixture, first);
        FontSizeSliderComponent& s = fontSlider(fixture, "s");
        ASSERT_EQ(savedSize(), base::Value(12)) << "the first static text read stores its size";
        // Made only after the page is shown, because the static text's first store of 12 is itself
        // saved and would otherwise be counted.
        DefaultsSaves saves;

        // Thirty steps, each a size larger: the text and the stored size
        // follow every step, and nothing is saved meanwhile.
        const gfx::Rect thumb = s.slider->thumbRect();
        const gfx::Point start{100 + thumb.midX(), 900 + thumb.midY()};
        const float pointsPerSize = (300 - thumb.size.width) / (42 - 12);
        ui::Touches::down(1, start);
        fixture.run(0.02);
        for (int step = 1; step <= 30; ++step) {
            // Aims half a size past each whole one, which leaves room for rounding on both sides:
            // step 1 aims at 13.5 and reads 13. Step 30 aims at 42.5 and is held at the maximum,
            // 42.
            ui::Touches::move(1, gfx::Point{start.x + (float(step) + 0.5f) * pointsPerSize, start.y});
            fixture.run(1.0 / 30);
            const int size = 12 + step;
            ASSERT_EQ(int(s.slider->value()), size) << step;
            EXPECT_EQ(rolling(fixture, "t").label()->font(), gfx::Font::system(float(size))) << step;
            EXPECT_EQ(base::UserDefaults::standard().get("SStaticFontSize"), base::Value(size)) << step;
        }
        EXPECT_EQ(saves.count(), 0) << "no save while the thumb moves";

        if (c.release) {
            ui::Touches::up(1);
            fixture.run(0.1);
        } else {
            // The finger is still down when the page goes, so no release reaches the slider first.
            // Leaving the page has to save the last size by itself.
            show(fixture, other);
            // The record of this text says 14, but it is static and takes the stored 42.
            EXPECT_EQ(rolling(fixture, "o").label()->font(), gfx::Font::system(42)) << "the next page has the size";
            // The late release belongs to a slider whose page is gone, and it must not add a
            // second save to the one expected below.
            ui::Touches::up(1);
            fixture.run(0.1);
        }
        EXPECT_EQ(saves.count(), 1);
        EXPECT_EQ(savedSize(), base::Value(42));
        // Nothing more to save: a tap on the slider writes nothing.
        if (c.release) {
            ui::Touches::tap(gfx::Point{380, 920});
            fixture.run(0.1);
            EXPECT_EQ(saves.count(), 1);
        }
    }
}

TEST(FontSizeSliderComponent, ATapRunsTheClickBehaviours) {
    ImagePage page;
    page.load({object(kSliderClass, "s", gfx::Rect{100, 200, 300, 40}, "",
                      "<Behaviors>" + imagetest::behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "p3") +
                          "</Behaviors>")});
    // A tap on the track (not on the thumb) reaches the recogniser.
    ui::Touches::tap(gfx::Point{380, 220});
    EXPECT_EQ(page.turner->count("goto p3"), 1);
}

TEST(FontSizeSliderComponent, TheClassPathMakesTheRecordAndTheComponent) {
    auto record = imagetest::decodeRecord(slider("s", gfx::Rect{0, 0, 300, 40}, ""));
    ASSERT_TRUE(record);
    // Compares exact types; a cast would also accept a derived record.
    EXPECT_EQ(typeid(*record), typeid(FontSizeSliderEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(FontSizeSliderComponent));
    EXPECT_EQ(component->containerEntity(), record);
    EXPECT_TRUE(KXContainerCreator::isBuilt("TextFontChangeSlider", std::nullopt));
    // Another record gets no slider.
    auto other = base::make<FontSizeSliderComponent>();
    other->initWithEntity(std::make_shared<KXContainerEntity>());
    EXPECT_FALSE(other->slider);
    // Without a slider there is no value to post. The call has no expectation of its own: it
    // passes by returning without touching the null slider.
    other->sliderChanged();
}

} // namespace font_size_slider_component_test
