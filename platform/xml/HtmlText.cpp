/*
 * Turns HTML into plain text for searching. The lenient parser builds a tree, a recursive walk
 * visits it in document order, and a collector made for the one call gathers the text. The walk
 * chooses what is left out and where lines may break; the collector alone decides which spaces and
 * breaks are written, so the walk can ask for breaks freely.
 */
#include "platform/xml/HtmlText.h"

#include "platform/xml/Document.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>

namespace xml {

namespace {

// `list` must end in nullptr, which is what stops the loop.
bool nameIs(const xmlNode* n, const char* const* list) {
    if (!n->name) return false;
    const char* name = reinterpret_cast<const char*>(n->name);
    for (; *list; ++list)
        if (strcasecmp(name, *list) == 0) return true;
    return false;
}

const char* const kSkipped[] = {"head", "script", "style", "template", nullptr};
const char* const kBlocks[] = {
    "address", "article", "aside", "blockquote", "body", "caption", "dd", "details", "dialog", "div",
    "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
    "h6", "header", "hr", "html", "li", "main", "nav", "ol", "p", "pre", "section", "summary",
    "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul", nullptr};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class Collector {
public:
    // A blank is only remembered, and written as one space before the next other character. The
    // flag outlives the call, so "a " and " b" from two text nodes give "a b", and trailing blanks
    // are never written.
    void text(const char* s) {
        for (; *s; ++s) {
            if (isBlank(*s)) {
                pendingSpace_ = true;
            } else {
                if (pendingSpace_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
                pendingSpace_ = false;
                out_ += *s;
            }
        }
    }
    void lineBreak() {
        pendingSpace_ = false;
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    }
    std::string finish() {
        while (!out_.empty() && out_.back() == '\n') out_.pop_back();
        return std::move(out_);
    }

private:
    std::string out_;
    bool pendingSpace_ = false;
};

void walk(const xmlNode* n, Collector& out) {
    for (; n; n = n->next) {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content) out.text(reinterpret_cast<const char*>(n->content));
            break;
        case XML_ELEMENT_NODE:
            if (nameIs(n, kSkipped)) break;
            if (n->name && strcasecmp(reinterpret_cast<const char*>(n->name), "br") == 0) {
                out.lineBreak();
                break;
            }
            {
                // A break on both sides keeps neighbouring text apart: "a<div>b</div>c" gives
                // three lines. Nested blocks that end together still give one break, since
                // lineBreak() adds none after another.
                bool block = nameIs(n, kBlocks);
                if (block) out.lineBreak();
                walk(n->children, out);
                if (block) out.lineBreak();
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

std::string htmlToText(std::string_view html) {
    if (html.empty() || html.size() > kMaxInputBytes || html.size() > INT_MAX) return {};
    initialize();
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_RECOVER);
    if (!doc) return {};
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> owned(doc, xmlFreeDoc);
    Collector out;
    walk(doc->children, out);
    return out.finish();
}

} // namespace xml
