// The photo gallery record: what each "ModuleData" yields, as one table, and
// the text forms of sizes and rectangles it keeps.
#include "ImageFixture.h"

#include "components/image/PhotosResizeEntity.h"

#include <gtest/gtest.h>

namespace photos_resize_entity_test {

using namespace imagetest;

namespace {

// The given text is spliced in unchanged after the "ModuleID", inside "Data". An empty string
// therefore gives a record with no "ModuleData" element at all, which the last row of the table
// relies on. The "LocalSourceID" of m is the value the table expects back as dataid.
std::string galleryRecordXml(const std::string& moduleData) {
    return "<Container><ID>g</ID><X>0</X><Y>0</Y><Width>400</Width><Height>300</Height><Component>"
           "<ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
           "<LocalSourceID>m</LocalSourceID><ModuleID>moduleuicomponent.photo.multipleleaf::"
           "KXMaskSliderImageUIComponent</ModuleID>" +
           moduleData + "</Data></Component></Container>";
}

std::string source(const std::string& children) { return "<Source>" + children + "</Source>"; }

// A source that fills all the lists checked below. RectY has a fraction on purpose: the rectangle
// text must keep it, giving "{{10, 20.5}, {400, 300}}", while the whole numbers are written
// without a decimal point.
const std::string kFull = "<ID>a.png</ID><SourceW>800</SourceW><SourceH>600</SourceH><RectX>10</RectX>"
                          "<RectY>20.5</RectY><RectW>400</RectW><RectH>300</RectH><Title>A</Title><Dec>first</Dec>"
                          "<IsCenterZoom>true</IsCenterZoom><AudioSourceID>a.mp3</AudioSourceID>";

// The seven lists run parallel: index i in each belongs to the i-th "Source". A value missing from
// a source must still take up its place, or later entries would shift to the wrong picture.
struct Row {
    const char* name;
    std::string moduleData;   // the whole "ModuleData" element, or none
    bool dots;
    std::vector<std::string> ids, sizes, rects, titles, decs, zooms, sounds;
};

} // namespace

TEST(PhotosResizeEntity, DecodesEveryListInStepOneEntryPerSource) {
    using V = std::vector<std::string>;
    // In the first row the second source has no RectX or RectY, so its origin reads as 0, and its
    // zoom text "NO" is kept as written, not turned into a flag. An empty "AudioSourceID" and an
    // absent one both give an empty string.
    const Row rows[] = {
        {"three sources in document order",
         "<ModuleData><IsShowControllerPoint>true</IsShowControllerPoint><Sources>" + source(kFull) +
             source("<ID>b.png</ID><SourceW>50</SourceW><SourceH>40</SourceH><RectW>25</RectW><RectH>20</RectH>"
                    "<Title>B</Title><Dec>second</Dec><IsCenterZoom>NO</IsCenterZoom><AudioSourceID></AudioSourceID>") +
             source("<ID>c.png</ID><Title>C</Title>") + "</Sources></ModuleData>",
         true,
         V{"a.png", "b.png", "c.png"},
         V{"{800, 600}", "{50, 40}", "{0, 0}"},
         V{"{{10, 20.5}, {400, 300}}", "{{0, 0}, {25, 20}}", "{{0, 0}, {0, 0}}"},
         V{"A", "B", "C"},
         V{"first", "second", ""},
         V{"true", "NO", ""},
         V{"a.mp3", "", ""}},
        {"a source without a title keeps the titles aligned",
         "<ModuleData><Sources>" + source("<ID>x.png</ID>") + source("<ID>y.png</ID><Title>Y</Title>") +
             "</Sources></ModuleData>",
         false, V{"x.png", "y.png"}, V{"{0, 0}", "{0, 0}"}, V{"{{0, 0}, {0, 0}}", "{{0, 0}, {0, 0}}"}, V{"", "Y"},
         V{"", ""}, V{"", ""}, V{"", ""}},
        {"a width that is no number reads 0",
         "<ModuleData><Sources>" + source("<ID>x.png</ID><RectX>5</RectX><RectW>wide</RectW><RectH>7</RectH>") +
             "</Sources></ModuleData>",
         false, V{"x.png"}, V{"{0, 0}"}, V{"{{5, 0}, {0, 7}}"}, V{""}, V{""}, V{""}, V{""}},
        {"dots 1", "<ModuleData><IsShowControllerPoint>1</IsShowControllerPoint></ModuleData>", true, {}, {}, {}, {},
         {}, {}, {}},
        {"dots yes", "<ModuleData><IsShowControllerPoint> yes</IsShowControllerPoint></ModuleData>", true, {}, {}, {},
         {}, {}, {}, {}},
        {"dots false", "<ModuleData><IsShowControllerPoint>false</IsShowControllerPoint></ModuleData>", false, {}, {},
         {}, {}, {}, {}, {}},
        {"dots 0", "<ModuleData><IsShowControllerPoint>0</IsShowControllerPoint></ModuleData>", false, {}, {}, {}, {},
         {}, {}, {}},
        {"dots empty", "<ModuleData><IsShowControllerPoint></IsShowControllerPoint></ModuleData>", false, {}, {}, {},
         {}, {}, {}, {}},
        {"sources outside Sources are not read", "<ModuleData>" + source(kFull) + "</ModuleData>", false, {}, {}, {},
         {}, {}, {}, {}},
        {"no module data", "", false, {}, {}, {}, {}, {}, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The cast gives null both when decoding yields nothing and when it yields some other
        // record type, so the one check below covers both. It is fatal: a failing row ends the
        // test and the rows after it are not run.
        auto record = std::dynamic_pointer_cast<PhotosResizeEntity>(decodeRecord(galleryRecordXml(r.moduleData)));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isShowControllerPoint, r.dots);
        EXPECT_EQ(record->imageSourceArray, r.ids);
        EXPECT_EQ(record->imgOriSizeArr, r.sizes);
        EXPECT_EQ(record->showImgRectArr, r.rects);
        EXPECT_EQ(record->titleArr, r.titles);
        EXPECT_EQ(record->decArr, r.decs);
        EXPECT_EQ(record->zoomArr, r.zooms);
        EXPECT_EQ(record->audioSourceArr, r.sounds);
        // The id comes from "LocalSourceID", outside "ModuleData", so it is expected in the rows
        // without sources too.
        EXPECT_EQ(record->dataid, "m");
    }
}

TEST(PhotosResizeEntity, SizesAndRectanglesReadBackFromTheirTextForms) {
    // These values are exact in binary floating point (0.125 is 1/8), so the comparison can ask
    // for strict equality after the trip through text. The negative origin and the fractions check
    // that sign and decimals survive.
    const gfx::Rect r{-12.25f, 3.5f, 1024, 0.125f};
    EXPECT_EQ(PhotosResizeEntity::rectFromString(PhotosResizeEntity::stringFromRect(r)), r);
    const gfx::Size s{1920.5f, 1080};
    EXPECT_EQ(PhotosResizeEntity::sizeFromString(PhotosResizeEntity::stringFromSize(s)), s);
    // Missing numbers read as 0.
    EXPECT_EQ(PhotosResizeEntity::rectFromString("{{1, 2}"), (gfx::Rect{1, 2, 0, 0}));
    EXPECT_EQ(PhotosResizeEntity::sizeFromString(""), (gfx::Size{0, 0}));
}

} // namespace photos_resize_entity_test
