#include "platform/base/FolderListing.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace base {

namespace {

// A folder modified less than this before it was read may change again
// within the same tick of its modification time: its listing serves only the
// scope that read it.
constexpr std::time_t kFolderSettleSeconds = 2;
// Folders whose listings are kept (a page asks about one or two).
constexpr std::size_t kListedFoldersKept = 8;

struct ListingNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct Listing {
    bool usable = false;
    bool settled = false;            // modified well before it was read
    timespec modified{};             // the folder's modification time when read
    unsigned long checkedIn = 0;     // the scope that last checked it
    std::unordered_map<std::string, unsigned char, ListingNameHash, std::equal_to<>> types;   // name, d_type
};

struct ListingState {
    int scopes = 0;
    unsigned long scope = 0;   // counts outermost scopes
    unsigned long reads = 0;
    std::unordered_map<std::string, Listing, ListingNameHash, std::equal_to<>> folders;
};

ListingState& listingState() {
    static thread_local ListingState state;
    return state;
}

// True when the folder finds a listed name with the case of its ASCII
// letters swapped (a name not itself listed): it matches names whatever
// their case, which a listing cannot answer for.
bool listingIsCaseBlind(const std::string& root, const Listing& listing) {
    for (const auto& entry : listing.types) {
        std::string swapped = entry.first;
        bool letter = false;
        for (char& c : swapped) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
                letter = true;
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
                letter = true;
            }
        }
        if (!letter || listing.types.count(std::string_view(swapped))) continue;
        struct stat st {};
        return ::lstat((root + "/" + swapped).c_str(), &st) == 0;
    }
    return false;
}

void readListing(const std::string& root, const struct stat& folder, Listing& listing) {
    ++listingState().reads;
    listing.types.clear();
    listing.usable = false;
    listing.modified = folder.st_mtim;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing.settled = now.tv_sec - folder.st_mtim.tv_sec > kFolderSettleSeconds;
    // Names are looked up in the folder: it must be searchable, not only
    // readable.
    struct stat self {};
    if (::lstat((root + "/.").c_str(), &self) != 0) return;
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) listing.types.emplace(entry->d_name, entry->d_type);
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete) {
        listing.types.clear();
        return;
    }
    listing.usable = !listingIsCaseBlind(root, listing);
}

} // namespace

FolderListing::Scope::Scope() {
    ListingState& state = listingState();
    if (state.scopes++ == 0) ++state.scope;
}

FolderListing::Scope::~Scope() { --listingState().scopes; }

FolderListing::Answer FolderListing::ask(std::string_view root, std::string_view name) {
    ListingState& state = listingState();
    if (state.scopes == 0 || root.empty() || root.front() != '/' || name.empty() || name.size() > NAME_MAX ||
        name.find('/') != std::string_view::npos)
        return Answer::LookUp;
    auto found = state.folders.find(root);
    if (found == state.folders.end()) {
        if (state.folders.size() >= kListedFoldersKept) state.folders.clear();
        found = state.folders.emplace(std::string(root), Listing{}).first;
    }
    Listing& listing = found->second;
    if (listing.checkedIn != state.scope) {
        // Once a scope: the folder read again unless it is known unchanged.
        listing.checkedIn = state.scope;
        struct stat folder {};
        if (::stat(found->first.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            listing.usable = false;
            listing.settled = false;
            listing.types.clear();
        } else if (!(listing.usable && listing.settled && folder.st_mtim.tv_sec == listing.modified.tv_sec &&
                     folder.st_mtim.tv_nsec == listing.modified.tv_nsec)) {
            readListing(found->first, folder, listing);
        }
    }
    if (!listing.usable) return Answer::LookUp;
    const auto entry = listing.types.find(name);
    if (entry == listing.types.end()) return Answer::Missing;
    // A link is looked up (it may lead out of the folder), and so is a name
    // whose type the file system did not tell.
    if (entry->second == DT_LNK || entry->second == DT_UNKNOWN) return Answer::LookUp;
    return Answer::Present;
}

unsigned long FolderListing::readCount() { return listingState().reads; }

} // namespace base
