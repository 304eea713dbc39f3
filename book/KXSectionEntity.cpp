/*
 * Looks page ids up in the section's list by linear search. The getter runs the existence check
 * first, so its own search has an entry to dereference.
 */
#include "book/KXSectionEntity.h"

#include <algorithm>

KXSectionEntity::KXSectionEntity() = default;
KXSectionEntity::~KXSectionEntity() = default;

bool KXSectionEntity::isPageExist(const std::string& pageId) const {
    if (pageId.empty()) return false;
    return std::find(pages.begin(), pages.end(), pageId) != pages.end();
}

std::string KXSectionEntity::getPageByID(const std::string& pageId) const {
    if (!isPageExist(pageId)) return {};
    return *std::find(pages.begin(), pages.end(), pageId);
}
