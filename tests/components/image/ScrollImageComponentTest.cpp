// The scrolling image column: its record's XML readings and factory rows,
// the column filled at page start, scrolled by the reader, filled again by
// a second play, tapped, and its answers to pictures that are missing or
// named outside the publication folder.
#include "ImageFixture.h"

#include "components/image/ScrollImageComponent.h"
#include "components/image/ScrollImageEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace scroll_image_component_test {

using namespace imagetest;

// Every column object built here carries this id in its ModuleID, and the factory test asks for
// the same string, so one change to it moves both the decoded record class and the factory
// lookups.
const char* const kModule = "moduleuicomponent.mousescroll::KXMouseVerScrollNoSelectedComponent";

// Writes one object of the page as XML. The arguments go in unescaped, so moduleData and behaviors
// must already be well-formed markup. An empty behaviors string leaves the Behaviors element out
// altogether, while an empty media still writes an empty LocalSourceID.
std::string columnObject(const std::string& id, gfx::Rect frame, const std::string& moduleData,
                         const std::string& media = "", const std::string& behaviors = "") {
    std::ostringstream o;
    o << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height>";
    if (!behaviors.empty()) o << "<Behaviors>" << behaviors << "</Behaviors>";
    o << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<LocalSourceID>" << media << "</LocalSourceID><ModuleID>" << kModule << "</ModuleID><ModuleData>"
      << moduleData << "</ModuleData></Data></Component></Container>";
    return o.str();
}

// Numbers the names from zero: sources(2) gives p0.png and p1.png, and sources(0) gives an empty
// string. Tests that want visible pictures must write files of the same names.
std::string sources(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<SourceID>p" + std::to_string(i) + ".png</SourceID>";
    return out;
}

struct ColumnPage : ImagePage {
    // The cast checks that the page built this component class for the object, not merely that
    // some component exists.
    ScrollImageComponent& column(const std::string& id = "c") {
        auto k = object(id);
        EXPECT_TRUE(k && k->component) << id;
        auto* c = dynamic_cast<ScrollImageComponent*>(k->component.get());
        EXPECT_TRUE(c) << id;
        return *c;
    }
    // The image views of the column, top to bottom as added.
    std::vector<ui::ImageView*> views(const std::string& id = "c") {
        // The pointers are borrowed from the scroll view's subviews, so they hold only while those
        // views stay in it. Subviews of other kinds are skipped, which keeps the indexes equal to
        // picture positions.
        std::vector<ui::ImageView*> out;
        for (const auto& v : column(id).scrollView()->subviews())
            if (auto* image = dynamic_cast<ui::ImageView*>(v.get())) out.push_back(image);
        return out;
    }
};

// Checks each number by itself, with the float tolerance, so a failure tells which edge or side is
// off.
void expectRect(const gfx::Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(ScrollImageEntity, ReadsItsPicturesAndItemSizeAsTheyStand) {
    struct Row {
        const char* what;
        std::string data;
        std::vector<std::string> images;
        float itemWidth;
        float itemHeight;
    };
    // An empty SourceID still counts as an entry, so later pictures keep their places in the
    // column. Other elements between the pictures are passed over, and a size that is absent,
    // empty or not a number reads as 0.
    const Row rows[] = {
        {"nothing authored", "", {}, 0, 0},
        {"pictures in document order", "<SourceID>b.png</SourceID><X/><SourceID>a.png</SourceID><SourceID/>",
         {"b.png", "a.png", ""}, 0, 0},
        {"item size", "<ItemWidth>150</ItemWidth><ItemHeight>200.5</ItemHeight>", {}, 150, 200.5f},
        {"height only", "<ItemHeight>80</ItemHeight>", {}, 0, 80},
        {"not numbers", "<ItemWidth>wide</ItemWidth><ItemHeight></ItemHeight>", {}, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Page factors of 2 and 0.5: the object's frame is scaled, the item
        // size is not.
        auto doc = xml::Document::parse(columnObject("c", gfx::Rect{10, 10, 300, 300}, row.data));
        ASSERT_TRUE(doc);
        auto record = std::dynamic_pointer_cast<ScrollImageEntity>(KXContainerDecoder::decode(doc->root(), 2.0f, 0.5f));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->images, row.images);
        EXPECT_FLOAT_EQ(record->itemWidth, row.itemWidth);
        EXPECT_FLOAT_EQ(record->itemHeight, row.itemHeight);
        // 300 * 2 = 600 across and 300 * 0.5 = 150 down, while an item width of 150 in the same
        // record stays 150.
        EXPECT_FLOAT_EQ(record->width, 600);
        EXPECT_FLOAT_EQ(record->height, 150);
    }
}

TEST(ScrollImageEntity, TheFactoriesMakeTheRecordAndItsComponentWhichStartsWithThePage) {
    EXPECT_EQ(KXContainerCreator::entityClassName("Component", std::string(kModule)), "ScrollImageEntity");
    EXPECT_TRUE(KXContainerCreator::isBuilt("Component", std::string(kModule)));
    auto record = decodeRecord(columnObject("c", gfx::Rect{0, 0, 300, 300}, sources(2)));
    ASSERT_TRUE(record);
    EXPECT_EQ(typeid(*record), typeid(ScrollImageEntity));
    // The flag is still false after decoding and turns true only once the component has been made,
    // so reading it from a freshly decoded record gives the wrong answer.
    EXPECT_FALSE(record->isPlayAudioOrVideoAtBegining);
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(ScrollImageComponent));
    EXPECT_TRUE(record->isPlayAudioOrVideoAtBegining);
    // Compares pointers: the component holds the very record it was made from, not a copy.
    EXPECT_EQ(static_cast<ScrollImageComponent&>(*component).scrollEntity, record);
}

