/*
 * Names the two cells of a row for the base and lists its members in Fields order.
 */
#include "components/exercise/ConnectLineEntity.h"

ConnectLineEntity::ConnectLineEntity() : LineMatchEntity("LeftCell", "RightCell") {}
ConnectLineEntity::~ConnectLineEntity() = default;

LineMatchEntity::Fields ConnectLineEntity::fields() {
    return {lineAlpha, lineColor, lineWidth, answerArray, sourceArray, idArray, lineGap, rowGap};
}
