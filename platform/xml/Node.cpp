#include "platform/xml/Node.h"

#include <libxml/tree.h>

#include <cstring>

namespace xml {

namespace {

std::string qualifiedName(const xmlNode* n) {
    std::string out;
    if (n->ns && n->ns->prefix) {
        out = reinterpret_cast<const char*>(n->ns->prefix);
        out += ':';
    }
    if (n->name) out += reinterpret_cast<const char*>(n->name);
    return out;
}

bool hasName(const xmlNode* n, std::string_view name) {
    if (!n->name) return false;
    std::string_view local(reinterpret_cast<const char*>(n->name));
    if (n->ns && n->ns->prefix) {
        std::string_view prefix(reinterpret_cast<const char*>(n->ns->prefix));
        return name.size() == prefix.size() + 1 + local.size() && name.substr(0, prefix.size()) == prefix &&
               name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == local;
    }
    return name == local;
}

// Text and CDATA children, joined; entity references and elements add nothing.
std::string directText(const xmlNode* n) {
    std::string out;
    for (const xmlNode* c = n->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            out += reinterpret_cast<const char*>(c->content);
    }
    return out;
}

void descendantText(const xmlNode* n, std::string& out) {
    for (const xmlNode* c = n->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            out += reinterpret_cast<const char*>(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            descendantText(c, out);
    }
}

} // namespace

std::string Node::name() const { return qualifiedName(node_); }

bool Node::isAttribute() const { return node_->type == XML_ATTRIBUTE_NODE; }

std::vector<Node> Node::children() const {
    std::vector<Node> out;
    if (isAttribute()) return out;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(Node(owner_, c));
    return out;
}

std::optional<Node> Node::firstChild(std::string_view name) const {
    if (isAttribute()) return std::nullopt;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && hasName(c, name)) return Node(owner_, c);
    return std::nullopt;
}

std::optional<Node> Node::nextSibling(std::string_view name) const {
    if (isAttribute()) return std::nullopt;
    for (xmlNode* c = node_->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && hasName(c, name)) return Node(owner_, c);
    return std::nullopt;
}

std::string Node::text() const { return directText(node_); }

std::optional<std::string> Node::attribute(std::string_view name) const {
    if (node_->type != XML_ELEMENT_NODE) return std::nullopt;
    for (xmlAttr* a = node_->properties; a; a = a->next)
        if (hasName(reinterpret_cast<const xmlNode*>(a), name)) return directText(reinterpret_cast<const xmlNode*>(a));
    return std::nullopt;
}

std::string Node::stringValue() const {
    if (isAttribute()) return directText(node_);
    std::string out;
    descendantText(node_, out);
    return out;
}

} // namespace xml
