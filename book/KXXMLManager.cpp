/*
 * Parses a page pack's index and cuts page texts out of the pack held in memory. decode turns the
 * XML into entries plus a hash index by id; a lookup then goes from id to entry to a checked byte
 * range in `data`, with a UTF-8 check on top for text. decode sets neither `data` nor `offset`, so
 * both must be filled before texts are read.
 */
#include "book/KXXMLManager.h"

#include "platform/base/TextReaders.h"
#include "platform/xml/Document.h"

#include <cstdint>

KXXMLManager::KXXMLManager() { items.reserve(10); }

bool KXXMLManager::decode(std::string_view indexText) {
    items.clear();
    firstById_.clear();
    indexedCount_ = 0;
    auto doc = xml::Document::parse(indexText);
    if (!doc) return false;
    xml::Node root = doc->root();
    for (auto entry = root.firstChild("xmlIndex"); entry; entry = entry->nextSibling("xmlIndex")) {
        KXXMLItem item;
        auto id = entry->firstChild("id");
        auto start = entry->firstChild("startnumber");
        auto end = entry->firstChild("endnumber");
        item.itemid = id ? id->text() : std::string();
        // A missing number element counts as 0, so an entry with a positive start and no
        // "endnumber" is refused later by the range check.
        item.start = start ? base::readInt(start->text()) : 0;
        item.end = end ? base::readInt(end->text()) : 0;
        items.push_back(std::move(item));
    }
    firstById_.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].itemid.empty()) firstById_.try_emplace(items[i].itemid, i);   // the first one stays
    indexedCount_ = items.size();
    return true;
}

const KXXMLItem* KXXMLManager::getXMLItem(const std::string& id) const {
    if (id.empty()) return nullptr;
    if (indexedCount_ == items.size()) {
        auto it = firstById_.find(id);
        if (it == firstById_.end()) return nullptr;
        // The position is checked against the entry itself, since an equal count does not prove
        // that the entries kept their places; on a mismatch the scan below decides.
        if (it->second < items.size() && items[it->second].itemid == id) return &items[it->second];
    }
    // The entries changed since decode: the index no longer describes them.
    for (const auto& item : items)
        if (item.itemid == id) return &item;
    return nullptr;
}

std::string KXXMLManager::getStringByID(const std::string& id) const { return std::string(textByID(id)); }

std::string_view KXXMLManager::textByID(const std::string& id) const {
    const std::string_view text = bytesByID(id);
    if (!base::Files::isValidUtf8(text)) return {};
    return text;
}

std::string_view KXXMLManager::bytesByID(const std::string& id) const {
    const KXXMLItem* item = getXMLItem(id);
    if (!item) return {};
    // The range must lie inside the data area: [offset, data.size()).
    const std::int64_t size = static_cast<std::int64_t>(data.size());
    // The sums are made in 64 bits so that large int values cannot overflow. With offset 104,
    // start 10 and end 30 the view covers bytes 114 up to, but not including, 134.
    const std::int64_t first = std::int64_t{offset} + item->start;
    const std::int64_t last = std::int64_t{offset} + item->end;
    if (offset < 0 || item->start < 0 || item->end < item->start || first > size || last > size) return {};
    return std::string_view(reinterpret_cast<const char*>(data.data()) + first, static_cast<std::size_t>(last - first));
}