TEST(ScrollImageComponent, PageStartStacksThePicturesAndTheReaderScrollsToTheLast) {
    ColumnPage page;
    for (int i = 0; i < 3; ++i) page.picture("p" + std::to_string(i) + ".png", 30, 40);
    page.load({columnObject("c", gfx::Rect{100, 100, 300, 300},
                            sources(3) + "<ItemWidth>150</ItemWidth><ItemHeight>200</ItemHeight>")});
    auto& column = page.column();
    auto scroll = column.scrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(page.view("c"), scroll);
    expectRect(scroll->frame(), 100, 100, 300, 300);
    EXPECT_EQ(scroll->backgroundColor(), gfx::Color::clear());
    EXPECT_TRUE(scroll->clipsToBounds()) << "pictures below the frame stay out of sight";
    EXPECT_TRUE(page.views().empty()) << "filled at page start";

    page.pc->beginView();
    page.run(0.1);
    auto views = page.views();
    ASSERT_EQ(views.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // 150 wide in a 300-wide column: the right half stays empty.
        expectRect(views[i]->frame(), 0, 200.0f * i, 150, 200);
        EXPECT_TRUE(views[i]->image());
        EXPECT_EQ(views[i]->contentMode(), ui::ContentMode::ScaleToFill);
    }
    // The width is the column's own 300, not the item's 150, so there is nothing to scroll
    // sideways. The height is 3 pictures * 200 = 600.
    EXPECT_EQ(scroll->contentSize(), (gfx::Size{300, 600}));

    // Two long upward drags reach the end: the third picture fills the
    // lower two thirds.
    ui::Touches::drag({250, 350}, {250, 150}, 0.3);
    // Time for the scrolling to come to rest before the next touch, and again before the offset is
    // read.
    page.run(1.0);
    ui::Touches::drag({250, 350}, {250, 150}, 0.3);
    page.run(1.0);
    EXPECT_FLOAT_EQ(scroll->contentOffset().y, 300);
    EXPECT_FLOAT_EQ(scroll->contentOffset().x, 0);
}

TEST(ScrollImageComponent, ASecondPlayAddsASecondSetOfViewsOverTheFirst) {
    ColumnPage page;
    page.picture("p0.png", 10, 10);
    page.picture("p1.png", 10, 10);
    page.load({columnObject("c", gfx::Rect{0, 0, 200, 200},
                            sources(2) + "<ItemWidth>200</ItemWidth><ItemHeight>100</ItemHeight>")});
    page.pc->beginView();
    // The page start has already filled the column once. This play does not clear it first, so 2 +
    // 2 = 4 views result.
    page.column().play();
    auto views = page.views();
    ASSERT_EQ(views.size(), 4u);
    expectRect(views[2]->frame(), 0, 0, 200, 100);
    expectRect(views[3]->frame(), 0, 100, 200, 100);
    // The second set starts again from the top instead of going below the first, so the content
    // height stays 2 * 100 = 200, not 400.
    EXPECT_EQ(page.column().scrollView()->contentSize(), (gfx::Size{200, 200}));
}

