/*
 * Does the arithmetic for the shared move and float steps: decoding stores the scaled distance as
 * text, which playing reads back and passes to span for the two end positions.
 */
#include "animation/MoveSupport.h"

std::string MoveSupport::distanceText(const std::optional<std::string>& authored, Axis axis) {
    const float distance = base::readFloat(authored.value_or(""));
    const float scale = axis == Axis::X ? AnimationDecoder::getSX() : AnimationDecoder::getSY();
    return base::formatC("%f", static_cast<double>(distance * scale));
}

float MoveSupport::step(float from, float distance, Way way) {
    return way == Way::Plus ? from + distance : from - distance;
}

MoveSupport::Way MoveSupport::opposite(Way way) {
    return way == Way::Plus ? Way::Minus : Way::Plus;
}

MoveSupport::Span MoveSupport::span(Kind kind, const Travel& travel, bool reversed, float p,
                                    float d) {
    // From 300 with distance 100 and Way::Plus, a move ends at 400, or at 200 when reversed.
    if (kind == Kind::Move)
        return {p, step(p, d, reversed ? opposite(travel.way) : travel.way)};
    // A reversed float keeps its direction and leaves its place: 300 to 400, not 300 to 200.
    if (reversed) return {p, step(p, d, travel.way)};
    return {step(p, d, opposite(travel.way)), p};
}
