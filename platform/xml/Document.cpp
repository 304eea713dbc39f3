#include "platform/xml/Document.h"

#include "platform/xml/XmlSetup.h"

#include "platform/base/Files.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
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

std::optional<Document> Document::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxInputBytes || bytes.size() > INT_MAX) return std::nullopt;
    // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
    if (!base::Files::isValidUtf8(bytes)) return std::nullopt;
    initialize();
    // The encoding is forced to UTF-8 whatever the declaration says.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                  kParseOptions);
    if (!doc) return std::nullopt;
    std::shared_ptr<_xmlDoc> owned(doc, xmlFreeDoc);
    if (!xmlDocGetRootElement(doc)) return std::nullopt;
    return Document(std::move(owned));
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
