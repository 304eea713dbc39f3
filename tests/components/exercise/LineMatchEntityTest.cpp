// The two line-matching records: what their "Data" element decodes to, and
// the factories that make them and their components from the object's class
// path and module id.
#include "LineMatchFixture.h"

#include "components/exercise/ConnectLineComponent.h"
#include "components/exercise/ConnectLineEntity.h"
#include "components/exercise/HorConnectLineComponent.h"
#include "components/exercise/HorConnectLineEntity.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace linetest;

namespace {

using Strings = std::vector<std::string>;

// One flat shape for expected and decoded values, so that records of both layouts go through the
// same comparisons. The cases and decodedOf fill it by position, so a new field needs its place in
// both.
struct Decoded {
    float lineAlpha;
    std::string lineColor;
    int lineWidth;
    Strings answers, sources, ids;
    float lineGap, rowGap;
    bool incomplete;
};

Decoded decodedOf(KXContainerEntity& record) {
    // A cast to a reference throws std::bad_cast when the record is of another type, so a wrong
    // factory choice ends the test here and not in the field reads.
    auto& e = dynamic_cast<LineMatchEntity&>(record);
    auto f = e.fields();
    // The order is that of Decoded. Answers, sources and ids share one type, so swapping two of
    // them would still compile and show up only as failed comparisons.
    return {f.lineAlpha, f.lineColor, f.lineWidth, f.answerArray, f.sourceArray, f.idArray, f.lineGap, f.rowGap,
            e.hasIncompleteRow};
}

const std::string kLine = "<Line><LineColor>0xFF0000</LineColor><LineThickness>6</LineThickness>"
                          "<LineAlpha>0.5</LineAlpha></Line>";

} // namespace

TEST(LineMatchEntity, DataDecodesForColumnsAndRows) {
    // The texts stand in the order source, link, id: a is the cell A with the picture a.png that
    // links to B, and b links back to A. The values differ, so a mixed-up order shows in the
    // lists.
    const Cell a{"a.png", "B", "A"}, b{"b.png", "A", "B"}, c{"c.png", "D", "C"}, d{"d.png", "C", "D"};
    const std::string twoRowsColumns = cell("LeftCell", a) + cell("RightCell", b);
    const std::string secondColumns = cell("LeftCell", c) + cell("RightCell", d);
    const std::string twoRowsRows = cell("UpCell", a) + cell("DownCell", b);
    const std::string secondRows = cell("UpCell", c) + cell("DownCell", d);
    struct Case {
        const char* name;
        std::string module;
        std::string data;
        Decoded want;
    };
    // Each row gives its first cell and then its second, and a cell adds one entry to each of the
    // three lists. With the rows a, b and c, d the LinkIDs give B, A, D, C, the SourceIDs a.png to
    // d.png and the CellIDs A to D. A gap text that is empty or no number, such as abc, reads 0.
    const Case cases[] = {
        {"columns, everything", kColumnsModule, moduleData(kLine, {twoRowsColumns, secondColumns}, "100", "20"),
         {0.5f, "0xFF0000", 6, {"B", "A", "D", "C"}, {"a.png", "b.png", "c.png", "d.png"}, {"A", "B", "C", "D"},
          100, 20, false}},
        {"rows, everything", kRowsModule, moduleData(kLine, {twoRowsRows, secondRows}, "100", "20"),
         {0.5f, "0xFF0000", 6, {"B", "A", "D", "C"}, {"a.png", "b.png", "c.png", "d.png"}, {"A", "B", "C", "D"},
          100, 20, false}},
        // Without "Line" the defaults stay: black, 1 point, opaque.
        {"no line", kColumnsModule, moduleData("", {twoRowsColumns}, "", ""),
         {1.0f, "1", 1, {"B", "A"}, {"a.png", "b.png"}, {"A", "B"}, 0, 0, false}},
        // A "Line" without its children reads empty text and zeros: alpha 0.
        {"empty line", kRowsModule, moduleData("<Line/>", {twoRowsRows}, "7.5", "abc"),
         {0.0f, "", 0, {"B", "A"}, {"a.png", "b.png"}, {"A", "B"}, 7.5f, 0, false}},
        // Cells of the other layout's names are not read.
        {"columns ignore row cells", kColumnsModule, moduleData("", {twoRowsRows}, "", ""),
         {1.0f, "1", 1, {}, {}, {}, 0, 0, true}},
        // A missing cell appends nothing and marks the rows incomplete.
        {"missing right cell", kColumnsModule, moduleData("", {cell("LeftCell", a), secondColumns}, "", ""),
         {1.0f, "1", 1, {"B", "D", "C"}, {"a.png", "c.png", "d.png"}, {"A", "C", "D"}, 0, 0, true}},
        {"missing upper cell", kRowsModule, moduleData("", {cell("DownCell", b)}, "", ""),
         {1.0f, "1", 1, {"A"}, {"b.png"}, {"B"}, 0, 0, true}},
        {"no rows", kRowsModule, moduleData(kLine, {}, "3", "4"), {0.5f, "0xFF0000", 6, {}, {}, {}, 3, 4, false}},
        {"no module data", kColumnsModule, "", {1.0f, "1", 1, {}, {}, {}, 0, 0, false}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto record = decodeRecord(lineObject("lm", {0, 0, 400, 300}, k.module, "cells", k.data));
        ASSERT_TRUE(record);
        const Decoded got = decodedOf(*record);
        EXPECT_EQ(got.lineAlpha, k.want.lineAlpha);
        EXPECT_EQ(got.lineColor, k.want.lineColor);
        EXPECT_EQ(got.lineWidth, k.want.lineWidth);
        EXPECT_EQ(got.answers, k.want.answers);
        EXPECT_EQ(got.sources, k.want.sources);
        EXPECT_EQ(got.ids, k.want.ids);
        EXPECT_EQ(got.lineGap, k.want.lineGap);
        EXPECT_EQ(got.rowGap, k.want.rowGap);
        // The flag speaks of rows that exist: an empty "Rows" element leaves it false, while a row
        // whose cells carry the other layout's names sets it.
        EXPECT_EQ(got.incomplete, k.want.incomplete);
        EXPECT_EQ(record->dataid, "cells");
    }
}

TEST(LineMatchEntity, GapsAreTakenAsTheyStandWhileTheFrameIsScaled) {
    const std::string xml = lineObject("lm", {10, 10, 400, 300}, kColumnsModule, "cells",
                                       moduleData("", {}, "100", "20"));
    auto doc = xml::Document::parse(xml);
    ASSERT_TRUE(doc);
    // The scale factors are passed to the decoder here, which is why the text is parsed by hand
    // and not through decodeRecord. The width follows the first factor, 400 × 2 = 800, and the
    // height the second, 300 × 0.5 = 150.
    auto record = KXContainerDecoder::decode(doc->root(), 2.0f, 0.5f);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->width, 800);
    EXPECT_EQ(record->height, 150);
    auto& e = dynamic_cast<ConnectLineEntity&>(*record);
    EXPECT_EQ(e.lineGap, 100);
    EXPECT_EQ(e.rowGap, 20);
}

