#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string rootText(const std::string& xml) {
    auto doc = xml::Document::parse(xml);
    EXPECT_TRUE(doc) << xml;
    return doc ? doc->root().text() : "<no document>";
}

TEST(XmlText, DirectTextDecodedJoinedAndUntrimmed) {
    struct Case { std::string xml, text; } cases[] = {
        {"<a>x &amp; y &lt;&gt;&quot;&apos;</a>", "x & y <>\"'"},
        {"<a>&#65;&#x263A;&#20013;</a>", "A\xE2\x98\xBA\xE4\xB8\xAD"},
        {"<a>one<![CDATA[<two> & &amp;]]>three</a>", "one<two> & &amp;three"},
        {"<a>x<b>inner</b>y<c/>z</a>", "xyz"},               // nested elements add nothing
        {"<a>x<!--comment-->y<?pi data?>z</a>", "xyz"},
        {"<a>  spaced\n\t </a>", "  spaced\n\t "},             // no trimming
        {"<a>line\r\nbreak</a>", "line\nbreak"},               // XML line-end normalisation
        {"<a/>", ""},
        {"<a></a>", ""},
        {"<a><b>only nested</b></a>", ""},
        {"<!DOCTYPE a [<!ENTITY e \"EXPANDED\">]><a>x&e;y</a>", "xy"},   // not substituted
        {"\xEF\xBB\xBF<a>after BOM</a>", "after BOM"},
        // The declared encoding is ignored: the input is UTF-8.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9</a>", "caf\xC3\xA9"},
        {"<a>PAGE_TYPE_HOR</a>", "PAGE_TYPE_HOR"},
    };
    for (const auto& c : cases) EXPECT_EQ(rootText(c.xml), c.text) << c.xml;
}

TEST(XmlText, RefusedInputs) {
    const std::string cases[] = {
        "",
        "not xml at all",
        "<a>",                                   // not closed
        "<a></b>",
        "<a/><b/>",                              // two roots
        "<?xml version=\"1.0\"?>",               // no root element
        "<!-- only a comment -->",
        "   \n",
        "<a>\xFF</a>",                           // invalid byte
        "<a>\xC0\xAF</a>",                       // overlong "/"
        "<a>\xED\xA0\x80</a>",                   // UTF-16 surrogate
        "<a>\xF4\x90\x80\x80</a>",               // past U+10FFFF
        "<a>\xE4\xB8</a>",                       // truncated sequence
        "<a>\xE4\xB8",                           // truncated at the end
        std::string("<a>x\0y</a>", 10),          // NUL is not an XML character
        "\xFF\xFE<\0a\0/\0>\0",                  // UTF-16 is not accepted
    };
    for (const auto& c : cases) EXPECT_FALSE(xml::Document::parse(c)) << c;
}

TEST(XmlText, OversizedInputIsRefusedBeforeParsing) {
    std::string big = "<a>" + std::string(xml::kMaxInputBytes, 'x') + "</a>";
    EXPECT_FALSE(xml::Document::parse(big));
    std::string fits = "<a>" + std::string(1 << 20, 'x') + "</a>";
    auto doc = xml::Document::parse(fits);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().text().size(), std::size_t(1) << 20);
}

// The "C" children of the root's first "Cs" as a reader of the whole tree
// finds them: each one's string value, in order.
std::vector<std::string> cOfTheFirstCs(const std::string& text) {
    std::vector<std::string> out;
    auto doc = xml::Document::parse(text);
    if (!doc) return out;
    auto cs = doc->root().firstChild("Cs");
    if (!cs) return out;
    for (auto c = cs->firstChild("C"); c; c = c->nextSibling("C")) out.push_back(c->stringValue());
    return out;
}

// Each element as written with its direct text, and its element children.
std::string outline(const xml::Node& n) {
    std::string out = n.name() + "[" + n.text() + "]";
    const auto children = n.children();
    if (children.empty()) return out;
    out += "(";
    for (const auto& c : children) out += outline(c);
    return out + ")";
}

struct StreamRead {
    std::vector<std::string> taken;
    std::optional<xml::Document> doc;
};

