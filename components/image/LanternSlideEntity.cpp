/*
 * Turns the XML of a slideshow into plain lists and flags. decodeData walks the image nodes and
 * maps type and direction texts to integer codes through two static tables, while delays and
 * durations stay text for the component to convert when it needs them. Entry i of each of the five
 * lists describes picture i.
 */
#include "components/image/LanternSlideEntity.h"

#include <array>
#include <utility>

namespace {

std::string lanternChildText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

} // namespace

LanternSlideEntity::LanternSlideEntity() = default;
LanternSlideEntity::~LanternSlideEntity() = default;

int LanternSlideEntity::typeCode(std::string_view text) {
    static constexpr std::array<std::string_view, 10> kTypes = {
        "transitionFade", "transitionPush", "transitionReveal", "transitionMoveIn", "cubeEffect",
        "suckEffect",     "flipEffect",     "rippleEffect",     "pageCurl",         "pageUnCurl",
    };
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i] == text) return int(i);
    return 0;
}

int LanternSlideEntity::directionCode(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kDirections = {"right", "left", "up", "down"};
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        if (kDirections[i] == text) return int(i);
    // An unknown word gives 4 and not 0, since 0 already means a direction.
    return 4;
}

void LanternSlideEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    if (auto type = data->firstChild("SwitchType")) {
        const std::string text = type->text();
        isSlideSwitch = text != "click";
        isClickSwitch = text != "slide";
    }
    if (auto loop = data->firstChild("IsLoop")) isLoop = loop->text() == "true";
    if (auto wrap = data->firstChild("IsEndToStart")) isEndToStart = wrap->text() == "true";
    const auto images = data->firstChild("Images");
    if (!images) return;
    // Every image adds one entry to each list, with an empty text for a missing child, so the
    // indices stay aligned. The lists are appended to, so decoding expects them empty.
    for (auto image = images->firstChild("Image"); image; image = image->nextSibling("Image")) {
        animationTypeArr.push_back(typeCode(lanternChildText(*image, "AniType")));
        animationDirArr.push_back(directionCode(lanternChildText(*image, "AniProperty")));
        animationDelayArr.push_back(lanternChildText(*image, "Delay"));
        animationDurationArr.push_back(lanternChildText(*image, "Duration"));
        showImgArr.push_back(lanternChildText(*image, "SourceID"));
    }
    isAutoPlay = isPlayAtBegining;
    isLoopPlay = isLoop;
}
