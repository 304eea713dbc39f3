#pragma once
// The document model of a PDF reader: one PDF file with the state the
// reader keeps for it between openings (current page, bookmarks, time of
// last opening), saved in the application's support folder under the
// file's identity.
#include "platform/base/Object.h"

#include <memory>
#include <set>
#include <string>

namespace gfx { class PdfDocument; }

namespace pdf {


class ReaderDocument : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ReaderDocument() = default;

public:
    ~ReaderDocument() override;

    // Most bookmarks kept; a saved state listing more keeps the first ones.
    static constexpr std::size_t kMaxBookmarks = 4096;
    // A saved state larger than this is not read.
    static constexpr std::size_t kMaxStateBytes = 256u * 1024u;

    // Opens the file. None when the file cannot be opened (see
    // gfx::PdfDocument::open) or has no page that can be shown. Without reload, the state saved for the file's
    // identity is restored when there is one; otherwise (and with reload)
    // the document starts at page 1 with no bookmarks.
    static base::Strong<ReaderDocument> open(const std::string& path, const std::string& password, bool reload);

    // ---- properties ----
    int pageCount() const { return pageCount_; }
    int pageNumber() const { return pageNumber_; }
    void setPageNumber(int page) { pageNumber_ = page; }
    const std::string& fileURL() const { return path_; }
    const std::string& password() const { return password_; }
    const std::string& guid() const { return guid_; }
    double lastOpen() const { return lastOpen_; }
    void setLastOpen(double secondsSince1970) { lastOpen_ = secondsSince1970; }
    long long fileSize() const { return fileSize_; }
    double fileDate() const { return fileDate_; }
    std::set<int>& bookmarks() { return bookmarks_; }
    const std::set<int>& bookmarks() const { return bookmarks_; }

    // The open file, for the main thread's page views.
    const gfx::PdfDocument& file() const { return *file_; }
    std::shared_ptr<const gfx::PdfDocument> sharedFile() const { return file_; }

    // Reads the file's size and date again; the page count is the open
    // file's.
    void refreshFileProperties();
    // Writes the state atomically; NO when it could not be written.
    bool saveState() const;

    // Where the state of a document identity is kept.
    static std::string statePath(const std::string& guid);

private:
    void restoreState();

    std::shared_ptr<const gfx::PdfDocument> file_;
    std::string path_;
    std::string password_;
    std::string guid_;
    int pageCount_ = 0;
    int pageNumber_ = 1;
    double lastOpen_ = 0;
    long long fileSize_ = 0;
    double fileDate_ = 0;
    std::set<int> bookmarks_;
};

} // namespace pdf
