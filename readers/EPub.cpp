#include "readers/EPub.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/PathForms.h"
#include "platform/base/OwnerMarker.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Worker.h"
#include "platform/base/Zip.h"
#include "platform/ui/Alert.h"
#include "platform/xml/Document.h"
#include "platform/xml/XPath.h"
#include "readers/Chapter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using base::Files;

namespace {

constexpr const char* kBookIndexKey = "curBookIndex";
constexpr const char* kUnpackPrefix = "UnzippedEpub";
constexpr const char* kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr const char* kNcxNamespace = "http://www.daisy.org/z3986/2005/ncx/";
constexpr const char* kNcxMediaType = "application/x-dtbncx+xml";
// The marker of a copy is the folder's name with this extension beside it.
constexpr const char* kMarkerExtension = "owner";
constexpr int kClaimAttempts = 64;
constexpr std::uint64_t kUnpackRatio = 20;

std::string markerPath(const std::string& folder) { return folder + "." + kMarkerExtension; }

constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr const char* kOpsNamespace = "http://www.idpf.org/2007/ops";

// The folder part of a path relative to the unpack folder, up to and
// including its last "/".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A reference from a document in `from` (relative to the unpack folder) as
// a path relative to the unpack folder: fragment cut, escapes decoded, "."
// and ".." applied. None for an empty or absolute reference, an address of
// another scheme, or one that climbs out of the unpack folder.
std::optional<std::string> resolveReference(const std::string& from, const std::string& reference) {
    const std::string ref = reference.substr(0, reference.find('#'));
    if (ref.empty() || ref.front() == '/' || ref.find(':') != std::string::npos) return std::nullopt;
    std::vector<std::string> parts;
    const std::string whole = base::Url::percentDecode(from + ref);
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// The path of a reference relative to the unpack folder ("." and ".."
// applied, escapes decoded), or none when it leaves the folder, by its text
// or through a link, or names nothing.
std::optional<std::string> insideUnpackFolder(const std::string& folder, const std::string& reference) {
    auto inside = resolveReference("", reference);
    if (!inside) return std::nullopt;
    return Files::mediaPath(folder, *inside);
}

// The first child element with this local name (whatever its prefix).
std::optional<xml::Node> childNamed(const xml::Node& parent, std::string_view local) {
    for (const xml::Node& child : parent.children()) {
        const std::string name = child.name();
        const auto colon = name.find(':');
        if (std::string_view(name).substr(colon == std::string::npos ? 0 : colon + 1) == local) return child;
    }
    return std::nullopt;
}

bool hasToken(const std::string& list, std::string_view token) {
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find_first_of(" \t\r\n", start), list.size());
        if (std::string_view(list).substr(start, end - start) == token) return true;
        start = end + 1;
    }
    return false;
}

// Runs of blanks made one space, none at the ends.
std::string collapseBlanks(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// The most bytes of a style sheet read for the pictures it shows.
constexpr std::size_t kMaxStyleSheetBytes = 4u << 20;

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Lower-case ASCII.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The addresses of the url() functions of a style text, as written (quotes
// and blanks around them taken off).
std::vector<std::string> cssUrls(std::string_view css) {
    std::vector<std::string> out;
    const std::string lower = lowerAscii(css);
    for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at)) {
        std::size_t i = at + 4;
        while (i < css.size() && isBlankChar(css[i])) ++i;
        std::size_t end;
        if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
            const char quote = css[i++];
            end = css.find(quote, i);
        } else {
            end = css.find(')', i);
        }
        if (end == std::string_view::npos) break;
        std::string_view address = css.substr(i, end - i);
        while (!address.empty() && isBlankChar(address.back())) address.remove_suffix(1);
        if (!address.empty()) out.emplace_back(address);
        at = end;
    }
    return out;
}

