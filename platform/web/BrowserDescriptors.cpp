// Whether this process has the file descriptors the browser needs.
#include "platform/web/Browser.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <sys/resource.h>

namespace web {

std::string Browser::descriptorShortage() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return {};
    // The descriptors open now. With none free, the folder listing them
    // cannot be opened either.
    std::uint64_t inUse = 0;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_name[0] != '.') ++inUse;
        ::closedir(listing);
        inUse = inUse > 0 ? inUse - 1 : 0;   // (the listing's own)
    } else if (errno == EMFILE) {
        inUse = files.rlim_cur;
    }
    if (inUse + kDescriptorsSpare > files.rlim_cur)
        return "this program ran out of file descriptors (its limit is " + std::to_string(files.rlim_cur) +
               "; raise it with `ulimit -n`)";
    // The browser raises its own limit up to the hard one: only a hard limit
    // below its needs keeps it from running.
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < kDescriptorsNeeded)
        return "this program may open too few file descriptors for the web browser (its limit is " +
               std::to_string(files.rlim_max) + " and the browser needs " + std::to_string(kDescriptorsNeeded) +
               "; raise it with `ulimit -n`)";
    return {};
}

bool Browser::descriptorsTooFewToStart() {
    rlimit files{};
    return ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_max != RLIM_INFINITY &&
           files.rlim_max < kDescriptorsToShowAPage;
}

} // namespace web
