/*
 * Reads a drawer's picture names from its XML, using the first renderer for the handle and later
 * ones for the menu buttons.
 */
#include "components/image/DrawerEntity.h"

#include <limits>

DrawerEntity::DrawerEntity() = default;
DrawerEntity::~DrawerEntity() = default;

void DrawerEntity::decodeData(const std::optional<xml::Node>& data) {
    auto module = data ? data->firstChild("ModuleData") : std::nullopt;
    if (module) {
        bool handle = true;
        for (const auto& renderer : module->children()) {
            if (renderer.name() != "renderer") continue;
            auto up = renderer.firstChild("mouseUpSourceID");
            auto down = renderer.firstChild("mouseDownSourceID");
            if (handle) {
                if (up) btnPic = up->text();
                if (down) btnSelPic = down->text();
                // Cleared even if the first renderer names no picture, so the second one still
                // becomes a button.
                handle = false;
                continue;
            }
            if (up) segBtnPics.push_back(up->text());
            if (down) segBtnSelPics.push_back(down->text());
        }
    }
    // Without "ModuleData" this gives 0, replacing the default of 4.
    segCount = int(std::min<std::size_t>(segBtnPics.size(), std::size_t(std::numeric_limits<int>::max())));
}
