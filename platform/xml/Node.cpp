/*
 * Reads names, children, attributes and text straight from libxml2's tree each time they are asked
 * for. Names as written are compared by hasName, and text is joined by directText for one level or
 * descendantText for a whole subtree. ChildTable instead walks the children once, when it is
 * built, and answers later questions from that table, in the same order and by the same naming
 * rule. Handles made here pass on the shared owner, which is what keeps the raw node pointers
 * valid.
 */
#include "platform/xml/Node.h"

#include <libxml/tree.h>

#include <algorithm>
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

// True when the NUL-terminated `text` is exactly `name`; stops at the first
// byte that differs, without measuring `text` first.
bool equalsText(const xmlChar* text, std::string_view name) {
    for (char ch : name) {
        // A NUL inside `name` would equal the terminator of `text` and let the loop step past its
        // end, so it counts as a difference.
        if (ch == '\0' || static_cast<char>(*text) != ch) return false;
        ++text;
    }
    return *text == 0;
}

bool hasName(const xmlNode* n, std::string_view name) {
    if (!n->name) return false;
    if (!(n->ns && n->ns->prefix)) return equalsText(n->name, name);
    std::string_view local(reinterpret_cast<const char*>(n->name));
    std::string_view prefix(reinterpret_cast<const char*>(n->ns->prefix));
    // For prefix "dc" and local name "title", only a name of 2 + 1 + 5 = 8 bytes goes further. The
    // length test must come first: it keeps the index of the colon and the substr positions in
    // range.
    return name.size() == prefix.size() + 1 + local.size() && name.substr(0, prefix.size()) == prefix &&
           name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == local;
}

// Text and CDATA children, joined; entity references and elements add nothing.
std::string directText(const xmlNode* n) {
    std::string out;
    // libxml2 keeps an attribute's value as text children too, so the same loop serves elements
    // and attributes.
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

bool Node::named(const _xmlNode* node, std::string_view name) { return hasName(node, name); }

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
    // The `next` of an attribute is another attribute of its element, never a sibling element.
    if (isAttribute()) return std::nullopt;
    for (xmlNode* c = node_->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && hasName(c, name)) return Node(owner_, c);
    return std::nullopt;
}

std::string Node::text() const { return directText(node_); }

std::optional<std::string> Node::attribute(std::string_view name) const {
    if (node_->type != XML_ELEMENT_NODE) return std::nullopt;
    // The casts rely on xmlAttr beginning with the same fields as xmlNode, up to and including
    // `ns`; hasName and directText read nothing beyond those from the attribute itself.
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

ChildTable::ChildTable(const Node& parent) : owner_(parent.owner_) { fill(parent.node_); }

// Without a parent the table stays empty and every lookup gives none.
ChildTable::ChildTable(const std::optional<Node>& parent) {
    if (!parent) return;
    owner_ = parent->owner_;
    fill(parent->node_);
}

void ChildTable::fill(_xmlNode* parent) {
    if (parent->type == XML_ATTRIBUTE_NODE) return;
    // One pass: the first kInline children go inline; a longer list moves
    // to many_ when the inline table is full.
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name) continue;
        // Names are short: measured here rather than by a call per child.
        const char* name = reinterpret_cast<const char*>(c->name);
        std::size_t size = 0;
        while (name[size]) ++size;
        // The entry borrows the name from the tree, which owner_ keeps alive. For a prefixed
        // element `name` and `size` cover the local part only, hence the flag.
        const Entry entry{name, size, c->ns && c->ns->prefix, c};
        if (count_ < kInline) {
            few_[count_++] = entry;
            continue;
        }
        // At the 17th child the 16 inline entries are copied once, so many_ then holds the whole
        // list and few_ is no longer read. Later children are only appended.
        if (count_ == kInline) many_.assign(few_.begin(), few_.end());
        many_.push_back(entry);
        ++count_;
    }
}

// Entries are in document order, so the first match is the one firstChild would find. Comparing
// lengths first rejects most unprefixed names without reading them.
xmlNode* ChildTable::find(std::string_view name) const {
    const Entry* entries = count_ > kInline ? many_.data() : few_.data();
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& e = entries[i];
        if (e.prefixed) {
            if (hasName(e.node, name)) return e.node;
        } else if (e.size == name.size() && std::equal(name.begin(), name.end(), e.name)) {
            return e.node;
        }
    }
    return nullptr;
}

std::optional<Node> ChildTable::first(std::string_view name) const {
    if (xmlNode* n = find(name)) return Node(owner_, n);
    return std::nullopt;
}

std::optional<std::string> ChildTable::text(std::string_view name) const {
    if (const xmlNode* n = find(name)) return directText(n);
    return std::nullopt;
}

std::optional<std::string_view> ChildTable::textView(std::string_view name, std::string& spare) const {
    const xmlNode* n = find(name);
    if (!n) return std::nullopt;
    // The one text piece, if it is the only one; else the pieces joined.
    const xmlNode* piece = nullptr;
    for (const xmlNode* c = n->children; c; c = c->next) {
        if ((c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) || !c->content) continue;
        // A second piece, as in "a<b/>c", means no single stretch of the tree holds the text, so
        // the joined "ac" goes into `spare`.
        if (piece) {
            spare = directText(n);
            return std::string_view(spare);
        }
        piece = c;
    }
    // The child exists but has no text: an empty view, as distinct from none for a missing child.
    if (!piece) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(piece->content));
}

} // namespace xml
