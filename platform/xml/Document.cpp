#include "platform/xml/Document.h"

#include "platform/xml/XmlSetup.h"

#include "platform/base/Files.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <exception>
#include <fstream>
#include <mutex>

namespace xml {

namespace {

void silentGeneric(void*, const char*, ...) {}
void silentStructured(void*, xmlErrorPtr) {}

// Nothing outside the text is ever loaded: external entities, external DTDs
// and anything else the parser might ask for.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

} // namespace

void initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
        // The handlers are per thread: set this thread's and the default for
        // threads made later.
        xmlThrDefSetGenericErrorFunc(nullptr, silentGeneric);
        xmlThrDefSetStructuredErrorFunc(nullptr, silentStructured);
    });
    // Threads that existed before the first call still have the library's
    // printing handlers; quieten the calling thread every time (cheap).
    xmlSetGenericErrorFunc(nullptr, silentGeneric);
    xmlSetStructuredErrorFunc(nullptr, silentStructured);
}

namespace {

bool acceptedInput(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxInputBytes || bytes.size() > INT_MAX) return false;
    // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
    return base::Files::isValidUtf8(bytes);
}

// What the stream's parse keeps between the parser's calls (the parser
// context's user pointer).
struct StreamRun {
    const ElementStream* stream;
    xmlNode* root = nullptr;     // the text's root element, once begun
    xmlNode* parent = nullptr;   // the root's first `stream->parent` element, once begun
    std::exception_ptr failure;
};

} // namespace

std::optional<Document> Document::fromParsed(_xmlDoc* doc) {
    if (!doc) return std::nullopt;
    std::shared_ptr<_xmlDoc> owned(doc, xmlFreeDoc);
    if (!xmlDocGetRootElement(doc)) return std::nullopt;
    return Document(std::move(owned));
}

void Document::streamElementBegins(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                          attributes);
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto* run = static_cast<StreamRun*>(parser->_private);
    if (run->parent) return;
    // The element just begun, when the library could make it.
    xmlNode* element = parser->node;
    if (!element || element->type != XML_ELEMENT_NODE) return;
    // The root is the first element begun, a child of the document: an
    // entity's text can only be referenced inside it. The library parses
    // an entity's text (at its first reference) under a stand-in element
    // that it hangs on the document meanwhile, so "a child of a child of
    // the document" would also take elements of the entity, which the tree
    // does not hold.
    if (!run->root) {
        if (element->parent == reinterpret_cast<xmlNode*>(parser->myDoc)) run->root = element;
        return;
    }
    // A child of the root with the parent's name is the first such child.
    if (element->parent == run->root && Node::named(element, run->stream->parent)) run->parent = element;
}

void Document::streamElementEnds(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    xmlNode* element = parser->node;   // the element this end tag closes
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    auto* run = static_cast<StreamRun*>(parser->_private);
    if (!element || !run->parent || element->parent != run->parent || element->type != XML_ELEMENT_NODE ||
        run->failure || !Node::named(element, run->stream->child))
        return;
    try {
        // The tree is still being built: the handle needs no owner while
        // the parse holds the document.
        run->stream->take(Node(nullptr, element));
    } catch (...) {
        run->failure = std::current_exception();
        xmlStopParser(parser);
        return;
    }
    for (xmlNode* before = element->prev; before && before->type != XML_ELEMENT_NODE;) {
        xmlNode* earlier = before->prev;
        xmlUnlinkNode(before);
        xmlFreeNode(before);
        before = earlier;
    }
    xmlUnlinkNode(element);
    xmlFreeNode(element);
}

std::optional<Document> Document::parse(std::string_view bytes) {
    if (!acceptedInput(bytes)) return std::nullopt;
    initialize();
    // The encoding is forced to UTF-8 whatever the declaration says.
    return fromParsed(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                       kParseOptions));
}

std::optional<Document> Document::parse(std::string_view bytes, const ElementStream& stream) {
    if (!acceptedInput(bytes)) return std::nullopt;
    initialize();
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!parser) return std::nullopt;
    // The library's own tree building, with a look at each element that
    // begins and ends.
    parser->sax->startElementNs = streamElementBegins;
    parser->sax->endElementNs = streamElementEnds;
    StreamRun run{&stream, nullptr, nullptr, nullptr};
    parser->_private = &run;
    // The same reading as parse(): UTF-8 forced, the same options; a broken
    // text gives no document.
    xmlDocPtr doc = xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      "UTF-8", kParseOptions);
    if (run.failure) {
        if (doc) xmlFreeDoc(doc);
        std::rethrow_exception(run.failure);
    }
    return fromParsed(doc);
}

std::optional<Document> Document::parseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxInputBytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return parse(bytes);
}

Node Document::root() const {
    return Node(doc_, xmlDocGetRootElement(doc_.get()));
}

} // namespace xml
