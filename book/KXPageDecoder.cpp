/*
 * Turns page texts from the book's pack into page records, in two stages: decode() reads the
 * header and works out the sizes, and load() later runs the installed walks over the body. Both
 * get their text through ensureIndex(), which builds the pack index on first need. Index, scale
 * factors, book size and mode flags live in one process-wide state, so the factors, book size and
 * flags must be set before a page is decoded. The index is rebuilt only after close() or reset(),
 * or by a direct call of initXmlManager().
 */
#include "book/KXPageDecoder.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/xml/Document.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// Factors and book size start at 1, so the size arithmetic in decode() multiplies by one until the
// setters have run.
struct DecoderState {
    float psx = 1.0f;
    float psy = 1.0f;
    float psx1 = 1.0f;
    float psy1 = 1.0f;
    float bookWidth = 1.0f;
    float bookHeight = 1.0f;
    std::unique_ptr<KXXMLManager> xmlManager;
    // Why the pack of xmlManager cannot be read; "" when it can.
    std::string packProblem;
    bool isVerHorMode = false;
    bool isAndriod = false;
};

// A function-local static is built on first use, so a walk can be installed even while other
// files' statics are still being set up.
KXPageDecoder::BodyWalk& bodyWalk() {
    static KXPageDecoder::BodyWalk walk;
    return walk;
}

KXPageDecoder::ObjectRead& objectRead() {
    static KXPageDecoder::ObjectRead read;
    return read;
}

DecoderState& state() {
    static DecoderState s;
    // The static initialiser runs once, so the test hook is registered on the first use of the
    // state and not again.
    static const bool registered = (base::onTestReset("KXPageDecoder", [] { KXPageDecoder::reset(); }), true);
    (void)registered;
    return s;
}

// The result can be dereferenced because initXmlManager() installs a manager even when the pack
// cannot be read. It also means a failed read is not tried again until the index is dropped or
// built anew.
KXXMLManager& ensureIndex(const std::string& path) {
    DecoderState& s = state();
    if (!s.xmlManager) KXPageDecoder::initXmlManager(path);
    return *s.xmlManager;
}

// A missing element reads as empty text, so callers that use this cannot tell the two apart.
std::string textOf(const std::optional<xml::Node>& node) { return node ? node->text() : std::string(); }

} // namespace

void KXPageDecoder::setBodyWalk(BodyWalk walk, ObjectRead read) {
    bodyWalk() = std::move(walk);
    objectRead() = std::move(read);
}
bool KXPageDecoder::hasBodyWalk() { return static_cast<bool>(bodyWalk()); }

namespace {

constexpr char kPackName[] = "book.dat";

// Why a pack whose index was read cannot be read whole: an entry whose
// bytes end before they start, or lie past the end of the file (the pack
// was cut short). "" when every entry's bytes are there.
std::string entriesProblem(const KXXMLManager& manager) {
    // This is the size of the whole file, index included, while the entries' positions count from
    // the data area. That is why `offset` is added before comparing.
    const std::int64_t size = static_cast<std::int64_t>(manager.data.size());
    for (const KXXMLItem& item : manager.items) {
        const std::string page = "page \"" + item.itemid + "\"";
        if (item.start < 0 || item.end < item.start)
            return std::string(kPackName) + " has a broken index: " + page + " runs from byte " +
                   std::to_string(item.start) + " to byte " + std::to_string(item.end);
        // Added in 64 bits so that the sum cannot wrap. With an offset of 304 and an entry ending
        // at 500, the file must hold at least 804 bytes. The first bad entry ends the search and
        // is the one reported.
        if (std::int64_t{manager.offset} + item.end > size)
            return std::string(kPackName) + " is cut short: " + page + " ends at byte " +
                   std::to_string(std::int64_t{manager.offset} + item.end) + ", past its end (" + std::to_string(size) +
                   " bytes)";
    }
    return {};
}

} // namespace

