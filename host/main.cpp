// bookloom-host: shows the application's window, or runs it headless.
#include "host/Host.h"
#include "host/HostOptions.h"

#include <iostream>

int main(int argc, char** argv) {
    std::string error;
    auto options = HostOptions::parse(argc, argv, &error);
    if (!options) {
        std::cerr << "bookloom-host: " << error << "\n" << HostOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    return Host::run(*options, std::cout, std::cerr);
}
