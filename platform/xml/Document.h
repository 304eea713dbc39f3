#pragma once
// A parsed, read-only XML document.
//
// Parsing never reaches the network and never loads anything from outside the
// text: no external entities, no external DTD, no XInclude, and entity
// references are not substituted. Errors are silent. Input must be UTF-8.
#include "platform/xml/Node.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;

namespace xml {

// Largest input accepted by parse(), parseFile() and htmlToText().
inline constexpr std::size_t kMaxInputBytes = 64u * 1024u * 1024u;

// Sets up the XML library once per process: parser initialisation, an
// external-entity loader that refuses everything and silent error handlers.
// Every entry point of this module calls it; the host calls it at start on
// the main thread. Safe to call again and from any thread.
void initialize();

class Document {
public:
    // None for empty input, input over kMaxInputBytes, text that is not valid
    // UTF-8, text that is not well-formed XML, or XML without a root element.
    static std::optional<Document> parse(std::string_view bytes);
    // parse() of the whole file; none when it cannot be read.
    static std::optional<Document> parseFile(const std::string& path);

    // The root element.
    Node root() const;

private:
    friend class XPath;
    explicit Document(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> doc_;
};

} // namespace xml
