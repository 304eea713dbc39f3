#pragma once
// A parsed, read-only XML document.
//
// Parsing never reaches the network and never loads anything from outside the
// text: no external entities, no external DTD, no XInclude, and entity
// references are not substituted. Errors are silent. Input must be UTF-8.
#include "platform/xml/Node.h"

#include <cstddef>
#include <functional>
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

// The elements a reader takes one at a time while their text is parsed: each
// element named `child` inside the root's first child element named
// `parent` (names as written, as firstChild compares them).
struct ElementStream {
    std::string_view parent;
    std::string_view child;
    std::function<void(const Node& element)> take;
};

class Document {
public:
    // None for empty input, input over kMaxInputBytes, text that is not valid
    // UTF-8, text that is not well-formed XML, or XML without a root element.
    static std::optional<Document> parse(std::string_view bytes);
    // parse(), handing each element of the stream to `stream.take` as soon
    // as its end tag is read, in document order, and then dropping it from
    // the tree together with the texts, comments and other non-elements
    // before it: a page of many objects is read while each one is still
    // fresh in the cache, and its memory serves the next one. The element,
    // and every handle reached from it, is valid only during the call. The
    // document returned lacks the elements taken. A text found broken after
    // some elements were taken still gives none: the caller drops what it
    // took. An exception thrown by `take` stops the parse and is passed on.
    static std::optional<Document> parse(std::string_view bytes, const ElementStream& stream);
    // parse() of the whole file; none when it cannot be read.
    static std::optional<Document> parseFile(const std::string& path);

    // The root element.
    Node root() const;

private:
    friend class XPath;
    // Takes over a parsed tree: none for no tree or a tree without a root.
    static std::optional<Document> fromParsed(_xmlDoc* doc);
    // The parser's element begin and end calls during a streamed parse.
    static void streamElementBegins(void* parser, const unsigned char* localname, const unsigned char* prefix,
                                    const unsigned char* uri, int namespaceCount, const unsigned char** namespaces,
                                    int attributeCount, int defaulted, const unsigned char** attributes);
    static void streamElementEnds(void* parser, const unsigned char* localname, const unsigned char* prefix,
                                  const unsigned char* uri);
    explicit Document(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> doc_;
};

} // namespace xml
