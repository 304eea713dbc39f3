#pragma once
// A renderer behind the views while it lives (the view render hook), as the
// screen's renderer is in the host, recording which layers are pictured
// through it; and the turns a test of pictures taken ahead runs.
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fliptest {

struct PicturingRenderer {
    PicturingRenderer()
        : renderer(std::make_shared<render::Renderer>()),
          asked(std::make_shared<std::vector<const layer::Layer*>>()),
          given(std::make_shared<std::vector<gfx::ImagePtr>>()) {
        ui::View::setRenderHook(
            [renderer = renderer, asked = asked, given = given](const layer::Layer& layer, float scale) {
                asked->push_back(&layer);
                given->push_back(renderer->renderLayer(layer, scale));
                return given->back();
            });
    }
    ~PicturingRenderer() { ui::View::setRenderHook({}); }
    PicturingRenderer(const PicturingRenderer&) = delete;
    PicturingRenderer& operator=(const PicturingRenderer&) = delete;

    std::shared_ptr<render::Renderer> renderer;
    std::shared_ptr<std::vector<const layer::Layer*>> asked;
    // The pictures given, in the same order.
    std::shared_ptr<std::vector<gfx::ImagePtr>> given;
};

// A turn to page `to`, the page shown perhaps changed after its picture,
// and the from-pictures its first frame is to draw.
struct PicturedTurn {
    const char* name;
    int to;
    bool changed;
    std::size_t fromDrawn;
};

} // namespace fliptest
