// The image slider's record: its XML readings for each of the three module
// ids, through the container decoder as a page reads them, and the record
// and component classes the factories make for them.
#include "ImageFixture.h"

#include "components/image/ImageSliderComponent.h"
#include "components/image/ImageSliderEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <typeinfo>

namespace image_slider_entity_test {

using namespace imagetest;

// Each id goes through the same reading path and yields the same record class; it changes the
// record's flags and decides which children of "ModuleData" are read.
const char* const kHorizontal = "moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent";
const char* const kVertical = "moduleuicomponent.photo.multipleleaf::KXVerSliderImageUIComponent";
const char* const kInternet = "moduleuicomponent.photo.multipleleaf::KXHorSliderImageFromInternetUIComponent";

// A template object with this module id and these "ModuleData" children.
std::string sliderObject(const std::string& moduleId, const std::string& moduleData) {
    // Both arguments go into the XML unescaped, so they must already be well-formed. The frame is
    // fixed at 400 by 300, and the width check of the factory test depends on that 400.
    std::ostringstream s;
    s << "<Container><ID>s</ID><X>0</X><Y>0</Y><Width>400</Width><Height>300</Height>"
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName>"
      << "<Data><ModuleID>" << moduleId << "</ModuleID><ModuleData>" << moduleData
      << "</ModuleData></Data></Component></Container>";
    return s.str();
}

// The result is null when decoding gives no record and also when it gives a record of another
// class, so callers assert on it before they read a field.
std::shared_ptr<ImageSliderEntity> read(const std::string& moduleId, const std::string& moduleData) {
    return std::dynamic_pointer_cast<ImageSliderEntity>(decodeRecord(sliderObject(moduleId, moduleData)));
}

using Strings = std::vector<std::string>;
using Descriptions = std::map<std::string, std::string>;

// A new record is decoded for each row, so a list or flag filled by one row cannot leak into the
// next.
TEST(ImageSliderEntity, ReadsItsModuleDataByVariant) {
    // The members after the XML are the expected values of the record's fields; an empty one means
    // the field must stay empty, not that it goes unchecked.
    struct Row {
        const char* what;
        const char* module;
        std::string data;
        Strings images;
        bool showPageControl;
        Strings urls;
        Descriptions descriptions;
    };
    const Row rows[] = {
        {"nothing authored", kHorizontal, "", {}, false, {}, {}},
        {"pictures in document order", kHorizontal,
         "<sourceID>b.png</sourceID><Other/><sourceID>a.png</sourceID><sourceID></sourceID>",
         {"b.png", "a.png", ""}, false, {}, {}},
        // "IsShowNavi": the platform's boolean value.
        {"navi true", kHorizontal, "<IsShowNavi>true</IsShowNavi>", {}, true, {}, {}},
        {"navi Yes", kHorizontal, "<IsShowNavi>Yes</IsShowNavi>", {}, true, {}, {}},
        {"navi +007", kHorizontal, "<IsShowNavi> +007</IsShowNavi>", {}, true, {}, {}},
        {"navi 0", kHorizontal, "<IsShowNavi>0</IsShowNavi>", {}, false, {}, {}},
        {"navi false", kHorizontal, "<IsShowNavi>false</IsShowNavi>", {}, false, {}, {}},
        {"navi empty", kHorizontal, "<IsShowNavi></IsShowNavi>", {}, false, {}, {}},
        {"descriptions", kVertical,
         "<sourceID>a.png</sourceID><SourceDes><Render><RenderID>a.png</RenderID><RenderDes>First</RenderDes></Render>"
         "<Render><RenderDes>no id</RenderDes></Render><Render><RenderID>b.png</RenderID></Render>"
         "<Render><RenderID>a.png</RenderID><RenderDes>Again</RenderDes></Render></SourceDes>",
         {"a.png"}, false, {}, {{"a.png", "Again"}, {"", "no id"}, {"b.png", ""}}},
        // The from-internet slider reads its sources and nothing else.
        {"internet sources", kInternet,
         "<source><sourceID>a.png</sourceID><sourceURL>http://x/a</sourceURL></source>"
         "<source><sourceURL>http://x/b</sourceURL></source><source><sourceID>c.png</sourceID></source>"
         "<sourceID>ignored.png</sourceID><IsShowNavi>true</IsShowNavi>"
         "<SourceDes><Render><RenderID>a.png</RenderID><RenderDes>x</RenderDes></Render></SourceDes>",
         {"a.png", "c.png"}, false, {"http://x/a", "http://x/b"}, {}},
        {"sources of other sliders", kHorizontal, "<source><sourceID>a.png</sourceID></source>", {}, false, {}, {}},
    };
    for (const auto& row : rows) {
        // Names the row in a failure message, as the checks below are the same for each row.
        SCOPED_TRACE(row.what);
        auto record = read(row.module, row.data);
        // A fatal check: without a record the lines below would dereference null. It also ends the
        // test, so later rows do not run.
        ASSERT_TRUE(record);
        EXPECT_EQ(record->images, row.images);
        EXPECT_EQ(record->isShowPageControl, row.showPageControl);
        EXPECT_EQ(record->imageUrls, row.urls);
        EXPECT_EQ(record->imageDesDic, row.descriptions);
    }
}

// Asks the creator for the class name and the built state from the module id alone, then decodes a
// real object and makes its component, so the name table and the actual construction must agree.
TEST(ImageSliderEntity, TheFactoriesMakeTheRecordWithEachVariantsFlagsAndItsComponent) {
    struct Row {
        const char* module;
        bool vertical;
        bool fromUrl;
    };
    // Neither flag is in the XML that is read here; both follow from the module id, and no id sets
    // the two together.
    const Row rows[] = {{kHorizontal, false, false}, {kVertical, true, false}, {kInternet, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.module);
        EXPECT_EQ(KXContainerCreator::entityClassName("Component", std::string(row.module)), "ImageSliderEntity");
        EXPECT_TRUE(KXContainerCreator::isBuilt("Component", std::string(row.module)));
        auto record = read(row.module, "<sourceID>a.png</sourceID>");
        ASSERT_TRUE(record);
        // Compares the exact class, since the cast in the reading helper would also let a derived
        // record through.
        EXPECT_EQ(typeid(*record), typeid(ImageSliderEntity));
        EXPECT_EQ(record->isVertical, row.vertical);
        EXPECT_EQ(record->fromUrl, row.fromUrl);
        // Shows that the container's own frame reaches the record along with the module data.
        EXPECT_EQ(record->width, 400);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(ImageSliderComponent));
        // Compares pointers: the component has to hold this very record, and a copy with equal
        // fields would fail.
        EXPECT_EQ(static_cast<ImageSliderComponent&>(*component).sliderEntity, record);
    }
}

} // namespace image_slider_entity_test
