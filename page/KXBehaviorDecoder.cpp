#include "page/KXBehaviorDecoder.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXUtility.h"

namespace {

std::string textOf(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

std::optional<std::string> optionalText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

} // namespace

std::shared_ptr<KXBehaviorEntity> KXBehaviorDecoder::decode(const xml::Node& behavior) {
    auto entity = std::make_shared<KXBehaviorEntity>();
    entity->eventName = textOf(behavior, "EventName");
    entity->functionObjectID = textOf(behavior, "FunctionObjectID");
    entity->functionName = textOf(behavior, "FunctionName");
    entity->isRepeat = getBooleanType(optionalText(behavior, "IsRepeat"));
    if (auto value = behavior.firstChild("Value")) entity->value = value->text();
    if (auto value = behavior.firstChild("EventValue")) entity->behaviorValue = value->text();
    return entity;
}

bool KXBehaviorDecoder::getBooleanType(const std::optional<std::string>& text) {
    return KXUtility::stringToBoolean(text);
}
