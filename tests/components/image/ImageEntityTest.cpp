// The image record's XML readings, through the container decoder as a page
// reads them, and the record classes the factories make for image objects.
#include "ImageFixture.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <optional>
#include <typeinfo>

using namespace imagetest;

namespace {

struct Reading {
    std::string container;   // children of "Container"
    std::string data;        // children of "Data"
    bool storyTelling = false;
    bool moveScale = false;
    bool zoomByUser = false;
    bool zoomInner = true;
    std::optional<std::string> type;
    float scale = 1.0f;
};

std::shared_ptr<ImageEntity> read(const Reading& r) {
    auto record = decodeRecord(imageObject("o", gfx::Rect{0, 0, 10, 10}, "a.png", r.data, r.container));
    return std::dynamic_pointer_cast<ImageEntity>(record);
}

} // namespace

TEST(ImageEntity, ReadsItsKeysByTheirOwnRules) {
    const Reading rows[] = {
        // Nothing authored: the record's defaults.
        {"", "", false, false, false, true, std::nullopt, 1.0f},
        // "IsStroyTelling": the record's own flag-text reading (below).
        {"<IsStroyTelling>true</IsStroyTelling>", "", true, false, false, true, std::nullopt, 1.0f},
        {"<IsStroyTelling>yes</IsStroyTelling>", "", true, false, false, true, std::nullopt, 1.0f},
        // "IsMoveScale": NO only for a missing element or exactly "false".
        {"<IsMoveScale>false</IsMoveScale>", "", false, false, false, true, std::nullopt, 1.0f},
        {"<IsMoveScale></IsMoveScale>", "", false, true, false, true, std::nullopt, 1.0f},
        {"<IsMoveScale>0</IsMoveScale>", "", false, true, false, true, std::nullopt, 1.0f},
        // "IsAllowUserZoom": the platform's boolean value.
        {"", "<IsAllowUserZoom>true</IsAllowUserZoom>", false, false, true, true, std::nullopt, 1.0f},
        {"", "<IsAllowUserZoom>Yes</IsAllowUserZoom>", false, false, true, true, std::nullopt, 1.0f},
        {"", "<IsAllowUserZoom>  +007</IsAllowUserZoom>", false, false, true, true, std::nullopt, 1.0f},
        {"", "<IsAllowUserZoom>0</IsAllowUserZoom>", false, false, false, true, std::nullopt, 1.0f},
        {"", "<IsAllowUserZoom>false</IsAllowUserZoom>", false, false, false, true, std::nullopt, 1.0f},
        {"", "<IsAllowUserZoom>no</IsAllowUserZoom>", false, false, false, true, std::nullopt, 1.0f},
        // "ZoomType": only "zoom_inner" zooms in place; a missing one does too.
        {"", "<ZoomType>zoom_inner</ZoomType>", false, false, false, true, std::nullopt, 1.0f},
        {"", "<ZoomType>zoom_outer</ZoomType>", false, false, false, false, std::nullopt, 1.0f},
        {"", "<ZoomType></ZoomType>", false, false, false, false, std::nullopt, 1.0f},
        // "ImageType": the text as it stands, the empty text included.
        {"", "<ImageType>text_hor_image</ImageType>", false, false, false, true, "text_hor_image", 1.0f},
        {"", "<ImageType></ImageType>", false, false, false, true, "", 1.0f},
        // "ImageScale": a float; text without a number reads 0.
        {"", "<ImageScale>2.5</ImageScale>", false, false, false, true, std::nullopt, 2.5f},
        {"", "<ImageScale>abc</ImageScale>", false, false, false, true, std::nullopt, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.container + " | " + r.data);
        auto e = read(r);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->stroyTelling(), r.storyTelling);
        EXPECT_EQ(e->isMoveScale, r.moveScale);
        EXPECT_EQ(e->isZoomByUser, r.zoomByUser);
        EXPECT_EQ(e->isZoomInner, r.zoomInner);
        EXPECT_EQ(e->type, r.type);
        EXPECT_FLOAT_EQ(e->scale, r.scale);
    }
}

