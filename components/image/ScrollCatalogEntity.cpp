/*
 * Turns the object's data element into three pairs of parallel lists, one pair per picture column,
 * by running one reader over three differently named children.
 */
#include "components/image/ScrollCatalogEntity.h"

ScrollCatalogEntity::ScrollCatalogEntity() = default;
ScrollCatalogEntity::~ScrollCatalogEntity() = default;

namespace {

void readColumn(const xml::Node& module, const char* name, std::vector<std::string>& files,
                std::vector<std::string>& indexes) {
    const auto column = module.firstChild(name);
    if (!column) return;
    for (auto render = column->firstChild("Render"); render; render = render->nextSibling("Render")) {
        const auto source = render->firstChild("SourceID");
        const auto index = render->firstChild("SourceIndex");
        // Both lists grow on every pass, even when a child is missing, so entry i of the names and
        // entry i of the indexes come from the same element.
        files.push_back(source ? source->text() : std::string());
        indexes.push_back(index ? index->text() : std::string());
    }
}

} // namespace

void ScrollCatalogEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    readColumn(*module, "LeftRender", leftArray, leftIndexArray);
    readColumn(*module, "MiddleRender", centerArray, centerIndexArray);
    readColumn(*module, "RightRender", rightArray, rightIndexArray);
}
