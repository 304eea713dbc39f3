/*
 * Builds a document from an opened PDF and moves its reading state to and from a small JSON file.
 * Opening goes from the shared file to its identity and page count, then to size and date on disk,
 * and last to the saved state, which is checked against the first two. Saving writes the same four
 * keys that restoring reads. The state file is named after the identity, not the path, so two
 * paths with one identity share one state.
 */
#include "readers/ReaderDocument.h"

#include "platform/gfx/PdfDocument.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cmath>

namespace pdf {

namespace {
constexpr char kStateFolder[] = "pdf";
constexpr char kStateExtension[] = ".state";
} // namespace

ReaderDocument::~ReaderDocument() = default;

std::string ReaderDocument::statePath(const std::string& guid) {
    return base::Files::appendComponent(base::Files::appendComponent(base::Files::support(), kStateFolder),
                                        guid + kStateExtension);
}

base::Strong<ReaderDocument> ReaderDocument::open(const std::string& path, const std::string& password, bool reload) {
    std::shared_ptr<const gfx::PdfDocument> file = gfx::openShared(path, password);
    if (!file) return nullptr;
    // A document with no page to show (none counted, or a first page that
    // cannot be measured) is one the reader cannot open.
    if (file->pageCount() < 1 || file->pageSize(1).width <= 0 || file->pageSize(1).height <= 0) return nullptr;
    auto doc = base::make<ReaderDocument>();
    doc->path_ = path;
    doc->password_ = password;
    doc->guid_ = file->identifier();
    doc->pageCount_ = file->pageCount();
    // The identity and page count are read above, because the local pointer is empty after this
    // move.
    doc->file_ = std::move(file);
    doc->refreshFileProperties();
    // Needs guid_ to find the state and pageCount_ to check the page numbers in it, so it runs
    // after both are set.
    if (!reload) doc->restoreState();
    return doc;
}

void ReaderDocument::refreshFileProperties() {
    if (file_) pageCount_ = file_->pageCount();
    struct stat st {};
    // When stat fails, the earlier size and date stay; in a new document both are 0.
    if (::stat(path_.c_str(), &st) == 0) {
        fileSize_ = (long long)st.st_size;
        fileDate_ = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    }
}

void ReaderDocument::restoreState() {
    // The identity is hexadecimal by construction; anything else is not
    // used as a file name.
    if (!base::Files::isSafeComponent(guid_)) return;
    auto text = base::Files::readText(statePath(guid_), kMaxStateBytes);
    if (!text) return;
    // With exceptions turned off by the last argument, malformed text gives a discarded value,
    // tested on the next line.
    const nlohmann::json state = nlohmann::json::parse(*text, nullptr, false);
    if (state.is_discarded() || !state.is_object()) return;
    const auto guid = state.find("guid");
    if (guid == state.end() || !guid->is_string() || guid->get<std::string>() != guid_) return;
    const auto page = state.find("pageNumber");
    if (page != state.end() && page->is_number_integer()) {
        // Compared as long long before narrowing, so a huge number cannot wrap into range. With 12
        // pages, 12 is taken, while 0 and 13 leave page 1.
        const auto n = page->get<long long>();
        if (n >= 1 && n <= pageCount_) pageNumber_ = int(n);
    }
    const auto marks = state.find("bookmarks");
    if (marks != state.end() && marks->is_array()) {
        for (const auto& m : *marks) {
            // Counts the marks kept, so duplicates and out-of-range entries do not use up the
            // limit.
            if (bookmarks_.size() >= kMaxBookmarks) break;
            if (!m.is_number_integer()) continue;
            const auto n = m.get<long long>();
            if (n >= 1 && n <= pageCount_) bookmarks_.insert(int(n));
        }
    }
    const auto opened = state.find("lastOpen");
    if (opened != state.end() && opened->is_number() && std::isfinite(opened->get<double>()))
        lastOpen_ = opened->get<double>();
}

bool ReaderDocument::saveState() const {
    if (!base::Files::isSafeComponent(guid_)) return false;
    nlohmann::json state = nlohmann::json::object();
    state["guid"] = guid_;
    state["pageNumber"] = pageNumber_;
    state["bookmarks"] = nlohmann::json::array();
    // The set runs in ascending order, so a reader that stops at kMaxBookmarks keeps the lowest
    // page numbers.
    for (int m : bookmarks_) state["bookmarks"].push_back(m);
    state["lastOpen"] = lastOpen_;
    const std::string target = statePath(guid_);
    if (!base::Files::createDirectories(base::Files::deletingLastComponent(target))) return false;
    // The reader's page and bookmarks are the user's own.
    return base::Files::writeAtomic(target, state.dump(), base::Files::Access::Private);
}

} // namespace pdf