// The addresses of a srcset attribute: each candidate's first word.
std::vector<std::string> srcsetUrls(const std::string& srcset) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < srcset.size()) {
        std::size_t end = srcset.find(',', start);
        if (end == std::string::npos) end = srcset.size();
        const std::string candidate = collapseBlanks(srcset.substr(start, end - start));
        if (!candidate.empty()) out.push_back(candidate.substr(0, candidate.find(' ')));
        start = end + 1;
    }
    return out;
}

// The name of the file, in the container's folder, in which books made
// before the package could say so tell whether their pages are fixed.
constexpr std::string_view kDisplayOptionsSuffix = "display-options.xml";

// Whether an older book's display options lay its pages out fixed (its
// "fixed-layout" option "true" for any platform); none when the book has no
// such file or it says nothing of it.
std::optional<bool> displayOptionsFixLayout(const std::string& folder) {
    const std::string metaInf = "META-INF/";
    for (const std::string& name : Files::list(folder + "/" + metaInf)) {
        const std::string lower = lowerAscii(name);
        if (lower.size() < kDisplayOptionsSuffix.size() ||
            lower.compare(lower.size() - kDisplayOptionsSuffix.size(), std::string::npos, kDisplayOptionsSuffix) != 0)
            continue;
        auto file = Files::mediaPath(folder, metaInf + name);
        auto doc = file ? xml::Document::parseFile(*file) : std::nullopt;
        if (!doc) continue;
        xml::XPath xpath(*doc);
        std::optional<bool> fixed;
        for (const xml::Node& option : xpath.all("//*[local-name()='option'][@name='fixed-layout']"))
            fixed = fixed.value_or(false) || collapseBlanks(option.stringValue()) == "true";
        if (fixed) return fixed;
    }
    return std::nullopt;
}

} // namespace

// The unpacked copy of one opening: its folder and the marker that tells
// other processes (and later openings) that a live opening uses it. The
// folder goes when the last holder (the model, or an unpacking still under
// way) lets go, or earlier through remove().
struct EPub::Copy {
    explicit Copy(std::string folderPath) : folder(std::move(folderPath)) {}
    ~Copy() { remove(); }
    // The folder goes, then its marker: nothing of the opening stays.
    void remove() {
        std::lock_guard lock(mutex);
        removeEntry(folder);
        marker.reset();
    }
    static void removeEntry(const std::string& path) {
        // A link is removed itself; a folder with everything in it, inside
        // the application's own folder only.
        if (Files::isDirectory(path) && !base::isSymbolicLink(path)) {
            Files::removeTree(path);
        } else if (Files::exists(path) || base::isSymbolicLink(path)) {
            Files::remove(path);
        }
    }

    const std::string folder;
    std::unique_ptr<base::OwnerMarker> marker;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> unpacking{false};
    std::mutex mutex;
};

EPub::EPub(std::string epubPath) : EPub(std::move(epubPath), Deferred{}) {
    adopt(readBook(epubFilePath_, unpackFolder(), &copy_->cancelled));
}

EPub::EPub(std::string epubPath, Deferred) : epubFilePath_(std::move(epubPath)) {
    // Copies left by openings whose process has ended go first.
    sweepUnownedCopies();
    takeBookIndex();
}

void EPub::takeBookIndex() {
    auto& defaults = base::UserDefaults::standard();
    Files::createDirectories(applicationDocumentsDirectory());
    // A number whose copy a live opening still holds is passed over, so two
    // hosts never unpack into one folder.
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        // Each opening takes the next number: the first ever stores the text
        // "0"; after the largest number, and from a stored value that is no
        // folder number, the count starts again at 0.
        base::Value stored = defaults.get(kBookIndexKey);
        if (stored.isNull()) {
            defaults.set(kBookIndexKey, base::Value("0"));
            curBookIndex_ = 0;
        } else {
            const int last = stored.asInt();
            curBookIndex_ = (last < 0 || last == std::numeric_limits<int>::max()) ? 0 : last + 1;
            defaults.set(kBookIndexKey, base::Value(curBookIndex_));
        }
        auto marker = base::OwnerMarker::claim(markerPath(unpackFolder()));
        if (!marker && attempt + 1 < kClaimAttempts) continue;
        if (!marker) TRACE("the unpack folder %s could not be marked as this process's", unpackFolder().c_str());
        copy_ = std::make_shared<Copy>(unpackFolder());
        copy_->marker = std::move(marker);
        break;
    }
    defaults.synchronize();
}

