#pragma once
// One page: its header (read by KXPageDecoder::decode) and its body (the
// objects, the background and the play groups, read by KXPageDecoder::load).
#include "book/KXBaseEntity.h"
#include "book/KXContainerEntity.h"

#include <memory>
#include <string>
#include <vector>

class KXPageEntity : public KXBaseEntity {
public:
    // Values of `state`.
    static constexpr int PAGE_STATIC_STATE = 100;
    static constexpr int PAGE_NORMAL_STATE = 101;

    KXPageEntity();
    ~KXPageEntity() override;

    std::string title;          // "Title"
    std::string description;    // "Description"
    std::string linkPageID;     // "LinkPageID": the page in the other orientation
    std::string cacheImageID;   // "SnapID": media id of the page's snapshot image
    float width = 0;            // page view size in points (book size times factors)
    float height = 0;
    std::vector<std::shared_ptr<KXContainerEntity>> containers;   // "Containers"
    std::vector<float> groupDelay;      // "PlaySequenceDelay", milliseconds per group
    std::vector<std::string> navPages;  // "NavePageIds": sub-page ids
    std::shared_ptr<KXContainerEntity> background;   // "Background"; may be none
    bool enbableNavigation = true;      // "EnableNavigation"
    bool isVerticalPageType = false;    // "Type": a portrait page
    bool isGroupPlay = false;           // "IsGroupPlay"
    bool isCached = true;               // "SnapID", "IsLoadSnap"
    bool isLoaded = false;              // the body has been read
    bool enableGesture = true;          // "EnablePageTurnByHand"
    bool isUseSlide = false;            // "IsLoadSnap"
    std::vector<std::vector<std::string>> groups;   // "PlaySequence": ids per group
    std::string animationDir;           // "PageChangeEffectDir", "0".."4"
    std::string animationDuration;      // "PageChangeEffectDuration", ms as text
    std::string animationType;          // "PageChangeEffectType", "0".."10"
    int state = 0;                      // "State": 100, 101 or 0
    std::string beCoveredPageID;        // "BeCoveredPageID"
    std::vector<std::string> CoverPageIds;   // "CoverPageIds"
    int contentWidth = 0;               // "Width" scaled to points
    int contentHeight = 0;              // "Height" scaled to points
};