void KXPageDecoder::initXmlManager(const std::string& path) {
    auto manager = std::make_unique<KXXMLManager>();
    std::string problem;
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    auto bytes = base::Files::readBytes(base::Files::appendComponent(path, kPackName));
    if (!bytes) {
        // Saved at once, since building the message below may itself change errno. A failure that
        // set no reason is reported as a general input/output error.
        const int why = errno;
        if (why == ENOENT) problem = std::string(kPackName) + " is missing";
        else if (why == EISDIR || why == EINVAL) problem = std::string(kPackName) + " is not a file";
        else problem = std::string(kPackName) + " cannot be read: " + std::strerror(why ? why : EIO);
    } else if (bytes->size() < 4) {
        problem = std::string(kPackName) + " is cut short: " + std::to_string(bytes->size()) +
                  " bytes, too few to hold its index length";
    } else {
        const auto& b = *bytes;
        // The length is stored with its highest byte first: 00 00 01 2C is 300, which puts the
        // data area at byte 304. Widening each byte to 64 bits before the shift keeps a high first
        // byte from turning the length negative and keeps `n + 4` from wrapping.
        const std::uint64_t n = (std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) |
                                (std::uint64_t{b[2]} << 8) | std::uint64_t{b[3]};
        // The data-area position must fit the 32-bit offset and the file.
        if (n + 4 > b.size()) {
            problem = std::string(kPackName) + " is cut short: its index of " + std::to_string(n) +
                      " bytes runs past its end (" + std::to_string(b.size()) + " bytes)";
        } else if (n + 4 > static_cast<std::uint64_t>(INT32_MAX)) {
            problem = std::string(kPackName) + " has a broken index: " + std::to_string(n) + " bytes long";
        } else {
            // The view points into `bytes`, so the index is decoded before that buffer is moved
            // into the manager.
            std::string_view indexText(reinterpret_cast<const char*>(b.data()) + 4, static_cast<std::size_t>(n));
            manager->offset = static_cast<int>(n + 4);
            const bool indexRead = manager->decode(indexText);
            manager->data = std::move(*bytes);
            // Runs after the move because entriesProblem() measures manager->data. An index that
            // could not be read is reported as such, without looking at its entries.
            problem = indexRead ? entriesProblem(*manager)
                                : std::string(kPackName) + " has a broken index: it is not well-formed UTF-8 XML";
        }
    }
    // Both are replaced together, on failure too, so the problem text belongs to the index now in
    // place.
    state().packProblem = std::move(problem);
    state().xmlManager = std::move(manager);
}

// Only the index and its problem text go. The factors, book size and flags stay for the next book
// unless they are set again.
void KXPageDecoder::close() {
    state().xmlManager.reset();
    state().packProblem.clear();
}

std::string KXPageDecoder::packProblem() { return state().packProblem; }

// The place in the table is the number, so the order must not change: "flipEffect" gives 6. The
// match is exact, including case, and other text, the empty one included, gives 10.
int KXPageDecoder::effectTypeNumber(const std::string& text) {
    static const char* const names[] = {"transitionFade", "transitionPush", "transitionReveal",
                                        "transitionMoveIn", "cubeEffect",     "suckEffect",
                                        "flipEffect",       "rippleEffect",   "pageCurl",
                                        "pageUnCurl"};
    for (int i = 0; i < 10; ++i)
        if (text == names[i]) return i;
    return 10;
}

// Works as effectTypeNumber() does: "down" gives 2, and text not in the table gives 4.
int KXPageDecoder::effectDirNumber(const std::string& text) {
    static const char* const names[] = {"left", "right", "down", "up"};
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) return i;
    return 4;
}

namespace {
// Left alone by reset(), so a caller measures the reads of one step by taking the difference of
// two readings.
std::uint64_t headersRead = 0;
} // namespace

std::uint64_t KXPageDecoder::headerReadCount() { return headersRead; }

std::vector<std::string> KXPageDecoder::subPages(const std::string& pageId, const std::string& path) {
    // A child element of the root named "NavePageIds" is written as that
    // start tag in the text (names are never escaped, and entity references
    // are not expanded into elements): a text without it has no sub-pages,
    // and a book of thousands of pages opens without parsing each one.
    if (ensureIndex(path).bytesByID(pageId).find("<NavePageIds") == std::string_view::npos) {
        // Counted here because decode() is not reached on this path. On the other path decode()
        // does the counting, so a call adds one either way.
        ++headersRead;
        return {};
    }
    // The search may also hit a longer name that begins the same way, or an element deeper in the
    // tree. That costs only a parse, since decode() looks for the exact child of the root. The
    // list can be moved out because the record is dropped here.
    return std::move(decode(pageId, path)->navPages);
}