EPub::~EPub() {
    // This opening's copy goes (now, or when an unpacking under way has
    // stopped), and with it every copy that no live opening holds, those of
    // earlier openings too. The folder is the application's own, so nothing
    // of the user's is touched.
    copy_->cancelled = true;
    copy_.reset();
    sweepUnownedCopies();
}

void EPub::removeCopy() {
    copy_->cancelled = true;
    // An unpacking under way removes what it wrote when it stops.
    if (!copy_->unpacking) copy_->remove();
}

void EPub::sweepUnownedCopies() {
    const std::string docs = applicationDocumentsDirectory();
    for (const std::string& name : Files::list(docs)) {
        // A claim of a copy's marker whose process was killed mid-way leaves
        // its temporary beside the marker; it goes once it is old and no
        // claimer holds it.
        if (auto claimed = base::OwnerMarker::claimedMarkerName(name);
            claimed && claimed->compare(0, 12, kUnpackPrefix) == 0) {
            base::OwnerMarker::removeStaleClaim(Files::join(docs, name));
            continue;
        }
        if (name.size() < 12 || name.compare(0, 12, kUnpackPrefix) != 0) continue;
        const std::string path = Files::join(docs, name);
        // A marker stays while its owner lives; so does what it marks. What
        // nobody holds is removed while this process holds its marker, so
        // an opening claiming that number meanwhile takes another, and one
        // that claimed it first keeps its copy and its marker.
        const bool isMarker = Files::extension(name) == kMarkerExtension;
        base::OwnerMarker::removeUnowned(isMarker ? path : markerPath(path), [&] {
            if (!isMarker) Copy::removeEntry(path);
        });
    }
}

std::uint64_t EPub::unpackLimit(std::uint64_t archiveBytes) {
    constexpr std::uint64_t kFloor = 16ull << 20;
    constexpr std::uint64_t kCeiling = 512ull << 20;
    if (archiveBytes > kCeiling / kUnpackRatio) return kCeiling;
    return std::max(kFloor, archiveBytes * kUnpackRatio);
}

std::string EPub::applicationDocumentsDirectory() { return Files::documents(); }

std::string EPub::unpackFolder() const {
    return applicationDocumentsDirectory() + "/" + kUnpackPrefix + std::to_string(curBookIndex_);
}

void EPub::openInBackground(std::function<void()> done) {
    if (opening_ || !copy_) return;
    opening_ = true;
    copy_->unpacking = true;
    std::weak_ptr<EPub> weak = weak_from_this();
    base::Worker::run([weak, copy = copy_, path = epubFilePath_, done = std::move(done)]() mutable {
        auto contents = std::make_shared<Contents>(readBook(path, copy->folder, &copy->cancelled));
        copy->unpacking = false;
        // Called off (the host quits, the book closes) while it ran: nothing
        // of it stays, and nothing is said.
        if (copy->cancelled) {
            copy->remove();
            contents->calledOff = true;
        }
        base::RunLoop::main().postFromAnyThread([weak, contents, done = std::move(done)] {
            auto self = weak.lock();
            if (!self) return;
            self->opening_ = false;
            self->adopt(std::move(*contents));
            if (done) done();
        });
    });
}

