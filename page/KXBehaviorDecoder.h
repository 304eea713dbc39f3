#pragma once
// Turns one "Behavior" element into a KXBehaviorEntity.
#include "platform/xml/Node.h"

#include <memory>
#include <optional>
#include <string>

class KXBehaviorEntity;

class KXBehaviorDecoder {
public:
    KXBehaviorDecoder() = delete;
    static std::shared_ptr<KXBehaviorEntity> decode(const xml::Node& behavior);
    // The flag-text rule (see KXUtility::stringToBoolean).
    static bool getBooleanType(const std::optional<std::string>& text);
};
