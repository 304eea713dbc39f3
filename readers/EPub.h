#pragma once
// The model of an EPUB book: the archive unpacked into a folder of the
// application's own documents folder, and the spine of chapters read from
// its container, package and navigation documents.
//
// Everything happens in the constructor, on the calling thread. Each opening
// takes the next number of the "curBookIndex" user default and unpacks into
// "UnzippedEpub<number>". The destructor removes every "UnzippedEpub..."
// entry of that folder, also those of earlier openings.
//
// Paths read from the archive are URL references: they are percent-decoded
// and must stay inside the unpack folder; one that leaves it is treated as
// missing (no package, or a chapter without a file).
#include "platform/base/Object.h"

#include <optional>
#include <string>
#include <vector>

class Chapter;

class EPub {
public:
    explicit EPub(std::string epubPath);  // initWithEPubPath:
    ~EPub();
    EPub(const EPub&) = delete;
    EPub& operator=(const EPub&) = delete;

    const std::vector<base::Strong<Chapter>>& spineArray() const { return spineArray_; }
    void setSpineArray(std::vector<base::Strong<Chapter>> spine) { spineArray_ = std::move(spine); }
    const std::string& epubFilePath() const { return epubFilePath_; }
    int curBookIndex() const { return curBookIndex_; }
    // The unpack folder of this opening.
    std::string unpackFolder() const;

    // The application's own documents folder (never the user's).
    static std::string applicationDocumentsDirectory();
    // The spine of a book already unpacked in folder: the container, package
    // and navigation documents read, every path kept inside folder.
    static std::vector<base::Strong<Chapter>> spineFromFolder(const std::string& folder);

    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kUnzipErrorMessage = "Error while unzipping the epub";

private:
    void parseEpub();
    void unzipAndSaveFileNamed(const std::string& path);
    // The package document's path, relative to the unpack folder.
    static std::optional<std::string> parseManifestFile(const std::string& folder);
    static std::vector<base::Strong<Chapter>> parseOPF(const std::string& folder,
                                                       const std::optional<std::string>& packagePath);

    std::vector<base::Strong<Chapter>> spineArray_;
    std::string epubFilePath_;
    int curBookIndex_ = 0;
};
