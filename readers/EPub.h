#pragma once
// The model of an EPUB book: the archive unpacked into a folder of the
// application's own documents folder, and the spine of chapters read from
// its container, package and navigation documents.
//
// Each opening takes the next number of the "curBookIndex" user default and
// unpacks into "UnzippedEpub<number>" (after the largest number the count
// starts again at 0). The copy is marked as this process's while the model
// lives: it goes when the model is destroyed or removeCopy() is called (the
// host quitting), and a copy whose process has ended without removing it is
// swept by the next opening. The unpacked size is bounded by what a book
// can need (unpackLimit); a larger archive counts as one that could not be
// unpacked.
//
// The one-argument constructor does everything on the calling thread. The
// screen instead makes the model with Deferred and calls openInBackground,
// which unpacks and reads the book on a worker thread and hands the spine
// back on the main loop.
//
// Paths read from the archive are URL references: they are percent-decoded
// and must stay inside the unpack folder; one that leaves it is treated as
// missing (no package, or a chapter without a file).
//
// A book that cannot be opened (the file is no archive, or does not unpack
// whole, or has no package, or no chapter of its spine has a file) shows
// the alert "Error while unzipping the epub" once it is read; the alert's
// answer goes to the alert delegate given before the opening. An opening
// called off while it ran (removeCopy) says nothing.
//
// A chapter's title is that of the first navigation entry naming its file
// (resolved from the navigation document's folder, any fragment cut): the
// NCX's entries, or without an NCX the EPUB 3 navigation document's table
// of contents.
#include "platform/base/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Chapter;

namespace ui {
class Alert;
class AlertDelegate;
} // namespace ui

class EPub : public std::enable_shared_from_this<EPub> {
public:
    explicit EPub(std::string epubPath);  // initWithEPubPath:
    struct Deferred {};
    // Takes the opening's number and folder only; openInBackground does the
    // rest.
    EPub(std::string epubPath, Deferred);
    ~EPub();
    EPub(const EPub&) = delete;
    EPub& operator=(const EPub&) = delete;

    // Unpacks and reads the book on a worker thread. done runs on the main
    // loop once the spine is set (and the alert shown, for a book that
    // cannot be opened); not when the model has gone first. Only for a model
    // made with Deferred, once.
    void openInBackground(std::function<void()> done);
    bool isOpening() const { return opening_; }
    // Removes the unpacked copy now (an unpacking under way stops). The
    // spine stays, its files are gone.
    void removeCopy();

    const std::vector<base::Strong<Chapter>>& spineArray() const { return spineArray_; }
    void setSpineArray(std::vector<base::Strong<Chapter>> spine) { spineArray_ = std::move(spine); }
    const std::string& epubFilePath() const { return epubFilePath_; }
    int curBookIndex() const { return curBookIndex_; }
    // The unpack folder of this opening.
    std::string unpackFolder() const;
    // The pictures the package lists, as paths inside the unpack folder.
    const std::vector<std::string>& picturePaths() const { return picturePaths_; }
    // The pictures that only chapters of fixed pages show (see
    // fixedPagePicturesIn), as paths inside the unpack folder.
    const std::vector<std::string>& fixedPagePictures() const { return fixedPagePictures_; }
    // Who hears the answer to the alert of a book that cannot be opened;
    // set before the opening.
    void setAlertDelegate(std::weak_ptr<ui::AlertDelegate> delegate) { alertDelegate_ = std::move(delegate); }
    // The book was read and cannot be opened.
    bool couldNotOpen() const { return couldNotOpen_; }
    // The alert that said so, while it exists.
    base::Strong<ui::Alert> openFailureAlert() const { return openFailureAlert_.lock(); }

    // The application's own documents folder (never the user's).
    static std::string applicationDocumentsDirectory();
    // The spine of a book already unpacked in folder: the container, package
    // and navigation documents read, every path kept inside folder.
    static std::vector<base::Strong<Chapter>> spineFromFolder(const std::string& folder);
    // The most bytes an archive of this size may unpack to: twenty times
    // its size, at least 16 MiB and at most 512 MiB.
    static std::uint64_t unpackLimit(std::uint64_t archiveBytes);
    // Removes every "UnzippedEpub..." entry of the documents folder that no
    // live opening (of this process or another) holds, holding its marker
    // while it goes, and the temporaries that claims of those markers left
    // when their process was killed mid-way (once old and not held). Links
    // are removed, never followed.
    static void sweepUnownedCopies();

    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kUnzipErrorMessage = "Error while unzipping the epub";

    struct ChapterSource {
        std::string path;
        std::optional<std::string> title;
        std::optional<std::string> text;
        // The package lays this chapter out as fixed pages.
        bool fixedLayout = false;
        // The package declares that the chapter's scripts run (see
        // Chapter::scripted).
        bool scripted = false;
    };
    struct Contents {
        // No archive, an archive that did not unpack whole, no package, or
        // no chapter with a file.
        bool unreadable = false;
        // The opening was called off while it ran.
        bool calledOff = false;
        std::vector<ChapterSource> chapters;
        std::vector<std::string> pictures;
        std::vector<std::string> fixedPagePictures;
    };

    // The files a chapter's document shows as pictures or backgrounds
    // (images, posters, objects, the url()s of its style attributes, style
    // elements and linked style sheets), as paths inside the unpack folder,
    // each once; its file is `chapter` (relative to the unpack folder, as
    // the package names it). None when the document cannot be read as XML.
    static std::optional<std::vector<std::string>> picturesShownBy(const std::string& folder,
                                                                   const std::string& chapter);
    // Of the spine's chapters (the path of each relative to the unpack
    // folder, and whether it is a fixed page), the files that chapters of
    // fixed pages show and no other chapter does. A fixed page is zoomed
    // whole into the window, so its pictures keep their size.
    static std::vector<std::string> fixedPagePicturesIn(const std::string& folder,
                                                        const std::vector<std::pair<std::string, bool>>& chapters);

private:
    struct Copy;
    void takeBookIndex();
    // Unpacks (when the archive opens) and reads the book; no user-interface
    // or user-defaults work, so it may run on any thread.
    static Contents readBook(const std::string& epubPath, const std::string& folder,
                             const std::atomic<bool>* cancel);
    // Unpacks the archive into folder: NO when the file is no archive or
    // does not unpack whole.
    static bool unzipAndSaveFileNamed(const std::string& path, const std::string& folder,
                                      const std::atomic<bool>* cancel);
    // The package document's path, relative to the unpack folder.
    static std::optional<std::string> parseManifestFile(const std::string& folder);
    static Contents parseOPF(const std::string& folder, const std::optional<std::string>& packagePath);
    static std::vector<base::Strong<Chapter>> makeChapters(const std::string& folder, std::vector<ChapterSource> sources);
    void adopt(Contents contents);

    std::vector<base::Strong<Chapter>> spineArray_;
    std::vector<std::string> picturePaths_;
    std::vector<std::string> fixedPagePictures_;
    std::string epubFilePath_;
    int curBookIndex_ = 0;
    std::shared_ptr<Copy> copy_;
    bool opening_ = false;
    bool couldNotOpen_ = false;
    std::weak_ptr<ui::AlertDelegate> alertDelegate_;
    base::Weak<ui::Alert> openFailureAlert_;
};
