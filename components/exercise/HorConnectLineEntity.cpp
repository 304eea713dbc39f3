/*
 * Supplies the row layout's cell names and values to the shared line-matching record.
 */
#include "components/exercise/HorConnectLineEntity.h"

HorConnectLineEntity::HorConnectLineEntity() : LineMatchEntity("UpCell", "DownCell") {}
HorConnectLineEntity::~HorConnectLineEntity() = default;

// Matched by position: swapping two values of one type, such as the gaps, still compiles.
LineMatchEntity::Fields HorConnectLineEntity::fields() {
    return {lineAlpha, lineColor, lineWidth, answerArray, sourceArray, idArray, lineGap, rowGap};
}