TEST(LineMatchEntity, FreshRecordsHoldTheDefaults) {
    ConnectLineEntity columns;
    HorConnectLineEntity rows;
    // A braced list needs one element type, so both addresses are cast to the shared base.
    for (LineMatchEntity* e : {static_cast<LineMatchEntity*>(&columns), static_cast<LineMatchEntity*>(&rows)}) {
        auto f = e->fields();
        EXPECT_EQ(f.lineAlpha, 1.0f);
        EXPECT_EQ(f.lineColor, "1");
        EXPECT_EQ(f.lineWidth, 1);
        EXPECT_TRUE(f.answerArray.empty() && f.sourceArray.empty() && f.idArray.empty());
        EXPECT_EQ(f.lineGap, 0);
        EXPECT_EQ(f.rowGap, 0);
    }
    // These are the element names that the decoding cases above depend on. They are compared by
    // their characters, because a plain equality on C strings would compare addresses.
    EXPECT_STREQ(columns.firstCellName(), "LeftCell");
    EXPECT_STREQ(columns.secondCellName(), "RightCell");
    EXPECT_STREQ(rows.firstCellName(), "UpCell");
    EXPECT_STREQ(rows.secondCellName(), "DownCell");
}

TEST(LineMatchEntity, FactoriesMakeRecordAndComponentFromClassPathAndModule) {
    {
        auto record = decodeRecord(lineObject("c", {0, 0, 400, 300}, kColumnsModule, "", ""));
        ASSERT_TRUE(record);
        // typeid on the dereferenced pointer gives the exact dynamic type, where a dynamic_cast
        // would also accept a class derived from it.
        EXPECT_EQ(typeid(*record), typeid(ConnectLineEntity));
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(ConnectLineComponent));
        auto& line = static_cast<ConnectLineComponent&>(*component);
        // The comparison is by pointer: the component has to hold the very record it was made
        // from, not an equal copy.
        EXPECT_EQ(line.connectLineEntity, record);
        EXPECT_EQ(line.axis(), LineMatchAxis::Columns);
        EXPECT_EQ(line.rightCount, 0);
        ASSERT_TRUE(line.uicomponent);
    }
    {
        auto record = decodeRecord(lineObject("r", {0, 0, 400, 300}, kRowsModule, "", ""));
        ASSERT_TRUE(record);
        EXPECT_EQ(typeid(*record), typeid(HorConnectLineEntity));
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(HorConnectLineComponent));
        auto& line = static_cast<HorConnectLineComponent&>(*component);
        EXPECT_EQ(line.connectLineEntity, record);
        EXPECT_EQ(line.axis(), LineMatchAxis::Rows);
    }
}