TEST(ScrollImageComponent, PicturesComeFromThePublicationFolderItselfAndBadNamesKeepAnEmptySlot) {
    ColumnPage page;
    page.picture("top.png", 10, 10);
    page.picture("m/inmedia.png", 10, 10);
    page.picture("sub/deep.png", 10, 10);
    // The object names the media folder m, yet inmedia.png, which exists only there, is not found:
    // names are joined to the publication folder. A subfolder in the name works. A name with a
    // parent step or an absolute path gives no picture, even where it leads to the existing
    // top.png.
    page.load({columnObject("c", gfx::Rect{0, 0, 100, 500},
                            "<SourceID>top.png</SourceID><SourceID>inmedia.png</SourceID>"
                            "<SourceID>sub/deep.png</SourceID><SourceID>../top.png</SourceID>"
                            "<SourceID>" + page.folder() + "/top.png</SourceID><SourceID>gone.png</SourceID>"
                            "<ItemWidth>100</ItemWidth><ItemHeight>50</ItemHeight>",
                            "m")});
    page.pc->beginView();
    auto views = page.views();
    ASSERT_EQ(views.size(), 6u);
    // One entry per SourceID in document order: top, inmedia, sub/deep, the parent step, the
    // absolute path, the missing file.
    const bool shown[] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bool(views[i]->image()), shown[i]);
        // A picture that fails to load still takes its 50 points, so the ones after it do not move
        // up, and the content is 6 * 50 = 300 high.
        expectRect(views[i]->frame(), 0, 50.0f * i, 100, 50);
    }
    EXPECT_EQ(page.column().scrollView()->contentSize(), (gfx::Size{100, 300}));
}

TEST(ScrollImageComponent, WithoutPicturesOrItemSizeTheColumnHasNoContent) {
    ColumnPage page;
    page.picture("p0.png", 10, 10);
    page.load({columnObject("empty", gfx::Rect{0, 0, 100, 300}, "<ItemWidth>100</ItemWidth><ItemHeight>50</ItemHeight>"),
               columnObject("nosize", gfx::Rect{200, 0, 100, 300}, sources(1))});
    page.pc->beginView();
    EXPECT_TRUE(page.views("empty").empty());
    // The content width comes from the column's frame even with no pictures; the height is the
    // count times the item height, here 0 * 50.
    EXPECT_EQ(page.column("empty").scrollView()->contentSize(), (gfx::Size{100, 0}));
    auto views = page.views("nosize");
    ASSERT_EQ(views.size(), 1u);
    // Without an item size the view is still added, but measures 0 by 0; the picture's own 10 by
    // 10 is not used instead.
    expectRect(views[0]->frame(), 0, 0, 0, 0);
    EXPECT_EQ(page.column("nosize").scrollView()->contentSize(), (gfx::Size{100, 0}));
}

TEST(ScrollImageComponent, ATapOnTheColumnRunsTheObjectsTapBehaviours) {
    ColumnPage page;
    page.picture("p0.png", 10, 10);
    // The picture covers the whole frame and is taller than it, so the tap lands on a picture
    // inside a column that can scroll, and must still reach the object's behaviours.
    page.load({columnObject("c", gfx::Rect{0, 0, 300, 300},
                            sources(1) + "<ItemWidth>300</ItemWidth><ItemHeight>400</ItemHeight>", "",
                            behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked") +
                                behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "up"))});
    page.pc->beginView();
    ui::Touches::tap({150, 150});
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto clicked", "goto up"}));
}

TEST(ScrollImageComponent, ACleanedPageTakesTheColumnOut) {
    ColumnPage page;
    page.picture("p0.png", 10, 10);
    page.load({columnObject("c", gfx::Rect{0, 0, 300, 300}, sources(1) + "<ItemWidth>300</ItemWidth><ItemHeight>400</ItemHeight>")});
    page.pc->beginView();
    // Held weakly on purpose: a strong local would keep the scroll view alive and the last check
    // could not pass.
    base::Weak<ui::ScrollView> scroll = page.column().scrollView();
    page.pc->clean();
    // Lets work queued on the main loop finish, so that references held by it are gone before the
    // check.
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(scroll.expired());
}

} // namespace scroll_image_component_test
