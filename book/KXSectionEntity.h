#pragma once
// One section of a book: its page ids in order. The book reader never fills
// `sectionid`, and nothing reads it.
#include "book/KXBaseEntity.h"

#include <string>
#include <vector>

class KXSectionEntity : public KXBaseEntity {
public:
    KXSectionEntity();
    ~KXSectionEntity() override;

    // YES when some entry of `pages` equals the id. The empty id matches
    // nothing.
    bool isPageExist(const std::string& pageId) const;
    // The first entry of `pages` equal to the id, or the empty text when none
    // is (the empty id matches nothing).
    std::string getPageByID(const std::string& pageId) const;

    std::string sectionid;
    std::vector<std::string> pages;
};
