#pragma once
// Everything book.xml says about one publication, and the queries by which
// the turners and navigation views walk its sections, pages, sub-pages and
// thumbnails.
//
// Ids are compared as exact text, front to back, first match wins; the
// empty id matches nothing. A query that finds nothing answers the empty
// text (or -1 for an index). A section index outside `sections` gives an
// empty list.
#include "book/KXBaseEntity.h"
#include "book/KXButtonEntity.h"
#include "book/KXSectionEntity.h"
#include "book/SnapshotEntity.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KXBookEntity : public KXBaseEntity {
public:
    KXBookEntity();
    ~KXBookEntity() override;

    // Index of the first equal entry of `pages`, or -1.
    int getPageIndex(const std::string& pageId) const;
    // Index of the first section that holds the page, or -1.
    int getPageSection(const std::string& pageId) const;
    // The stored id of the first section that holds the page, or "".
    std::string getPageByID(const std::string& pageId) const;
    // `fileid` of the first snapshot of the page, or "".
    std::string getSnapshot(const std::string& pageId) const;
    // `pageTitle` of the first snapshot of the page (which may be empty), or "".
    std::string getSnapshotTitle(const std::string& pageId) const;
    // The `pages` list of section i itself.
    const std::vector<std::string>& getSectionPages(int section) const;
    // One entry per page of section i: its thumbnail id, "" when it has none,
    // so that entry k always belongs to page k of the section.
    std::vector<std::string> getSectionSnapshots(int section) const;
    // One entry per page of section i: its thumbnail title, "" when none.
    std::vector<std::string> getSectionSnapTitles(int section) const;
    // One entry per page of section i: the thumbnail ids of the page and of
    // its sub-pages (read from the page pack in `rootPath`), skipping those
    // without one; possibly an empty list.
    std::vector<std::vector<std::string>> getIndesignSectionSnapshots(int section,
                                                                      const std::string& rootPath) const;
    // One entry per page of section i: the page id followed by its sub-page ids.
    std::vector<std::vector<std::string>> getAllPageId(int section, const std::string& rootPath) const;
    // getAllPageId of every section, in order, with the record's own rootPath.
    std::vector<std::vector<std::vector<std::string>>> getAllSectionPageId() const;

    std::string name;              // "Name"
    std::string rootPath;          // folder the record was read from
    std::string launchPage;        // "StartPageID"
    std::string backgroundMusic;   // "BackgroundMusicId"
    std::string filpType;          // "BookFlipType"
    std::string homepageid;        // "HomePageID"
    std::string bookType;          // "BookType"
    std::shared_ptr<KXButtonEntity> homeBtn;   // none when the book has no such button
    std::shared_ptr<KXButtonEntity> snapBtn;
    std::shared_ptr<KXButtonEntity> rightBtn;
    std::shared_ptr<KXButtonEntity> leftBtn;
    std::vector<std::string> pages;             // "Pages": every page id
    std::vector<SnapshotEntity> snapshots;      // "Snapshots"
    std::vector<KXSectionEntity> sections;      // "Sections"
    bool isVerticalMode = false;   // bookType is "interact_book_ver"
    bool isVerHorMode = false;     // bookType is "interact_book_hor_ver"
    bool isLoadSnap = true;        // "IsLoadSnap"
    bool isLoadNavi = true;        // "IsLoadNavigation"
    std::shared_ptr<KXButtonEntity> bgMusicBtn;
    std::shared_ptr<KXButtonEntity> searchBtn;
    std::shared_ptr<KXButtonEntity> vhomeBtn;
    std::shared_ptr<KXButtonEntity> vsnapBtn;
    std::shared_ptr<KXButtonEntity> vrightBtn;
    std::shared_ptr<KXButtonEntity> vleftBtn;
    float startDelay = 2.0f;       // "StartPageTime", seconds; at least 0.1 after reading
    std::string navType;           // "BookNavType"
    int width = 0;                 // "BookWidth", book units
    int height = 0;                // "BookHeight", book units
    std::shared_ptr<KXButtonEntity> exitBtn;   // never filled by the reader
    std::string deviceType;        // "DeviceType"

private:
    const KXSectionEntity* section(int index) const;
    // The sub-page ids of a page, read from its header in the page pack in
    // `folder` the first time they are asked for: the thumbnail and page-id
    // queries of an open book read each header once between them.
    const std::vector<std::string>& subPagesOf(const std::string& pageId, const std::string& folder) const;
    mutable std::map<std::pair<std::string, std::string>, std::vector<std::string>> subPages_;
};
