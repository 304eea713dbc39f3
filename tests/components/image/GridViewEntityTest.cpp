// The bookshelf record: its readings under "ModuleData", book sizes kept in
// book units whatever the page's scale, and a page that shows nothing for
// it.
#include "ImageFixture.h"

#include "components/image/GridViewEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace imagetest;

namespace {

// The text is placed as it stands beside ModuleID, inside Data. A caller can thus pass a whole
// ModuleData element, nothing at all, or keys that wrongly sit outside it.
std::string shelfObject(const std::string& id, const std::string& moduleData) {
    return "<Container><ID>" + id +
           "</ID><X>10</X><Y>20</Y><Width>300</Width><Height>200</Height><Rotation>0</Rotation><Component>"
           "<ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
           "<ModuleID>moduleuicomponent.bookshelf::KXBookShelfUIComponent</ModuleID>" +
           moduleData + "</Data></Component></Container>";
}

// Decodes one object with the same scale for both axes. Text that does not parse is reported and
// gives null, so callers check the result before using it.
std::shared_ptr<GridViewEntity> readAt(const std::string& xml, float factor) {
    auto doc = xml::Document::parse(xml);
    EXPECT_TRUE(doc);
    if (!doc) return nullptr;
    auto record = KXContainerDecoder::decode(doc->root(), factor, factor);
    // The null check comes first because typeid on a null record would throw. The exact type
    // matters: a plain container record would mean the module was not recognised.
    EXPECT_TRUE(record && typeid(*record) == typeid(GridViewEntity));
    return std::dynamic_pointer_cast<GridViewEntity>(record);
}

} // namespace

TEST(GridViewEntity, ReadsTheBookSizesAndShelfOnlyWhenPresentAndUnscaled) {
    struct Row {
        std::string moduleData;
        float factor;
        float cellWidth;
        float cellHeight;
        int shelfID;
    };
    const Row rows[] = {
        {"", 1.0f, 0, 0, 0},
        {"<ModuleData/>", 1.0f, 0, 0, 0},
        {"<ModuleData><BookWidth>120</BookWidth><BookHeight>160.5</BookHeight><ShelfID>7</ShelfID></ModuleData>",
         1.0f, 120, 160.5f, 7},
        // The page's scale leaves the book sizes in book units.
        {"<ModuleData><BookWidth>120</BookWidth><BookHeight>80</BookHeight></ModuleData>", 0.5f, 120, 80, 0},
        // Numbers are the leading number of the text; none reads 0.
        {"<ModuleData><BookWidth>abc</BookWidth><ShelfID> 12.9x</ShelfID></ModuleData>", 1.0f, 0, 0, 12},
        // Keys outside "ModuleData" are not the record's.
        {"<BookWidth>50</BookWidth><ShelfID>3</ShelfID>", 1.0f, 0, 0, 0},
    };
    // Absent keys leave 0 in each field, and so does text without a number such as "abc". The
    // shelf number " 12.9x" reads 12: the blank is skipped, the fraction cut and the rest ignored.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.moduleData);
        auto e = readAt(shelfObject("s", r.moduleData), r.factor);
        ASSERT_TRUE(e);
        EXPECT_FLOAT_EQ(e->cellWidth, r.cellWidth);
        EXPECT_FLOAT_EQ(e->cellHeight, r.cellHeight);
        EXPECT_EQ(e->shelfID, r.shelfID);
        EXPECT_EQ(e->shelfType, 1) << "nothing in the XML changes it";
        EXPECT_TRUE(e->serverAdd.empty());
        // At factor 0.5 the frame's width goes from 300 to 150 while the book width of the same
        // record stays 120.
        EXPECT_FLOAT_EQ(e->width, 300 * r.factor) << "the object's own frame is scaled as usual";
    }
}

TEST(GridViewEntity, GetsNoComponentAndAPageShowsNothingForIt) {
    auto e = readAt(shelfObject("s", "<ModuleData><ShelfID>1</ShelfID></ModuleData>"), 1.0f);
    ASSERT_TRUE(e);
    // The record decodes normally, yet the factory answers null for it, so whoever builds a page
    // has to accept a record without a component.
    EXPECT_FALSE(ComponentCreator::createComponent(e));

    ImagePage page;
    page.picture("a.png", 10, 10);
    page.load({shelfObject("shelf", "<ModuleData><BookWidth>100</BookWidth></ModuleData>"),
               imageObject("pic", gfx::Rect{0, 0, 50, 50}, "a.png")});
    // The shelf comes first in the page, so the picture checked next also shows that a null
    // component does not stop the objects after it.
    EXPECT_FALSE(page.view("shelf"));
    EXPECT_TRUE(page.view("pic")) << "the rest of the page is built";
    page.pc->beginView();
    // Lets half a second pass after the page begins, so an action started with a delay within that
    // time would show up among the turner's calls too.
    page.run(0.5);
    EXPECT_TRUE(page.turner->calls.empty());
}
