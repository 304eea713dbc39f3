#pragma once
// A handle on one node of a parsed XML document: an element, or an attribute
// when an XPath query selected one.
//
// A handle keeps its document alive: it stays valid after the Document it
// came from has gone, and may be copied and stored freely. Documents are
// never changed after parsing, so a handle always sees the same node.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace xml {

class Node {
public:
    // The name as written: the prefix, if any, then ":" and the local name.
    std::string name() const;
    bool isAttribute() const;

    // The element children, in document order (none for an attribute).
    std::vector<Node> children() const;
    // The first child element whose name, as written, is exactly `name`
    // (prefix included, case-sensitive, namespaces ignored).
    std::optional<Node> firstChild(std::string_view name) const;
    // The next element after this one, among its siblings, named exactly `name`.
    std::optional<Node> nextSibling(std::string_view name) const;

    // The direct text and CDATA children, joined in order. Predefined entities
    // and character references are decoded; other entity references add
    // nothing; nested elements add nothing. No trimming; "" when there is no
    // text. For an attribute: its value.
    std::string text() const;
    // The value of the attribute written with exactly this name (prefix
    // included), decoded like text(); none when the element lacks it.
    std::optional<std::string> attribute(std::string_view name) const;
    // An attribute's value, or every text and CDATA node under an element, in
    // document order (entity references add nothing).
    std::string stringValue() const;

    bool operator==(const Node& other) const { return node_ == other.node_; }

private:
    friend class Document;
    friend class XPath;
    friend class ChildTable;
    Node(std::shared_ptr<const void> owner, _xmlNode* node) : owner_(std::move(owner)), node_(node) {}
    // True when the element or attribute is written exactly `name` (prefix
    // included), as firstChild compares.
    static bool named(const _xmlNode* node, std::string_view name);

    std::shared_ptr<const void> owner_;   // keeps the document's tree alive
    _xmlNode* node_;
};

// The element children of one element, read in one walk, for a reader that
// asks for many of them by name: each question then looks through a compact
// table of names instead of walking the children again. Every answer is the
// one firstChild would give. Holds the document alive like a Node.
class ChildTable {
public:
    explicit ChildTable(const Node& parent);
    // No children at all when there is no parent.
    explicit ChildTable(const std::optional<Node>& parent);

    // parent.firstChild(name).
    std::optional<Node> first(std::string_view name) const;
    // first(name)->text(), or none when there is no such child.
    std::optional<std::string> text(std::string_view name) const;
    // text(name) without a copy: a view of the text where it lies in the
    // document when it is one piece (as nearly every text is), else of
    // `spare`, which then holds the pieces joined. Valid while the document
    // and `spare` are, and until `spare` is used again.
    std::optional<std::string_view> textView(std::string_view name, std::string& spare) const;

private:
    struct Entry {
        const char* name;     // the element's name as stored (without a prefix)
        std::size_t size;     // its length
        bool prefixed;        // written with a prefix: compared in full
        _xmlNode* node;
    };
    void fill(_xmlNode* parent);
    _xmlNode* find(std::string_view name) const;

    // Most elements have a few children: their table lives here, without an
    // allocation; an element with more takes `many_` instead. Only the first
    // count_ entries are ever read, so the table is not cleared first.
    static constexpr std::size_t kInline = 16;
    std::shared_ptr<const void> owner_;
    std::array<Entry, kInline> few_;
    std::vector<Entry> many_;
    std::size_t count_ = 0;
};

} // namespace xml
