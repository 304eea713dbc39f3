#pragma once
// XPath 1.0 queries over a parsed document, with prefixes bound to namespace
// URIs and string variables ($name). Values that come from outside (file
// names, ids) belong in variables, never spliced into an expression.
#include "platform/xml/Document.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _xmlXPathContext;

namespace xml {

class XPath {
public:
    explicit XPath(const Document& doc);
    ~XPath();
    XPath(const XPath&) = delete;
    XPath& operator=(const XPath&) = delete;

    // Binds `prefix` to the namespace `uri` for later expressions.
    void registerNs(const std::string& prefix, const std::string& uri);
    // Sets the string variable $name (replacing an earlier value).
    void setVariable(const std::string& name, const std::string& text);

    // The first selected element or attribute in document order; none when
    // nothing matches, the expression is invalid or gives no node-set.
    std::optional<Node> first(const std::string& expr);
    // Every selected element and attribute, in document order. Other kinds of
    // node (text, comments, namespaces, the document itself) are left out.
    std::vector<Node> all(const std::string& expr);

    // An attribute's value, or an element's descendant text.
    static std::string stringValue(const Node& node) { return node.stringValue(); }

private:
    std::shared_ptr<_xmlDoc> doc_;
    _xmlXPathContext* context_ = nullptr;
};

} // namespace xml
