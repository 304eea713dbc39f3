/*
 * Fills the record from its XML, overwriting a flag only where its element is present, so values
 * set beforehand survive otherwise.
 */
#include "components/image/SphereViewEntity.h"

#include "platform/base/TextReaders.h"

namespace {

constexpr int kDefaultSpeed = 5;

} // namespace

SphereViewEntity::SphereViewEntity() = default;
SphereViewEntity::~SphereViewEntity() = default;

void SphereViewEntity::decodeData(const std::optional<xml::Node>& data) {
    auto module = data ? data->firstChild("ModuleData") : std::nullopt;
    // Without module data the frame list and flags stay untouched; only the speed is set.
    if (!module) {
        speed = kDefaultSpeed;
        return;
    }
    for (const auto& child : module->children())
        if (child.name() == "sourceID") images.push_back(child.text());
    auto speedNode = module->firstChild("Speed");
    speed = speedNode ? base::readInt(speedNode->text()) : kDefaultSpeed;
    if (auto n = module->firstChild("IsAutoRotation")) isAutoRotation = base::platformBool(n->text());
    if (auto n = module->firstChild("RotationType")) isClockWise = n->text() == "clockwise";
    // The comparison is exact: "TRUE" also makes the sequence vertical.
    if (auto n = module->firstChild("IsHorSlider")) isVertical = n->text() != "true";
    if (auto n = module->firstChild("IsAllowZoom")) isAllowZoom = n->text() == "true";
}
