/*
 * Gives each fuzzing process its own folder, named by process id so that parallel runs do not
 * overwrite each other's inputs; the first write creates it.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzzsupport {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("bookloom-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Removed when the fuzzer exits normally.
        static const std::string removeAtExit = dir.string();
        // atexit takes a plain function pointer, so the lambda captures nothing and reads a
        // static. That string is built before the registration, so it is still alive when the
        // handler runs.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        return dir.string();
    }();
    return folder;
}

void writeScratch(const std::string& name, std::string_view bytes) {
    std::ofstream f(scratchFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort skips atexit handlers, so the scratch folder stays on disk.
    std::abort();
}

} // namespace fuzzsupport
