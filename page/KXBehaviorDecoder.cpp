/*
 * Copies the child texts of one behaviour node into a newly made record, so a missing name or id
 * reads as an empty string.
 */
#include "page/KXBehaviorDecoder.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXUtility.h"

std::shared_ptr<KXBehaviorEntity> KXBehaviorDecoder::decode(const xml::Node& behavior) {
    auto entity = std::make_shared<KXBehaviorEntity>();
    const xml::ChildTable fields(behavior);   // the children walked once for every field
    entity->eventName = fields.text("EventName").value_or(std::string());
    entity->functionObjectID = fields.text("FunctionObjectID").value_or(std::string());
    entity->functionName = fields.text("FunctionName").value_or(std::string());
    entity->isRepeat = getBooleanType(fields.text("IsRepeat"));
    // Unlike the three texts above, an absent child leaves this member as the record's constructor
    // set it.
    if (auto value = fields.text("Value")) entity->value = std::move(*value);
    if (auto value = fields.text("EventValue")) entity->behaviorValue = std::move(*value);
    return entity;
}

bool KXBehaviorDecoder::getBooleanType(const std::optional<std::string>& text) {
    return KXUtility::stringToBoolean(text);
}