EPub::Contents EPub::readBook(const std::string& epubPath, const std::string& folder,
                              const std::atomic<bool>* cancel) {
    const bool unzipped = unzipAndSaveFileNamed(epubPath, folder, cancel);
    Contents contents = parseOPF(folder, parseManifestFile(folder));
    // A book opens with at least one chapter that has a file to show.
    const bool readable = std::any_of(contents.chapters.begin(), contents.chapters.end(), [](const ChapterSource& c) {
        return !c.path.empty() && Files::exists(c.path) && !Files::isDirectory(c.path);
    });
    contents.unreadable = !unzipped || !readable;
    if (unzipped && !readable) TRACE("EPUB archive %s has no chapter to show", base::logFileName(epubPath).c_str());
    return contents;
}

void EPub::adopt(Contents contents) {
    couldNotOpen_ = contents.unreadable;
    if (contents.unreadable && !contents.calledOff) {
        auto alert = ui::Alert::create(kErrorTitle, kUnzipErrorMessage, alertDelegate_, "OK");
        openFailureAlert_ = alert;
        alert->show();
    }
    picturePaths_ = std::move(contents.pictures);
    fixedPagePictures_ = std::move(contents.fixedPagePictures);
    setSpineArray(makeChapters(unpackFolder(), std::move(contents.chapters)));
}

std::optional<std::vector<std::string>> EPub::picturesShownBy(const std::string& folder, const std::string& chapter) {
    const auto file = insideUnpackFolder(folder, chapter);
    if (!file) return std::nullopt;
    auto doc = xml::Document::parseFile(*file);
    if (!doc) return std::nullopt;
    std::vector<std::string> pictures;
    auto take = [&](const std::string& from, const std::string& address) {
        auto inside = resolveReference(from, address);
        if (!inside) return;
        auto path = Files::mediaPath(folder, *inside);
        if (path && std::find(pictures.begin(), pictures.end(), *path) == pictures.end()) pictures.push_back(*path);
    };
    const std::string here = folderOf(chapter);
    xml::XPath xpath(*doc);
    for (const xml::Node& attribute :
         xpath.all("//@src | //@poster | //*[local-name()='object']/@data | "
                   "//*[local-name()='image' or local-name()='feImage']/@*[local-name()='href']"))
        take(here, collapseBlanks(attribute.stringValue()));
    for (const xml::Node& attribute : xpath.all("//@srcset"))
        for (const std::string& address : srcsetUrls(attribute.stringValue())) take(here, address);
    for (const xml::Node& style : xpath.all("//@style | //*[local-name()='style']"))
        for (const std::string& address : cssUrls(style.stringValue())) take(here, address);
    // A linked style sheet's addresses are its own folder's.
    for (const xml::Node& link : xpath.all("//*[local-name()='link'][contains(concat(' ', "
                                           "normalize-space(@rel), ' '), ' stylesheet ')]/@href")) {
        const std::string sheet = here + collapseBlanks(link.stringValue());
        auto sheetFile = insideUnpackFolder(folder, sheet);
        auto css = sheetFile ? Files::readText(*sheetFile, kMaxStyleSheetBytes) : std::nullopt;
        if (!css) continue;
        for (const std::string& address : cssUrls(*css)) take(folderOf(sheet), address);
    }
    return pictures;
}

std::vector<std::string> EPub::fixedPagePicturesIn(const std::string& folder,
                                                   const std::vector<std::pair<std::string, bool>>& chapters) {
    // Only a book with fixed pages has its documents read for their
    // pictures.
    if (std::none_of(chapters.begin(), chapters.end(), [](const auto& chapter) { return chapter.second; })) return {};
    std::vector<std::string> fixedShow, otherShow;
    for (const auto& [chapter, fixed] : chapters) {
        auto pictures = picturesShownBy(folder, chapter);
        if (!pictures) continue;
        auto& into = fixed ? fixedShow : otherShow;
        into.insert(into.end(), pictures->begin(), pictures->end());
    }
    std::vector<std::string> only;
    for (const std::string& picture : fixedShow)
        if (std::find(otherShow.begin(), otherShow.end(), picture) == otherShow.end() &&
            std::find(only.begin(), only.end(), picture) == only.end())
            only.push_back(picture);
    return only;
}