StreamRead streamCs(const std::string& text) {
    StreamRead read;
    read.doc = xml::Document::parse(
        text, xml::ElementStream{"Cs", "C", [&](const xml::Node& c) { read.taken.push_back(c.stringValue()); }});
    return read;
}

TEST(XmlStream, ElementsAreTakenAsTheWholeTreeGivesThemAndLeaveIt) {
    struct Case {
        std::string text;
        std::string left;   // the outline of what the document keeps
    } cases[] = {
        // Taken in order; the texts and comments before each go with it, an
        // element of another name stays, and so does a "C" outside "Cs".
        {"<P><Cs>\n <C>1</C>\n <C>2</C><X>x</X> <!--c--> <C>3</C>\n</Cs><C>out</C></P>",
         "P[](Cs[\n](X[x])C[out])"},
        // Only the root's first "Cs".
        {"<P><Cs><C>1</C></Cs><Cs><C>2</C></Cs></P>", "P[](Cs[]Cs[](C[2]))"},
        {"<P><Cs/><Cs><C>2</C></Cs></P>", "P[](Cs[]Cs[](C[2]))"},
        // A "C" inside a "C" comes with its parent, not on its own.
        {"<P><Cs><C>1<C>inner</C></C></Cs></P>", "P[](Cs[])"},
        // Deeper than a child of the root, or the root itself: not streamed.
        {"<P><A><Cs><C>1</C></Cs></A></P>", "P[](A[](Cs[](C[1])))"},
        {"<Cs><C>1</C></Cs>", "Cs[](C[1])"},
        // Names as written: a prefix is part of the name.
        {"<P xmlns:k=\"urn:k\" xmlns=\"urn:d\"><k:Cs><C>1</C></k:Cs><Cs><k:C>2</k:C><C>3</C></Cs></P>",
         "P[](k:Cs[](C[1])Cs[](k:C[2]))"},
        {"<P><C>0</C><Cs a=\"1\"><C>1</C>tail</Cs></P>", "P[](C[0]Cs[tail])"},
        {"<P><Cs><C/><C></C><C><![CDATA[x]]>&amp;</C></Cs></P>", "P[](Cs[])"},
        // An entity reference before an element goes with it, unexpanded.
        {"<!DOCTYPE P [<!ENTITY e \"<C>9</C>\">]><P><Cs>&e;<C>1</C></Cs></P>", "P[](Cs[])"},
        // An entity whose text holds a "Cs" is not a child of the root:
        // neither its "Cs" nor its "C" are streamed, wherever it is
        // referenced, and the root's own "Cs" still is.
        {"<!DOCTYPE P [<!ENTITY e \"<Cs><C>9</C></Cs>\">]><P>&e;<Cs><C>1</C><C>2</C></Cs></P>", "P[](Cs[])"},
        {"<!DOCTYPE P [<!ENTITY e \"<Cs><C>9</C></Cs>\">]><P><A>&e;</A><Cs><C>1</C></Cs>&e;</P>",
         "P[](A[]Cs[])"},
        {"<!DOCTYPE P [<!ENTITY e \"<Cs><C>9</C></Cs>\"><!ENTITY f \"&e;\">]><P>&f;<Cs><C>1</C></Cs></P>",
         "P[](Cs[])"},
        {"<!DOCTYPE P [<!ENTITY e \"<Cs><C>9</C></Cs>\">]><P>&e;</P>", "P[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StreamRead read = streamCs(c.text);
        ASSERT_TRUE(read.doc);
        EXPECT_EQ(read.taken, cOfTheFirstCs(c.text));
        const xml::Node root = read.doc->root();
        read.doc.reset();   // a handle keeps the document as it was left
        EXPECT_EQ(outline(root), c.left);
    }
}

TEST(XmlStream, ABrokenTextGivesNoneAfterTheElementsBeforeTheBreak) {
    struct Case {
        std::string text;
        std::vector<std::string> taken;
    } cases[] = {
        {"<P><Cs><C>1</C><C>2</C><C>3", {"1", "2"}},
        {"<P><Cs><C>1</C></Cs>", {"1"}},
        {"<P><Cs><C>1</C></Cs></P><P/>", {"1"}},
        {"<P><Cs><C>1</C><C>2</D></Cs></P>", {"1"}},
        // Refused before parsing: nothing is taken.
        {"<P><Cs><C>1</C><C>\xFF</C></Cs></P>", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StreamRead read = streamCs(c.text);
        EXPECT_FALSE(read.doc);
        EXPECT_EQ(read.taken, c.taken);
    }
}

TEST(XmlStream, AnExceptionFromTheReaderStopsTheParseAndIsPassedOn) {
    std::vector<std::string> taken;
    const xml::ElementStream stream{"Cs", "C", [&](const xml::Node& c) {
                                        taken.push_back(c.text());
                                        if (c.text() == "2") throw std::runtime_error("stop at 2");
                                    }};
    EXPECT_THROW(xml::Document::parse("<P><Cs><C>1</C><C>2</C><C>3</C></Cs></P>", stream), std::runtime_error);
    EXPECT_EQ(taken, (std::vector<std::string>{"1", "2"}));
    // The next parse runs as usual.
    taken.clear();
    EXPECT_TRUE(xml::Document::parse("<P><Cs><C>1</C></Cs></P>", stream));
    EXPECT_EQ(taken, std::vector<std::string>{"1"});
}

TEST(XmlElements, ChildrenByExactNameAsWritten) {
    auto doc = xml::Document::parse(
        "<root xmlns:k=\"urn:k\" xmlns=\"urn:default\">"
        "<k:Item>1</k:Item><Item>2</Item>text<item>3</item><Other/><Item>4</Item>"
        "</root>");
    ASSERT_TRUE(doc);
    auto root = doc->root();
    EXPECT_EQ(root.name(), "root");

    std::vector<std::string> names;
    for (const auto& c : root.children()) names.push_back(c.name());
    EXPECT_EQ(names, (std::vector<std::string>{"k:Item", "Item", "item", "Other", "Item"}));

    auto item = root.firstChild("Item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "2");                         // prefix is part of the name
    ASSERT_TRUE(root.firstChild("k:Item"));
    EXPECT_EQ(root.firstChild("k:Item")->text(), "1");
    EXPECT_EQ(root.firstChild("item")->text(), "3");      // case-sensitive
    EXPECT_FALSE(root.firstChild("ITEM"));
    EXPECT_FALSE(root.firstChild("urn:k:Item"));
    EXPECT_FALSE(root.firstChild(""));

    auto next = item->nextSibling("Item");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(), "4");
    EXPECT_FALSE(next->nextSibling("Item"));
    EXPECT_FALSE(item->nextSibling("k:Item"));            // only later siblings count
    EXPECT_EQ(root.firstChild("k:Item")->nextSibling("item")->text(), "3");
}

TEST(XmlElements, LookupByNameAgreesWithTheNamesAsWritten) {
    // Names that also appear as text, as attribute names, deeper down, under
    // a default or undeclared prefix, in an entity, or nowhere: looking one
    // up, one at a time or through a table of the children, gives exactly
    // the first child whose written name it is.
    auto doc = xml::Document::parse(
        "<!DOCTYPE root [<!ENTITY e \"<Hidden>9</Hidden>\">]>"
        "<root xmlns:k=\"urn:k\" Attr=\"1\">"
        "<A>B</A><B Attr=\"2\"><Deep>x</Deep></B><k:A>k</k:A><x:A>u</x:A>"
        "<Item xmlns=\"urn:d\">d</Item>&e;<A> </A><Item>2</Item><k:Item/>"
        "</root>");
    ASSERT_TRUE(doc);
    const auto root = doc->root();
    const auto children = root.children();
    const xml::ChildTable table(root);
    const char* const names[] = {"A", "B", "Deep", "Attr", "k:A", "x:A", "A:x", "k", "Item", "k:Item",
                                 "Hidden", "e", "root", "x", " ", "Missing", "urn:k:A", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::optional<xml::Node> expected;
        for (const auto& c : children)
            if (c.name() == name) {
                expected = c;
                break;
            }
        const auto found = root.firstChild(name);
        const auto fromTable = table.first(name);
        const auto textFromTable = table.text(name);
        ASSERT_EQ(found.has_value(), expected.has_value());
        ASSERT_EQ(fromTable.has_value(), expected.has_value());
        ASSERT_EQ(textFromTable.has_value(), expected.has_value());
        if (!found) continue;
        EXPECT_TRUE(*found == *expected);
        EXPECT_TRUE(*fromTable == *expected);
        EXPECT_EQ(*textFromTable, expected->text());
        // And every later one, in order, through its siblings.
        std::size_t count = 0, expectedCount = 0;
        for (auto n = found; n; n = n->nextSibling(name)) ++count;
        for (const auto& c : children) expectedCount += c.name() == name;
        EXPECT_EQ(count, expectedCount);
    }
}

TEST(XmlElements, ChildTableTextViewsGiveTheTextWithoutACopy) {
    // Each field's view holds exactly text(): where the text lies when it is
    // one piece, else the pieces joined in the spare string.
    auto doc = xml::Document::parse(
        "<root><one>12.5</one><long>com.example.components.objects.image::ImageComponent</long>"
        "<cdata><![CDATA[<x> & y]]></cdata><entity>a &amp; b</entity><split>a<!--c-->b<i>no</i>c</split>"
        "<mixed>x<![CDATA[y]]>z</mixed><empty/><nested><i>deep</i></nested><spaced>  t  </spaced><one>2</one></root>");
    ASSERT_TRUE(doc);
    const xml::ChildTable table(doc->root());
    for (const char* name : {"one", "long", "cdata", "entity", "split", "mixed", "empty", "nested", "spaced"}) {
        SCOPED_TRACE(name);
        std::string spare = "left over";
        const auto view = table.textView(name, spare);
        ASSERT_TRUE(view);
        EXPECT_EQ(std::string(*view), *table.text(name));
    }
    std::string spare;
    EXPECT_FALSE(table.textView("missing", spare));
    EXPECT_EQ(*table.textView("split", spare), "abc");
    EXPECT_EQ(spare, "abc") << "pieces are joined in the spare string";
    const auto single = table.textView("long", spare);
    EXPECT_EQ(spare, "abc") << "one piece is viewed where it lies";
    EXPECT_EQ(*single, "com.example.components.objects.image::ImageComponent");
}

TEST(XmlElements, ChildTableOfManyChildren) {
    // Few children and many are kept apart; both answer every name, the
    // first of repeated names, and nothing for a name that is missing.
    for (int n : {1, 15, 16, 17, 40}) {
        SCOPED_TRACE(n);
        std::string text = "<root>";
        for (int i = 0; i < n; ++i) text += "<c" + std::to_string(i) + ">" + std::to_string(i) + "</c" + std::to_string(i) + ">";
        text += "<c0>again</c0></root>";
        auto doc = xml::Document::parse(text);
        ASSERT_TRUE(doc);
        const xml::ChildTable table(doc->root());
        for (int i = 0; i < n; ++i) EXPECT_EQ(table.text("c" + std::to_string(i)), std::to_string(i));
        EXPECT_FALSE(table.text("c" + std::to_string(n)));
        EXPECT_TRUE(*table.first("c0") == *doc->root().firstChild("c0"));
    }
}

TEST(XmlElements, ChildTableWithoutAParentAndAfterItsDocument) {
    auto doc = xml::Document::parse("<root a=\"1\"><a>x</a></root>");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(xml::ChildTable(std::optional<xml::Node>()).first("a"));
    EXPECT_FALSE(xml::ChildTable(std::optional<xml::Node>()).text("a"));
    // A table outlives the document handle it came from.
    std::optional<xml::ChildTable> kept;
    {
        auto inner = xml::Document::parse("<root><b>kept</b></root>");
        ASSERT_TRUE(inner);
        kept.emplace(inner->root());
    }
    EXPECT_EQ(kept->text("b"), "kept");
    EXPECT_EQ(kept->first("b")->text(), "kept");
}

TEST(XmlElements, UndeclaredPrefixKeepsTheNameAsWritten) {
    auto doc = xml::Document::parse("<root><x:Item>5</x:Item></root>");
    ASSERT_TRUE(doc);
    auto item = doc->root().firstChild("x:Item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "x:Item");
    EXPECT_EQ(item->text(), "5");
}

TEST(XmlElements, Attributes) {
    auto doc = xml::Document::parse(
        "<!DOCTYPE a [<!ENTITY e \"EXPANDED\">]>"
        "<a xmlns:l=\"urn:l\" src=\"a &amp; b&#33; &lt;c&gt;\" empty=\"\" l:href=\"x.html\" ent=\"1&e;2\"/>");
    ASSERT_TRUE(doc);
    auto a = doc->root();
    EXPECT_EQ(a.attribute("src"), "a & b! <c>");
    EXPECT_EQ(a.attribute("empty"), "");
    EXPECT_EQ(a.attribute("l:href"), "x.html");
    EXPECT_FALSE(a.attribute("href"));
    EXPECT_FALSE(a.attribute("missing"));
    EXPECT_FALSE(a.attribute("SRC"));
    EXPECT_EQ(a.attribute("ent"), "12");
}

TEST(XmlElements, HandlesKeepTheirDocumentAlive) {
    std::optional<xml::Node> kept;
    {
        auto doc = xml::Document::parse("<a><b>kept text</b></a>");
        ASSERT_TRUE(doc);
        kept = doc->root().firstChild("b");
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), "kept text");
    EXPECT_EQ(kept->name(), "b");
}

// A hostile document must resolve nothing from outside its own text.
class XmlExternal : public testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("BOOKLOOM_HOME");
        dir_ = std::filesystem::path(home ? home : std::filesystem::temp_directory_path().c_str()) / "xxe";
        std::filesystem::create_directories(dir_);
        secret_ = (dir_ / "secret.txt").string();
        std::ofstream(secret_) << "SECRET";
        dtd_ = (dir_ / "secret.dtd").string();
        std::ofstream(dtd_) << "<!ENTITY leak \"SECRET\"><!ATTLIST r extra CDATA \"SECRET\">";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string secret_, dtd_;
};

TEST_F(XmlExternal, NothingOutsideTheTextIsResolved) {
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret_ + "\">]><r a=\"\">[&x;]</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret_ + "\">]><r a=\"\">[&x;]</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/secret\">]><r a=\"\">[&x;]</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd_ + "\"> %p;]><r a=\"\">[&leak;]</r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtd_ + "\"><r a=\"\">[&leak;]</r>",
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/secret.dtd\"><r a=\"\">[&leak;]</r>",
        "<r a=\"\" xmlns:xi=\"http://www.w3.org/2001/XInclude\">[<xi:include href=\"file://" + secret_ +
            "\" parse=\"text\"/>]</r>",
    };
    for (const auto& xml : cases) {
        auto doc = xml::Document::parse(xml);
        if (!doc) continue;   // refusing the document also resolves nothing
        auto r = doc->root();
        EXPECT_EQ(r.text(), "[]") << xml;
        EXPECT_EQ(r.stringValue(), "[]") << xml;
        EXPECT_FALSE(r.attribute("extra")) << xml;   // no default attributes from a DTD
    }
    // The same through a file on disk.
    auto path = (dir_ / "hostile.xml").string();
    std::ofstream(path) << cases[0];
    auto doc = xml::Document::parseFile(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().text(), "[]");
}

TEST_F(XmlExternal, EntityExpansionBombDoesNotExpand) {
    std::string xml = "<!DOCTYPE r [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&a" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><r x=\"&a9;\">[&a9;]</r>";
    auto doc = xml::Document::parse(xml);
    if (doc) {
        EXPECT_EQ(doc->root().text(), "[]");
        EXPECT_EQ(doc->root().attribute("x").value_or(""), "");
    }
}

TEST_F(XmlExternal, ParseFile) {
    auto path = (dir_ / "book.xml").string();
    std::ofstream(path) << "<BookInfo><Name>Sample</Name></BookInfo>";
    auto doc = xml::Document::parseFile(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().firstChild("Name")->text(), "Sample");
    EXPECT_FALSE(xml::Document::parseFile((dir_ / "missing.xml").string()));
    EXPECT_FALSE(xml::Document::parseFile(dir_.string()));   // a folder
}

} // namespace