std::shared_ptr<KXPageEntity> KXPageDecoder::decode(const std::string& pageId, const std::string& path) {
    ++headersRead;
    auto page = std::make_shared<KXPageEntity>();
    // Parsed where it lies in the pack; the parser checks the bytes are UTF-8.
    auto doc = xml::Document::parse(ensureIndex(path).bytesByID(pageId));
    // Returning here also skips the size arithmetic at the end, so such a record does not get the
    // book's size.
    if (!doc) return page;
    const xml::Node root = doc->root();
    KXPageEntity& p = *page;

    p.entityid = textOf(root.firstChild("ID"));
    p.title = textOf(root.firstChild("Title"));
    p.description = textOf(root.firstChild("Description"));
    // There are three cases: no element keeps the record's start values, an empty one turns
    // caching off, and an id turns it on and is kept.
    if (auto snap = root.firstChild("SnapID")) {
        std::string id = snap->text();
        if (id.empty()) {
            p.isCached = false;
        } else {
            p.isCached = true;
            p.cacheImageID = std::move(id);
        }
    }
    // Must come after "SnapID", since it overrules it: a page with a thumbnail id and "false" here
    // ends with isCached off, though cacheImageID still holds the id.
    if (auto loadSnap = root.firstChild("IsLoadSnap")) {
        if (loadSnap->text() == "false") {
            p.isUseSlide = true;
            p.isCached = false;
        }
    }
    if (auto byHand = root.firstChild("EnablePageTurnByHand")) p.enableGesture = base::platformBool(byHand->text());
    // Any text other than "PAGE_TYPE_HOR", even an empty one, makes the page portrait. This is
    // settled before the sizes below, which depend on it.
    if (auto type = root.firstChild("Type")) p.isVerticalPageType = type->text() != "PAGE_TYPE_HOR";
    // Book units for now; the end of this method replaces both with scaled values.
    p.contentWidth = base::readInt(textOf(root.firstChild("Width")));
    p.contentHeight = base::readInt(textOf(root.firstChild("Height")));
    if (auto link = root.firstChild("LinkPageID")) p.linkPageID = link->text();
    // Navigation is on unless the text is exactly "false", so a missing element leaves it on.
    // "IsGroupPlay" below differs: there a missing element means off.
    p.enbableNavigation = textOf(root.firstChild("EnableNavigation")) != "false";
    if (auto group = root.firstChild("IsGroupPlay"))
        p.isGroupPlay = group->text() != "false";
    else
        p.isGroupPlay = false;
    if (auto nav = root.firstChild("NavePageIds"))
        for (auto id = nav->firstChild("NavePageId"); id; id = id->nextSibling("NavePageId"))
            p.navPages.push_back(id->text());
    // The number is stored as text: "pageCurl" becomes "8". Without the element the record keeps
    // its start value.
    if (auto type = root.firstChild("PageChangeEffectType"))
        p.animationType = std::to_string(effectTypeNumber(type->text()));
    if (auto dir = root.firstChild("PageChangeEffectDir"))
        p.animationDir = std::to_string(effectDirNumber(dir->text()));
    if (auto duration = root.firstChild("PageChangeEffectDuration")) {
        p.animationDuration = duration->text();
        // Durations such as "0" or "-20" become "500"; one of at least 1 keeps its authored text.
        if (base::readInt(p.animationDuration) < 1) p.animationDuration = "500";
    }
    if (auto st = root.firstChild("State")) {
        const std::string value = st->text();
        if (value == "PAGE_STATIC_STATE")
            p.state = KXPageEntity::PAGE_STATIC_STATE;
        else if (value == "PAGE_NORMAL_STATE")
            p.state = KXPageEntity::PAGE_NORMAL_STATE;
    }
    if (auto covered = root.firstChild("BeCoveredPageID")) p.beCoveredPageID = covered->text();
    if (auto covers = root.firstChild("CoverPageIds"))
        for (auto id = covers->firstChild("CoverPageId"); id; id = id->nextSibling("CoverPageId"))
            p.CoverPageIds.push_back(id->text());

    // Page size from the book size, content size from "Width"/"Height", both
    // scaled in 32-bit floats; the content sizes are cut toward zero.
    const DecoderState& s = state();
    float width, height, contentWidth, contentHeight;
    // A portrait page of a two-way book swaps the book's sides. With a 1024 by 768 book and both
    // second factors 0.75, the page is 768 * 0.75 = 576 wide and 1024 * 0.75 = 768 high. The
    // content size is not swapped, as it comes from the page itself.
    if (s.isVerHorMode && p.isVerticalPageType) {
        width = s.bookHeight * s.psx1;
        height = s.bookWidth * s.psy1;
        contentWidth = static_cast<float>(p.contentWidth) * s.psx1;
        contentHeight = static_cast<float>(p.contentHeight) * s.psy1;
    } else {
        width = s.bookWidth * s.psx;
        height = s.bookHeight * s.psy;
        contentWidth = static_cast<float>(p.contentWidth) * s.psx;
        contentHeight = static_cast<float>(p.contentHeight) * s.psy;
    }
    p.width = width;
    p.height = height;
    // A content width of 1001 with a factor of 0.5 gives 500.5 and is stored as 500. The
    // saturating conversion matters because a plain cast of a float outside the int range is
    // undefined.
    p.contentWidth = base::toIntSaturating(contentWidth);
    p.contentHeight = base::toIntSaturating(contentHeight);
    return page;
}

