#pragma once
// The record of one page object, and the base of every component record.
//
// The container decoder fills the common fields below from the object's
// "Container" element, then hands the element to `decode` and its
// "Component"/"Data" element to `decodeData`, so a component record reads its
// own keys after the common ones are set (and may override them). Component
// records are made with their plain constructor by the record factory and
// held by shared pointer (a page record and the object's run-time container
// both keep them).
//
// Numbers that the readers store as number objects (`x`, `width`, `alpha`,
// the slide values) are 32-bit floats here; "empty" reads as 0.
#include "book/KXBaseEntity.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXLinkageEntity.h"

#include "platform/base/Object.h"
#include "platform/xml/Node.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Animation;   // the animation engine's base class

// A story-telling point, in points.
struct KXStoryPoint {
    float x = 0;
    float y = 0;
    bool operator==(const KXStoryPoint&) const = default;
};

class KXContainerEntity : public KXBaseEntity {
public:
    KXContainerEntity();
    ~KXContainerEntity() override;

    // Hooks for the component records; both do nothing here.
    // `decode` gets the object's "Container" element, after every common
    // field is set and before the behaviours and animations are read.
    virtual void decode(const xml::Node& container);
    // `decodeData` gets the "Component"/"Data" element (none when the object
    // has none), right after `decode`.
    virtual void decodeData(const std::optional<xml::Node>& data);
    // Whether the object is dragged along its story-telling path, as the
    // record answers it: `isStroyTelling` here; a component record that
    // reads "IsStroyTelling" by its own rule answers from its own field.
    virtual bool stroyTelling() const { return isStroyTelling; }

    std::string name;       // "Name"
    std::string fileName;   // set by component records (the PDF record)
    std::string dataid;     // "Data"/"LocalSourceID": main media id
    float x = 0;            // "X" times the horizontal factor
    float y = 0;            // "Y" times the vertical factor
    float width = 0;        // "Width" times the horizontal factor
    float height = 0;       // "Height" times the vertical factor
    float rotation = 0;     // "Rotation", degrees, not scaled
    bool isHideAtBegining = false;
    bool isPlayAtBegining = true;
    bool isPlayAnimationAtBegining = false;
    bool isPlayAudioOrVideoAtBegining = false;
    bool isLoopPlay = false;
    std::vector<std::shared_ptr<KXBehaviorEntity>> behaviors;
    std::vector<base::Strong<Animation>> animations;
    // Lasting copies of the two start flags; the container puts them back
    // when it stops its view.
    bool isPlayCacheAnimationAtBegining = false;
    bool isPlayCacheAudioOrVideoAtBegining = false;
    bool isPushBack = false;
    bool isStroyTelling = false;
    bool isEnableGyroHor = false;
    bool isUseSlide = false;
    bool isPageInnerSlide = false;
    // The publication folder; set by the page controller before the object's
    // container is made.
    std::string rootPath;
    std::vector<KXLinkageEntity> beLinkageArray;
    // First the object's own centre, then the authored points.
    std::vector<KXStoryPoint> stroyTellPt;
    int repeatCount = 1;    // "AnimationRepeat"
    float alpha = 0;        // "Alpha"; the decoder always sets it (1.0 when absent)
    // Slide-binding values, as authored (not scaled).
    float sliderAlpha = 0;
    float sliderX = 0;
    float sliderY = 0;
    float sliderWidth = 0;
    float sliderHeight = 0;
    float sliderHorRate = 0;
    float sliderVerRate = 0;
};
