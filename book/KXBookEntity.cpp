/*
 * Answers questions about a decoded book: where a page id stands, which section holds it, and
 * which thumbnails, titles and sub pages belong to it. Single-page queries scan the lists
 * directly, while section-wide ones build a temporary SnapshotIndex and return one entry for each
 * page of the section, in page order. Sub pages are not part of the record; they come from
 * KXPageDecoder on first use and are then kept in subPages_. A lookup that finds nothing gives -1,
 * null, an empty string or an empty list.
 */
#include "book/KXBookEntity.h"

#include "book/KXPageDecoder.h"

#include <string_view>
#include <unordered_map>

namespace {

// The first snapshot of each page id, for the queries that ask about every
// page of a section: one pass over the snapshots instead of one per page.
// Made at each such query, so changes to `snapshots` are always seen.
class SnapshotIndex {
public:
    // The keys view the snapshots' own pageid strings and the values point at the elements, so the
    // vector must outlive the index and stay unchanged while it is in use. try_emplace keeps the
    // first snapshot of a repeated page id, which matches getSnapshot.
    explicit SnapshotIndex(const std::vector<SnapshotEntity>& snapshots) {
        byPage_.reserve(snapshots.size());
        for (const auto& snap : snapshots)
            if (!snap.pageid.empty()) byPage_.try_emplace(snap.pageid, &snap);
    }
    const SnapshotEntity* find(const std::string& pageId) const {
        auto it = byPage_.find(pageId);
        return it == byPage_.end() ? nullptr : it->second;
    }
    std::string fileOf(const std::string& pageId) const {
        const SnapshotEntity* snap = find(pageId);
        return snap ? snap->fileid : std::string();
    }

private:
    std::unordered_map<std::string_view, const SnapshotEntity*> byPage_;
};

} // namespace

KXBookEntity::KXBookEntity() = default;
KXBookEntity::~KXBookEntity() = default;

// The pointer leads into the sections vector, so it must not be kept across a change to that
// vector.
const KXSectionEntity* KXBookEntity::section(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sections.size()) return nullptr;
    return &sections[static_cast<std::size_t>(index)];
}

int KXBookEntity::getPageIndex(const std::string& pageId) const {
    if (pageId.empty()) return -1;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == pageId) return static_cast<int>(i);
    return -1;
}

// A page listed in sections 1 and 3 reports 1, since the scan stops at the first match.
int KXBookEntity::getPageSection(const std::string& pageId) const {
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].isPageExist(pageId)) return static_cast<int>(i);
    return -1;
}

std::string KXBookEntity::getPageByID(const std::string& pageId) const {
    for (const auto& s : sections)
        if (s.isPageExist(pageId)) return s.getPageByID(pageId);
    return {};
}

std::string KXBookEntity::getSnapshot(const std::string& pageId) const {
    // A snapshot read without a "PageId" is stored with an empty one, so without this test an
    // empty id could match it.
    if (pageId.empty()) return {};
    for (const auto& snap : snapshots)
        if (snap.pageid == pageId) return snap.fileid;
    return {};
}

std::string KXBookEntity::getSnapshotTitle(const std::string& pageId) const {
    if (pageId.empty()) return {};
    for (const auto& snap : snapshots)
        if (snap.pageid == pageId) return snap.pageTitle;
    return {};
}

const std::vector<std::string>& KXBookEntity::getSectionPages(int index) const {
    // Static, so that the returned reference stays valid after the call when the index is out of
    // range.
    static const std::vector<std::string> none;
    const KXSectionEntity* s = section(index);
    return s ? s->pages : none;
}

std::vector<std::string> KXBookEntity::getSectionSnapshots(int index) const {
    const auto& pageIds = getSectionPages(index);
    std::vector<std::string> result;
    result.reserve(pageIds.size());
    const SnapshotIndex snaps(snapshots);
    // A page without a snapshot adds "", so that result[i] still belongs to page i.
    for (const auto& pageId : pageIds) result.push_back(snaps.fileOf(pageId));
    return result;
}

std::vector<std::string> KXBookEntity::getSectionSnapTitles(int index) const {
    const auto& pageIds = getSectionPages(index);
    std::vector<std::string> result;
    result.reserve(pageIds.size());
    const SnapshotIndex snaps(snapshots);
    for (const auto& pageId : pageIds) {
        const SnapshotEntity* snap = snaps.find(pageId);
        result.push_back(snap ? snap->pageTitle : std::string());
    }
    return result;
}

std::vector<std::vector<std::string>> KXBookEntity::getIndesignSectionSnapshots(int index,
                                                                                const std::string& folder) const {
    std::vector<std::vector<std::string>> result;
    const SnapshotIndex snaps(snapshots);
    for (const auto& pageId : getSectionPages(index)) {
        std::vector<std::string> thumbs;
        // Missing thumbnails are skipped inside a page's list, though the page itself keeps its
        // entry. If "p1" has no snapshot and only the second of its sub pages "a" and "b" has one,
        // the list holds just the file of "b".
        std::string own = snaps.fileOf(pageId);
        if (!own.empty()) thumbs.push_back(own);
        for (const auto& sub : subPagesOf(pageId, folder)) {
            std::string thumb = snaps.fileOf(sub);
            if (!thumb.empty()) thumbs.push_back(thumb);
        }
        result.push_back(std::move(thumbs));
    }
    return result;
}

std::vector<std::vector<std::string>> KXBookEntity::getAllPageId(int index, const std::string& folder) const {
    std::vector<std::vector<std::string>> result;
    for (const auto& pageId : getSectionPages(index)) {
        // The page's own id comes first and no id is skipped: "p1" with sub pages "a" and "b"
        // gives {"p1", "a", "b"}. Positions can therefore differ from those in
        // getIndesignSectionSnapshots.
        std::vector<std::string> ids{pageId};
        const std::vector<std::string>& subPages = subPagesOf(pageId, folder);
        ids.insert(ids.end(), subPages.begin(), subPages.end());
        result.push_back(std::move(ids));
    }
    return result;
}

const std::vector<std::string>& KXBookEntity::subPagesOf(const std::string& pageId, const std::string& folder) const {
    auto key = std::make_pair(folder, pageId);
    auto it = subPages_.find(key);
    if (it == subPages_.end()) {
        // Only a miss asks the page decoder. An empty answer is stored too, so a page without sub
        // pages is not asked about again; the folder is part of the key because the same page id
        // may occur in another folder.
        it = subPages_.emplace(std::move(key), KXPageDecoder::subPages(pageId, folder)).first;
    }
    return it->second;
}

std::vector<std::vector<std::vector<std::string>>> KXBookEntity::getAllSectionPageId() const {
    std::vector<std::vector<std::vector<std::string>>> result;
    // Read the result as [section][page][n], where n = 0 is the page itself and higher values are
    // its sub pages. Uses the rootPath that was set when the book was decoded.
    for (std::size_t i = 0; i < sections.size(); ++i)
        result.push_back(getAllPageId(static_cast<int>(i), rootPath));
    return result;
}
