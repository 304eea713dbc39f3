/*
 * Checks how xml::XPath queries a parsed xml::Document. A document is parsed, a query object is
 * built on it, and first or all then returns nodes. Prefixes and variables are set on the query
 * object and must be there before an expression uses them. Only elements and attributes come back;
 * any other outcome tested here, errors included, is an empty result.
 */
#include "platform/xml/XPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* kOpf = "http://www.idpf.org/2007/opf";
const char* kNcx = "http://www.daisy.org/z3986/2005/ncx/";

std::vector<std::string> values(const std::vector<xml::Node>& nodes, const char* attr) {
    std::vector<std::string> out;
    // A missing attribute becomes "?", so it shows up as a mismatch instead of dereferencing an
    // empty optional.
    for (const auto& n : nodes) out.push_back(n.attribute(attr).value_or("?"));
    return out;
}

TEST(XmlXPath, NamespacedQueriesAndAttributes) {
    auto container = xml::Document::parse(
        "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
        "<rootfile full-path=\"OEBPS/content.opf\"/><rootfile full-path=\"other.opf\"/>"
        "</rootfiles></container>");
    ASSERT_TRUE(container);
    xml::XPath q(*container);
    // The [1] applies within each parent element, so both rootfile attributes match; it is first
    // that picks the earlier one in document order.
    auto path = q.first("//@full-path[1]");
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->isAttribute());
    EXPECT_EQ(path->name(), "full-path");
    EXPECT_EQ(xml::XPath::stringValue(*path), "OEBPS/content.opf");

    auto opf = xml::Document::parse(std::string("<package xmlns=\"") + kOpf + "\"><manifest>"
        "<item id=\"c1\" href=\"one.html\"/><item id=\"c2\" href=\"two.html\"/></manifest>"
        "<spine><itemref idref=\"c2\"/><itemref idref=\"c1\"/></spine></package>");
    ASSERT_TRUE(opf);
    xml::XPath p(*opf);
    EXPECT_TRUE(p.all("//opf:item").empty());   // prefix not registered yet
    p.registerNs("opf", kOpf);
    EXPECT_EQ(values(p.all("//opf:item"), "href"), (std::vector<std::string>{"one.html", "two.html"}));
    EXPECT_EQ(values(p.all("//opf:itemref"), "idref"), (std::vector<std::string>{"c2", "c1"}));
    EXPECT_TRUE(p.all("//item").empty());       // unprefixed names mean no namespace
}

TEST(XmlXPath, VariablesAreNeverSplicedIntoTheQuery) {
    auto ncx = xml::Document::parse(std::string("<ncx xmlns=\"") + kNcx + "\"><navMap>"
        "<navPoint><navLabel><text>Plain</text></navLabel><content src=\"plain.html\"/></navPoint>"
        "<navPoint><navLabel><text>It's <b>\"quoted\"</b></text></navLabel>"
        "<content src=\"it's &quot;x&quot;.html\"/></navPoint>"
        "</navMap></ncx>");
    ASSERT_TRUE(ncx);
    xml::XPath q(*ncx);
    q.registerNs("ncx", kNcx);
    const std::string expr = "//ncx:content[@src=$href]/../ncx:navLabel/ncx:text";

    // The value holds both kinds of quote, which no single XPath 1.0 string literal can express,
    // so only a bound variable can match it.
    q.setVariable("href", "it's \"x\".html");
    auto title = q.first(expr);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name(), "text");
    EXPECT_EQ(xml::XPath::stringValue(*title), "It's \"quoted\"");   // descendant text
    EXPECT_EQ(title->text(), "It's ");                               // direct text only

    q.setVariable("href", "plain.html");   // replaces the earlier value
    ASSERT_TRUE(q.first(expr));
    EXPECT_EQ(q.first(expr)->stringValue(), "Plain");

    // A value that would change the query if it were spliced in matches nothing.
    q.setVariable("href", "x' or '1'='1");
    // Pasted between single quotes, the predicate would read @src='x' or '1'='1' and match every
    // content element; bound, it is one string that equals neither src.
    EXPECT_FALSE(q.first(expr));
    EXPECT_TRUE(q.all(expr).empty());
}

TEST(XmlXPath, ExpressionsThatSelectNoElementGiveNone) {
    auto doc = xml::Document::parse("<a xmlns:z=\"urn:z\"><b>1</b><b>2</b></a>");
    ASSERT_TRUE(doc);
    xml::XPath q(*doc);
    // The first row is valid but yields nothing, a number, a string, or text, document and
    // namespace nodes; the second row fails to parse or evaluate. Callers see the same empty
    // result for both.
    const char* cases[] = {"//missing", "count(//b)", "string(//b)", "//b/text()", "/", "//namespace::*",
                           "//b[", "$undefined", "undefined:b", ""};
    for (const char* expr : cases) {
        EXPECT_FALSE(q.first(expr)) << expr;
        EXPECT_TRUE(q.all(expr).empty()) << expr;
    }
    // Failed expressions leave the query object usable.
    EXPECT_EQ(q.all("//b").size(), 2u);
}

TEST(XmlXPath, ResultsOutliveTheQueryAndTheDocument) {
    // Declared outside the block so that the document and query are destroyed before the node is
    // read.
    std::optional<xml::Node> kept;
    {
        auto doc = xml::Document::parse("<a><b id=\"x\">value</b></a>");
        ASSERT_TRUE(doc);
        xml::XPath q(*doc);
        kept = q.first("//b/@id");
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->stringValue(), "x");
}

} // namespace