void KXPageDecoder::load(KXPageEntity* page, const std::string& path) {
    if (!page) return;
    if (!hasBodyWalk()) {
        // Loading without the page runtime would give an empty page that
        // looks like a real one; say so and leave the page unloaded.
        std::fprintf(stderr, "bookloom: page \"%s\" not loaded: no page-body walk is installed "
                             "(the start-up call was not made)\n", page->entityid.c_str());
        TRACE("page \"%s\" not loaded: no page-body walk is installed", page->entityid.c_str());
        // isLoaded is not set, so a later call can still read the body once a walk is installed.
        return;
    }
    // Parsed where it lies in the pack, without a copy; the parser checks
    // the bytes are UTF-8.
    const std::string_view text = ensureIndex(path).bytesByID(page->entityid);
    std::optional<xml::Document> doc;
    if (const ObjectRead& read = objectRead()) {
        // Remembers what the record already held, so that a broken text undoes only this call.
        // With 2 objects before and 5 read up to the break, the list goes back to 2.
        const std::size_t before = page->containers.size();
        doc = xml::Document::parse(text, xml::ElementStream{"Containers", "Container",
                                                            [&](const xml::Node& c) { read(*page, c); }});
        // A broken text reads as nothing: the objects read before the break go.
        auto& objects = page->containers;
        if (!doc && objects.size() > before) objects.erase(objects.begin() + std::ptrdiff_t(before), objects.end());
    } else {
        doc = xml::Document::parse(text);
    }
    // Runs after the whole text has parsed, so the objects handed over during the parse are
    // already in `containers` when the walk sees the record.
    if (const BodyWalk& walk = bodyWalk(); doc && walk) walk(*page, doc->root());
    // Set for a broken or empty text as well, so the flag says that loading was attempted, not
    // that objects were found.
    page->isLoaded = true;
}

// A new factor or book size counts from the next decode() on. Records already decoded keep the
// sizes they were given.
void KXPageDecoder::setSX(float value) { state().psx = value; }
void KXPageDecoder::setSY(float value) { state().psy = value; }
void KXPageDecoder::setSX1(float value) { state().psx1 = value; }
void KXPageDecoder::setSY1(float value) { state().psy1 = value; }
void KXPageDecoder::setBookWidth(float value) { state().bookWidth = value; }
void KXPageDecoder::setBookHeight(float value) { state().bookHeight = value; }
void KXPageDecoder::setHorVerMode(bool value) { state().isVerHorMode = value; }
void KXPageDecoder::setAndroidType(bool value) { state().isAndriod = value; }

float KXPageDecoder::getSX() { return state().psx; }
float KXPageDecoder::getSY() { return state().psy; }
float KXPageDecoder::getSX1() { return state().psx1; }
float KXPageDecoder::getSY1() { return state().psy1; }
float KXPageDecoder::getBookWidth() { return state().bookWidth; }
float KXPageDecoder::getBookHeight() { return state().bookHeight; }
bool KXPageDecoder::getHorVerMode() { return state().isVerHorMode; }
bool KXPageDecoder::getAndroidType() { return state().isAndriod; }

std::pair<float, float> KXPageDecoder::objectFactors(const KXPageEntity& page) {
    const DecoderState& s = state();
    // The same test decode() uses to pick its factors. The two must change together, or objects
    // would be scaled differently from the page they lie on.
    if (s.isVerHorMode && page.isVerticalPageType) return {s.psx1, s.psy1};
    return {s.psx, s.psy};
}

// The manager stays owned by the state: the pointer ends with close(), reset() or the next
// initXmlManager(), so callers should not keep it.
const KXXMLManager* KXPageDecoder::xmlManager() { return state().xmlManager.get(); }

void KXPageDecoder::reset() {
    DecoderState& s = state();
    s.psx = s.psy = s.psx1 = s.psy1 = 1.0f;
    s.bookWidth = s.bookHeight = 1.0f;
    s.xmlManager.reset();
    s.packProblem.clear();
    s.isVerHorMode = false;
    s.isAndriod = false;
}
