#include "readers/EPub.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Zip.h"
#include "platform/ui/Alert.h"
#include "platform/xml/Document.h"
#include "platform/xml/XPath.h"
#include "readers/Chapter.h"

#include <map>

using base::Files;

namespace {

constexpr const char* kBookIndexKey = "curBookIndex";
constexpr const char* kUnpackPrefix = "UnzippedEpub";
constexpr const char* kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr const char* kNcxNamespace = "http://www.daisy.org/z3986/2005/ncx/";
constexpr const char* kNcxMediaType = "application/x-dtbncx+xml";

// The path of a package-relative reference inside the unpack folder, or none
// when it leaves the folder (or names nothing).
std::optional<std::string> insideUnpackFolder(const std::string& folder, const std::string& reference) {
    return Files::mediaPath(folder, base::Url::percentDecode(reference));
}

} // namespace

EPub::EPub(std::string epubPath) : epubFilePath_(std::move(epubPath)) {
    // Each opening takes the next number: the first ever stores the text "0".
    auto& defaults = base::UserDefaults::standard();
    base::Value stored = defaults.get(kBookIndexKey);
    if (stored.isNull()) {
        defaults.set(kBookIndexKey, base::Value("0"));
        curBookIndex_ = 0;
    } else {
        curBookIndex_ = stored.asInt() + 1;
        defaults.set(kBookIndexKey, base::Value(curBookIndex_));
    }
    defaults.synchronize();
    parseEpub();
}

EPub::~EPub() {
    // Every unpack folder goes, those of earlier openings too; the folder is
    // the application's own, so nothing of the user's is touched.
    const std::string docs = applicationDocumentsDirectory();
    for (const std::string& name : Files::list(docs)) {
        if (name.size() < 12 || name.compare(0, 12, kUnpackPrefix) != 0) continue;
        const std::string path = Files::join(docs, name);
        if (Files::isDirectory(path)) {
            Files::removeTree(path);
        } else {
            Files::remove(path);
        }
    }
}

std::string EPub::applicationDocumentsDirectory() { return Files::documents(); }

std::string EPub::unpackFolder() const {
    return applicationDocumentsDirectory() + "/" + kUnpackPrefix + std::to_string(curBookIndex_);
}

void EPub::parseEpub() {
    unzipAndSaveFileNamed(epubFilePath_);
    setSpineArray(spineFromFolder(unpackFolder()));
}

std::vector<base::Strong<Chapter>> EPub::spineFromFolder(const std::string& folder) {
    return parseOPF(folder, parseManifestFile(folder));
}

void EPub::unzipAndSaveFileNamed(const std::string& path) {
    auto zip = base::Zip::open(path);
    if (!zip) return;
    const std::string folder = unpackFolder();
    if (Files::exists(folder)) {
        if (Files::isDirectory(folder)) {
            Files::removeTree(folder);
        } else {
            Files::remove(folder);
        }
    }
    if (!zip->extractAll(folder)) {
        TRACE("EPUB archive %s could not be unpacked whole", base::logFileName(path).c_str());
        ui::Alert::create(kErrorTitle, kUnzipErrorMessage, std::weak_ptr<ui::AlertDelegate>(), "OK")->show();
    }
}

std::optional<std::string> EPub::parseManifestFile(const std::string& folder) {
    const std::string container = folder + "/META-INF/container.xml";
    if (!Files::exists(container)) return std::nullopt;
    auto doc = xml::Document::parseFile(container);
    if (!doc) return std::nullopt;
    xml::XPath xpath(*doc);
    auto node = xpath.first("//@full-path[1]");
    if (!node) return std::nullopt;
    return node->stringValue();
}

std::vector<base::Strong<Chapter>> EPub::parseOPF(const std::string& folder,
                                                  const std::optional<std::string>& packagePath) {
    std::vector<base::Strong<Chapter>> spine;
    std::optional<std::string> packageFile;
    if (packagePath) packageFile = insideUnpackFolder(folder, *packagePath);
    std::optional<xml::Document> package;
    if (packageFile) package = xml::Document::parseFile(*packageFile);
    if (!package) return spine;
    xml::XPath opf(*package);
    opf.registerNs("opf", kOpfNamespace);

    // The manifest: href by id, in document order; the last NCX item names
    // the navigation document.
    std::map<std::string, std::string> manifest;
    std::vector<std::string> itemHrefs;
    std::optional<std::string> ncxName;
    for (const xml::Node& item : opf.all("//opf:item")) {
        auto id = item.attribute("id");
        auto href = item.attribute("href");
        if (href) itemHrefs.push_back(*href);
        if (id && href) manifest[*id] = *href;
        auto mediaType = item.attribute("media-type");
        if (mediaType && *mediaType == kNcxMediaType && href) ncxName = *href;
    }

    // Package folder: the package path up to and including its last "/".
    const std::string& raw = *packagePath;
    const auto slash = raw.rfind('/');
    const std::string packageFolder = slash == std::string::npos ? std::string() : raw.substr(0, slash + 1);

    // Titles from the navigation document, by the item's href as written.
    std::map<std::string, std::string> titles;
    std::optional<xml::Document> nav;
    if (ncxName) {
        if (auto navFile = insideUnpackFolder(folder, packageFolder + *ncxName)) nav = xml::Document::parseFile(*navFile);
    }
    if (nav) {
        xml::XPath ncx(*nav);
        ncx.registerNs("ncx", kNcxNamespace);
        for (const std::string& href : itemHrefs) {
            ncx.setVariable("href", href);
            if (auto text = ncx.first("//ncx:content[@src=$href]/../ncx:navLabel/ncx:text"))
                titles[href] = text->stringValue();
        }
    }

    // The spine: one chapter per itemref, in document order.
    int count = 0;
    for (const xml::Node& itemref : opf.all("//opf:itemref")) {
        std::string path;
        std::optional<std::string> title;
        auto idref = itemref.attribute("idref");
        auto found = idref ? manifest.find(*idref) : manifest.end();
        if (found != manifest.end()) {
            // A file that would lie outside the unpack folder is no file.
            if (auto file = insideUnpackFolder(folder, packageFolder + found->second)) path = *file;
            auto t = titles.find(found->second);
            if (t != titles.end()) title = t->second;
        }
        auto chapter = base::make<Chapter>(path, title, count);
        chapter->setContentRoot(folder);
        spine.push_back(std::move(chapter));
        ++count;
    }
    return spine;
}
