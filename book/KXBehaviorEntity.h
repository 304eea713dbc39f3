#pragma once
// One authored behaviour of a page object: when `eventName` happens, run
// `functionName` on the object `functionObjectID` with `value`.
#include "book/KXBaseEntity.h"

#include <string>

class KXBehaviorEntity : public KXBaseEntity {
public:
    KXBehaviorEntity();
    ~KXBehaviorEntity() override;

    std::string eventName;          // "EventName", a name beginning BEHAVIOR_ON_
    std::string functionObjectID;   // "FunctionObjectID": target object id
    std::string functionName;       // "FunctionName", a name beginning FUNCTION_
    std::string value;              // "Value": the function's argument
    bool isRepeat = false;          // "IsRepeat": carried, not consulted by dispatch
    std::string behaviorValue;      // "EventValue": the event's argument
};