// An image answers "IsStroyTelling" by its own flag-text reading (NO only
// when missing or exactly "false"); the base field, and so every other
// record, keeps the decoder's exact "true".
TEST(ImageEntity, StoryTellingIsAFlagTextForImagesAndExactlyTrueForOtherRecords) {
    const struct {
        std::optional<std::string> text;
        bool image;
        bool other;
    } rows[] = {
        {std::nullopt, false, false}, {"true", true, true}, {"True", true, false}, {"1", true, false},
        {"yes", true, false},         {"", true, false},    {"false", false, false}, {"FALSE", true, false},
    };
    for (const auto& r : rows) {
        const std::string flag = r.text ? "<IsStroyTelling>" + *r.text + "</IsStroyTelling>" : "";
        SCOPED_TRACE(flag.empty() ? "missing" : flag);
        auto image = decodeRecord(imageObject("o", gfx::Rect{0, 0, 10, 10}, "a.png", "", flag));
        ASSERT_TRUE(std::dynamic_pointer_cast<ImageEntity>(image));
        EXPECT_EQ(image->stroyTelling(), r.image);
        EXPECT_EQ(image->isStroyTelling, r.other) << "the base field keeps the decoder's reading";

        std::string xml = imageObject("o", gfx::Rect{0, 0, 10, 10}, "a.mp3", "", flag);
        const std::string imageClass = "com.kx.flex.components.objects.kxImage::KXImageComponent";
        xml.replace(xml.find(imageClass), imageClass.size(), "com.kx.flex.components.objects.kxAudio::KXMp3Component");
        auto other = decodeRecord(xml);
        ASSERT_TRUE(other);
        ASSERT_FALSE(std::dynamic_pointer_cast<ImageEntity>(other));
        EXPECT_EQ(other->stroyTelling(), r.other);
    }
}

TEST(ImageEntity, TheHookReadsStoryTellingAsAFlagText) {
    auto doc = xml::Document::parse("<Container><IsStroyTelling>yes</IsStroyTelling></Container>");
    ASSERT_TRUE(doc);
    ImageEntity e;
    e.decode(doc->root());
    EXPECT_TRUE(e.stroyTelling());
    EXPECT_FALSE(e.isStroyTelling) << "the hook leaves the base field alone";
    EXPECT_FALSE(e.isMoveScale) << "no \"IsMoveScale\": the field stays NO";

    auto none = xml::Document::parse("<Container/>");
    e.decode(none->root());
    EXPECT_FALSE(e.stroyTelling());

    // A record without a "Data" element keeps its defaults.
    e.decodeData(std::nullopt);
    EXPECT_FALSE(e.isZoomByUser);
    EXPECT_TRUE(e.isZoomInner);
    EXPECT_FALSE(e.type);
}

TEST(ImageEntity, ImageObjectsGetTheImageRecordAndComponent) {
    const std::string objects = "com.kx.flex.components.objects.";
    const struct {
        std::string type;
        std::optional<std::string> module;
    } rows[] = {
        {"IMAGE", std::nullopt},
        {"PAINT", std::nullopt},
        {"SWF", std::nullopt},
        {"SomethingUnknown", std::nullopt},
        {"Component", std::nullopt},
        {"Component", std::string("moduleuicomponent.unknown::Nothing")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        auto record = KXContainerCreator::createEntity(r.type, r.module);
        ASSERT_TRUE(record);
        EXPECT_EQ(typeid(*record), typeid(ImageEntity));
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(ImageComponent));
    }
    // Records of other families do not get the image component.
    auto audio = KXContainerCreator::createEntity("AUDIO", std::nullopt);
    ASSERT_TRUE(audio);
    EXPECT_FALSE(dynamic_cast<ImageEntity*>(audio.get()));
    auto other = ComponentCreator::createComponent(audio);
    ASSERT_TRUE(other);
    EXPECT_FALSE(dynamic_cast<ImageComponent*>(other.get()));
}
