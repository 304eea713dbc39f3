/*
 * Runs XPath expressions against one document and wraps the matches in handles. One evaluation
 * context lasts as long as the object, so prefixes and variables must be set before the
 * expressions that use them, and stay in force for later ones. If the context cannot be made, the
 * setters do nothing and queries find nothing.
 */
#include "platform/xml/XPath.h"

#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace xml {

namespace {

void silentXPathErrors(void*, xmlErrorPtr) {}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

} // namespace

XPath::XPath(const Document& doc) : doc_(doc.doc_) {
    initialize();
    context_ = xmlXPathNewContext(doc_.get());
    if (context_) context_->error = silentXPathErrors;
}

// The context points into the tree, so it is freed here, before the member doc_ gives up its
// share.
XPath::~XPath() {
    if (context_) xmlXPathFreeContext(context_);
}

void XPath::registerNs(const std::string& prefix, const std::string& uri) {
    if (context_) xmlXPathRegisterNs(context_, X(prefix), X(uri));
}

void XPath::setVariable(const std::string& name, const std::string& text) {
    if (!context_) return;
    // The context takes the value object and frees the one it replaces.
    xmlXPathRegisterVariable(context_, X(name), xmlXPathNewString(X(text)));
}

std::vector<Node> XPath::all(const std::string& expr) {
    std::vector<Node> out;
    if (!context_) return out;
    // Every query starts from the document node.
    context_->node = reinterpret_cast<xmlNodePtr>(doc_.get());
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr), context_);
    if (!result) return out;
    if (result->type == XPATH_NODESET && result->nodesetval) {
        xmlNodeSetPtr set = result->nodesetval;
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr n = set->nodeTab[i];
            // Namespace nodes are copies owned by the result: never hand them out.
            if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE))
                out.push_back(Node(doc_, n));
        }
    }
    // Frees the result and its list, not the tree's nodes, which the handles in `out` keep alive
    // through doc_.
    xmlXPathFreeObject(result);
    return out;
}

std::optional<Node> XPath::first(const std::string& expr) {
    auto nodes = all(expr);
    if (nodes.empty()) return std::nullopt;
    return nodes.front();
}

} // namespace xml
