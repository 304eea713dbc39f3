/*
 * Turns decoded book and page records into JSON whose keys keep the order they are written in.
 * dumpPublication drives the work: it decodes the book record, opens the page pack through
 * KXPageDecoder, then walks the pack's index and adds a page header per distinct id. The page
 * decoder is reached only through static calls, so its mode and open pack are shared state. The
 * sequence close, set mode, open, decode, close therefore matters, and two dumps must not overlap.
 */
#include "BookDump.h"

#include "book/KXBookDecoder.h"
#include "book/KXPageDecoder.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <set>

namespace bookdump {

namespace {

using Json = nlohmann::ordered_json;

// A 32-bit float as the shortest decimal that reads back to it (0.1 rather
// than 0.10000000149011612); not-finite values become null.
Json number(float value) {
    // JSON has no form for infinity or NaN, so nullptr, which becomes JSON null, keeps the key
    // present.
    if (!std::isfinite(value)) return nullptr;
    char buf[64];
    // The argument must stay a float: to_chars then picks the fewest digits that identify that
    // float, whereas a double would bring back the long tail. It writes no terminating zero, so
    // the returned end pointer bounds the text for from_chars.
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    double shortest = 0;
    // Reading the digits back as a double gives the JSON library a value it prints equally short:
    // 0.1f becomes "0.1", then the double 0.1.
    std::from_chars(buf, end, shortest);
    return shortest;
}

// A button the book lacks is written as null, so its key still appears in the book record.
Json button(const std::shared_ptr<KXButtonEntity>& b) {
    if (!b) return nullptr;
    return Json{{"btnImg", b->btnImg},
                {"btnHighlightImg", b->btnHighlightImg},
                {"x", number(b->x)},
                {"y", number(b->y)},
                {"width", number(b->width)},
                {"height", number(b->height)},
                {"isVisible", b->isVisible},
                {"isUserDef", b->isUserDef}};
}

} // namespace

// The keys repeat the record's field names letter for letter, "filpType" included; respelling one
// changes the output format for whoever reads it.
Json bookJson(const KXBookEntity& book) {
    Json snapshots = Json::array();
    for (const auto& s : book.snapshots)
        snapshots.push_back({{"fileid", s.fileid}, {"pageid", s.pageid}, {"pageTitle", s.pageTitle}});
    Json sections = Json::array();
    for (const auto& s : book.sections) sections.push_back({{"sectionid", s.sectionid}, {"pages", s.pages}});
    return Json{{"entityid", book.entityid},
                {"name", book.name},
                {"rootPath", book.rootPath},
                {"launchPage", book.launchPage},
                {"backgroundMusic", book.backgroundMusic},
                {"filpType", book.filpType},
                {"homepageid", book.homepageid},
                {"bookType", book.bookType},
                {"homeBtn", button(book.homeBtn)},
                {"snapBtn", button(book.snapBtn)},
                {"rightBtn", button(book.rightBtn)},
                {"leftBtn", button(book.leftBtn)},
                {"pages", book.pages},
                {"snapshots", snapshots},
                {"sections", sections},
                {"isVerticalMode", book.isVerticalMode},
                {"isVerHorMode", book.isVerHorMode},
                {"isLoadSnap", book.isLoadSnap},
                {"isLoadNavi", book.isLoadNavi},
                {"bgMusicBtn", button(book.bgMusicBtn)},
                {"searchBtn", button(book.searchBtn)},
                {"vhomeBtn", button(book.vhomeBtn)},
                {"vsnapBtn", button(book.vsnapBtn)},
                {"vrightBtn", button(book.vrightBtn)},
                {"vleftBtn", button(book.vleftBtn)},
                {"startDelay", number(book.startDelay)},
                {"navType", book.navType},
                {"width", book.width},
                {"height", book.height},
                {"exitBtn", button(book.exitBtn)},
                {"deviceType", book.deviceType}};
}

Json pageHeaderJson(const KXPageEntity& page) {
    return Json{{"entityid", page.entityid},
                {"title", page.title},
                {"description", page.description},
                {"linkPageID", page.linkPageID},
                {"cacheImageID", page.cacheImageID},
                {"width", number(page.width)},
                {"height", number(page.height)},
                {"navPages", page.navPages},
                {"enbableNavigation", page.enbableNavigation},
                {"isVerticalPageType", page.isVerticalPageType},
                {"isGroupPlay", page.isGroupPlay},
                {"isCached", page.isCached},
                {"enableGesture", page.enableGesture},
                {"isUseSlide", page.isUseSlide},
                {"animationDir", page.animationDir},
                {"animationDuration", page.animationDuration},
                {"animationType", page.animationType},
                {"state", page.state},
                {"beCoveredPageID", page.beCoveredPageID},
                {"CoverPageIds", page.CoverPageIds},
                {"contentWidth", page.contentWidth},
                {"contentHeight", page.contentHeight}};
}

std::optional<Json> dumpPublication(const std::string& folder, std::string* packProblem) {
    // The book comes first because its isVerHorMode flag is needed to set up the page decoder. On
    // failure the function returns before making a page decoder call, and packProblem is left as
    // the caller passed it.
    auto book = KXBookDecoder::decode(folder);
    if (!book) return std::nullopt;
    // Closing first means this dump does not start on a pack that an earlier user of the decoder
    // left open.
    KXPageDecoder::close();
    KXPageDecoder::setHorVerMode(book->isVerHorMode);
    KXPageDecoder::initXmlManager(folder);
    // Fetched right after opening and before the final close, while the decoder's state still
    // belongs to this folder. A problem here does not stop the dump; what could be read still
    // follows.
    if (packProblem) *packProblem = KXPageDecoder::packProblem();

    Json index = Json::array();
    Json pages = Json::array();
    std::set<std::string> seen;
    // Without a manager the loop is skipped, and index and pages come out as empty arrays rather
    // than missing keys.
    if (const KXXMLManager* manager = KXPageDecoder::xmlManager()) {
        for (const auto& item : manager->items) {
            // The index shows repeated entries as they stand: ids a, b, a give three index rows
            // but two page headers.
            index.push_back({{"itemid", item.itemid}, {"start", item.start}, {"end", item.end}});
            // A duplicate id reads as its first entry, so it is shown once.
            if (seen.insert(item.itemid).second)
                pages.push_back(pageHeaderJson(*KXPageDecoder::decode(item.itemid, folder)));
        }
    }
    // Pages have been turned into JSON values by now, so nothing below needs the open pack.
    KXPageDecoder::close();
    return Json{{"book", bookJson(*book)}, {"index", index}, {"pages", pages}};
}

} // namespace bookdump