std::vector<base::Strong<Chapter>> EPub::makeChapters(const std::string& folder, std::vector<ChapterSource> sources) {
    std::vector<base::Strong<Chapter>> spine;
    spine.reserve(sources.size());
    int count = 0;
    for (ChapterSource& source : sources) {
        auto chapter =
            base::make<Chapter>(std::move(source.path), std::move(source.title), count, std::move(source.text));
        chapter->setContentRoot(folder);
        chapter->setFixedLayout(source.fixedLayout);
        chapter->setScripted(source.scripted);
        spine.push_back(std::move(chapter));
        ++count;
    }
    return spine;
}

std::vector<base::Strong<Chapter>> EPub::spineFromFolder(const std::string& folder) {
    return makeChapters(folder, parseOPF(folder, parseManifestFile(folder)).chapters);
}

bool EPub::unzipAndSaveFileNamed(const std::string& path, const std::string& folder, const std::atomic<bool>* cancel) {
    auto zip = base::Zip::open(path);
    // A file that is no archive (none at all, empty, a picture, a zip
    // without its end record) makes no folder.
    if (!zip) {
        TRACE("EPUB file %s is not an archive", base::logFileName(path).c_str());
        return false;
    }
    Copy::removeEntry(folder);
    base::ZipLimits limits;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    limits.maxTotalBytes = unpackLimit(ec ? 0 : static_cast<std::uint64_t>(size));
    limits.cancel = cancel;
    if (zip->extractAll(folder, limits)) return true;
    TRACE("EPUB archive %s could not be unpacked whole", base::logFileName(path).c_str());
    return false;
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

EPub::Contents EPub::parseOPF(const std::string& folder, const std::optional<std::string>& packagePath) {
    Contents contents;
    std::optional<std::string> packageFile;
    if (packagePath) packageFile = insideUnpackFolder(folder, *packagePath);
    std::optional<xml::Document> package;
    if (packageFile) package = xml::Document::parseFile(*packageFile);
    if (!package) return contents;
    xml::XPath opf(*package);
    opf.registerNs("opf", kOpfNamespace);

    // Package folder: the package path up to and including its last "/".
    const std::string& raw = *packagePath;
    const auto slash = raw.rfind('/');
    const std::string packageFolder = slash == std::string::npos ? std::string() : raw.substr(0, slash + 1);

    // Scripts run only in the documents a package of the third version or
    // later declares "scripted": the older versions have no scripting, and
    // a chapter that does not say it needs its scripts is shown without
    // them.
    bool scriptingVersion = false;
    if (auto version = opf.first("/opf:package/@version")) scriptingVersion = base::readInt(version->stringValue()) >= 3;

    // The manifest: href (and whether its scripts run) by id, in document
    // order; the last NCX item names the navigation document. Pictures are
    // noted wherever they lie.
    struct ManifestItem {
        std::string href;
        bool scripted = false;
    };
    std::map<std::string, ManifestItem> manifest;
    std::optional<std::string> ncxName;
    std::optional<std::string> navName;
    for (const xml::Node& item : opf.all("//opf:item")) {
        auto id = item.attribute("id");
        auto href = item.attribute("href");
        auto properties = item.attribute("properties");
        if (id && href)
            manifest[*id] = {*href, scriptingVersion && properties && hasToken(*properties, "scripted")};
        auto mediaType = item.attribute("media-type");
        if (mediaType && *mediaType == kNcxMediaType && href) ncxName = *href;
        if (href && properties && !navName && hasToken(*properties, "nav")) navName = *href;
        if (href && mediaType && (*mediaType == "image/jpeg" || *mediaType == "image/png")) {
            if (auto picture = insideUnpackFolder(folder, packageFolder + *href)) contents.pictures.push_back(*picture);
        }
    }

    // Titles from the navigation document: each entry names a file relative
    // to the navigation document, maybe with a fragment; the first entry
    // for a file gives its title. A package without an NCX may have an
    // EPUB 3 navigation document instead.
    std::map<std::string, std::string> titles;
    if (ncxName) {
        if (auto navFile = insideUnpackFolder(folder, packageFolder + *ncxName)) {
            if (auto nav = xml::Document::parseFile(*navFile)) {
                xml::XPath ncx(*nav);
                ncx.registerNs("ncx", kNcxNamespace);
                const std::string navFolder = folderOf(packageFolder + *ncxName);
                for (const xml::Node& entry : ncx.all("//ncx:*[ncx:content[@src]]")) {
                    auto content = childNamed(entry, "content");
                    auto label = childNamed(entry, "navLabel");
                    auto text = label ? childNamed(*label, "text") : std::nullopt;
                    auto src = content ? content->attribute("src") : std::nullopt;
                    if (!src || !text) continue;
                    if (auto file = resolveReference(navFolder, *src)) titles.emplace(*file, text->stringValue());
                }
            }
        }
    } else if (navName) {
        if (auto navFile = insideUnpackFolder(folder, packageFolder + *navName)) {
            if (auto nav = xml::Document::parseFile(*navFile)) {
                xml::XPath xhtml(*nav);
                xhtml.registerNs("x", kXhtmlNamespace);
                xhtml.registerNs("ops", kOpsNamespace);
                const std::string navFolder = folderOf(packageFolder + *navName);
                for (const xml::Node& link :
                     xhtml.all("//x:nav[contains(concat(' ', normalize-space(@ops:type), ' '), ' toc ')]//x:a[@href]")) {
                    if (auto file = resolveReference(navFolder, *link.attribute("href")))
                        titles.emplace(*file, collapseBlanks(link.stringValue()));
                }
            }
        }
    }

    // Fixed pages: the package's layout (or, in a book without one, its
    // display options), which an itemref's own layout property overrides.
    // Only the book says so: a chapter's viewport never makes it a fixed
    // page.
    std::optional<bool> fixedPackage;
    for (const xml::Node& meta : opf.all("//opf:metadata/opf:meta[@property='rendition:layout']"))
        fixedPackage = collapseBlanks(meta.stringValue()) == "pre-paginated";
    if (!fixedPackage) fixedPackage = displayOptionsFixLayout(folder);

    // The spine: one chapter per itemref, in document order. Each file's
    // name as the package gives it, and whether it is a fixed page, tell
    // which pictures only fixed pages show.
    std::vector<std::pair<std::string, bool>> shown;
    for (const xml::Node& itemref : opf.all("//opf:itemref")) {
        ChapterSource chapter;
        chapter.fixedLayout = fixedPackage.value_or(false);
        if (auto properties = itemref.attribute("properties")) {
            if (hasToken(*properties, "rendition:layout-pre-paginated")) chapter.fixedLayout = true;
            if (hasToken(*properties, "rendition:layout-reflowable")) chapter.fixedLayout = false;
        }
        auto idref = itemref.attribute("idref");
        auto found = idref ? manifest.find(*idref) : manifest.end();
        if (found != manifest.end()) {
            const std::string& href = found->second.href;
            // A file that would lie outside the unpack folder is no file.
            if (auto file = insideUnpackFolder(folder, packageFolder + href)) chapter.path = *file;
            auto key = resolveReference(packageFolder, href);
            auto t = key ? titles.find(*key) : titles.end();
            if (t != titles.end()) chapter.title = t->second;
            chapter.scripted = found->second.scripted;
        }
        chapter.text = Chapter::plainTextOf(chapter.path);
        if (!chapter.path.empty())
            shown.emplace_back(packageFolder + found->second.href, chapter.fixedLayout);
        contents.chapters.push_back(std::move(chapter));
    }
    contents.fixedPagePictures = fixedPagePicturesIn(folder, shown);
    return contents;
}
