/*
 * Runs a table of HTML inputs through xml::htmlToText and requires the exact plain text for each,
 * covering block breaks, whitespace, entities, skipped elements and unclosed tags.
 */
#include "platform/xml/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlHtmlText, PlainTextOfHtml) {
    // Breaks separate texts and never trail: two paragraphs give one newline between them. Inline
    // elements add no space, so x, a space, then y directly followed by z gives "x yz".
    struct Case { std::string html, text; } cases[] = {
        {"<html><head><title>Title</title><style>p{}</style></head>"
         "<body><p>First   para\n graph</p><p>Second</p></body></html>",
         "First para graph\nSecond"},
        {"<p>a<br>b<br/>c</p>", "a\nb\nc"},
        {"<div>  <span>x</span> <b>y</b>z  </div>", "x yz"},
        {"<p>caf&eacute; &amp; &lt;tea&gt; &#20013;&#x6587;</p>", "caf\xC3\xA9 & <tea> \xE4\xB8\xAD\xE6\x96\x87"},
        {"<body>keep<script>var s = '<p>no</p>';</script><template><p>no</p></template>this</body>", "keepthis"},
        {"<ul><li>one</li><li>two</li></ul><h1>Head</h1>tail", "one\ntwo\nHead\ntail"},
        {"<P>Upper<BR>Case</P>", "Upper\nCase"},
        {"<p>unclosed <b>bold<p>next", "unclosed bold\nnext"},
        {"just text", "just text"},
        {"", ""},
        {"<html><head><title>only a title</title></head></html>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml::htmlToText(c.html), c.text) << c.html;
}

} // namespace
