// bookloom-host: shows the application's window, or runs it headless.
#include "host/Host.h"
#include "host/HostOptions.h"

#include <iostream>

// In a sanitizer build, leaks of fontconfig's own allocations are not
// reported. The book stays open until the process ends, and the font system
// is shut down at exit while text layouts of the open pages still hold the
// patterns fontconfig made for them; those become unreachable then, not
// while the host runs.
// Likewise the message bus library that the desktop's window system uses
// keeps its connection buffers until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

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
