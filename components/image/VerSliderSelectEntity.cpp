/*
 * Builds one dictionary of texts for each "Images" element, in document order. Every item receives
 * all five keys whether or not the child exists. Without "ModuleData" or "RenderImages" the list
 * stays as it was.
 */
#include "components/image/VerSliderSelectEntity.h"

VerSliderSelectEntity::VerSliderSelectEntity() = default;
VerSliderSelectEntity::~VerSliderSelectEntity() = default;

void VerSliderSelectEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    const auto images = module->firstChild("RenderImages");
    if (!images) return;
    for (auto node = images->firstChild("Images"); node; node = node->nextSibling("Images")) {
        Item item;
        for (const char* key : {"ID", "ItemWidth", "ItemHeight", "SourceID", "SelectedSourceID"}) {
            const auto child = node->firstChild(key);
            item[key] = child ? child->text() : std::string();
        }
        itemArray.push_back(std::move(item));
    }
}
