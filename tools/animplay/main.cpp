// animplay CASE.xml --frame x,y,w,h [--rotation deg] [--alpha a] [--sx f --sy f]
//          --sample t0:t1:dt [--csv] [--shot DIR]
#include "tools/animplay/AnimPlay.h"

#include "platform/base/RunLoop.h"
#include "platform/xml/Document.h"

#include <cstdio>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = animplay::parseArguments(args, &error);
    if (!options) {
        std::fprintf(stderr, "animplay: %s\n%s", error.c_str(), animplay::kUsage);
        return 2;
    }
    xml::initialize();
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    const int status = animplay::play(*options, std::cout, &error);
    if (status != 0) std::fprintf(stderr, "animplay: %s\n", error.c_str());
    return status;
}
