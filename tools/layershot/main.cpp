// layershot SCENE.json --at t1,t2,... --out DIR
// Renders a scene description at the given media times into PNG files named
// "<scene>-t<time>.png" in DIR.
#include "platform/base/RunLoop.h"
#include "platform/render/Renderer.h"
#include "tools/layershot/Scene.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: layershot SCENE.json --at t1,t2,... --out DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string scenePath, times, out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--at" && i + 1 < argc) times = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && scenePath.empty()) scenePath = arg;
        else return usage();
    }
    if (scenePath.empty() || times.empty() || out.empty()) return usage();
    auto at = layershot::parseTimes(times);
    if (!at) {
        std::fprintf(stderr, "layershot: times must be numbers >= 0 separated by commas\n");
        return 2;
    }
    // Everything happens on a virtual clock at 0; the renders are pure
    // evaluations at the requested times.
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    std::string error;
    auto scene = layershot::Scene::load(scenePath, &error);
    if (!scene) {
        std::fprintf(stderr, "layershot: %s: %s\n", scenePath.c_str(), error.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::string name = std::filesystem::path(scenePath).stem().string();
    int failures = 0;
    for (double t : *at) {
        std::string file = (std::filesystem::path(out) / layershot::shotName(name, t)).string();
        auto image = render::Renderer::shared().renderAt(*scene->root, t, scene->scale);
        if (!image || !render::Renderer::writePng(*image, file)) {
            std::fprintf(stderr, "layershot: cannot write %s\n", file.c_str());
            ++failures;
            continue;
        }
        std::printf("%s\n", file.c_str());
    }
    return failures ? 1 : 0;
}
