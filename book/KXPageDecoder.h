#pragma once
// Reads page headers and page bodies out of the open book's page pack, and
// keeps the process-wide state both readers use: the page-pack index, the
// four scale factors from book units to screen points, the book size and the
// portrait-and-landscape flag. One book is open at a time; main thread only.
//
// Scale factors: (psx, psy) serve landscape pages and every page of a
// single-orientation book; (psx1, psy1) serve the portrait pages of a
// portrait-and-landscape book. A page's background always uses the first
// pair.
//
// The index is built lazily, from the folder of the first decode()/load()
// after start or after close(); later calls use it whatever folder they pass.
//
// Page-body walk (entry point for the container decoder)
// ------------------------------------------------------
// load() builds the index if needed, cuts out the page text of the record's
// `entityid` and parses it. When the text has a root element it hands the
// record and that root element to the installed body walk, which appends the
// page objects to `containers` (each "Container" of "Containers", read with
// objectFactors(page)), sets `background` (the "Container" of "Background",
// read with (getSX(), getSY())), and fills `groups` ("PlaySequence") and
// `groupDelay` ("PlaySequenceDelay"). load() then sets `isLoaded`, also when
// the text had no root element. With no walk installed, load() traces it and
// leaves the page unloaded. The start-up installs the page runtime's walk
// once with setBodyWalk(); the test reset leaves the installed walk in place.
//
// A walk may come with an object read: then each "Container" of the root's
// first "Containers" is handed to it as soon as it is parsed (it appends the
// object to `containers`), and is gone from the tree the body walk then gets.
// A page of thousands of objects is read while each one is fresh, and its
// tree never has to be held whole. When the text proves broken after some
// objects were read, load() takes them out again: the page ends as a broken
// text leaves it, with nothing read.
#include "book/KXPageEntity.h"
#include "book/KXXMLManager.h"

#include "platform/xml/Node.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KXPageDecoder {
public:
    KXPageDecoder() = delete;

    using BodyWalk = std::function<void(KXPageEntity& page, const xml::Node& root)>;
    using ObjectRead = std::function<void(KXPageEntity& page, const xml::Node& container)>;
    static void setBodyWalk(BodyWalk walk, ObjectRead objectRead = nullptr);
    static bool hasBodyWalk();

    // A new page record with its header read. A page the index lacks, or an
    // empty or broken page text, gives a record with only start values.
    static std::shared_ptr<KXPageEntity> decode(const std::string& pageId, const std::string& path);
    // decode(pageId, path)->navPages, without parsing a page whose text
    // names no "NavePageIds" element (most pages have no sub-pages).
    static std::vector<std::string> subPages(const std::string& pageId, const std::string& path);
    // Page headers decode() and subPages() have read in this process (it
    // only grows).
    static std::uint64_t headerReadCount();
    // Reads the page body into the record (see above). Reading twice appends
    // everything twice; callers read a body once per record. A null record
    // does nothing.
    static void load(KXPageEntity* page, const std::string& path);
    // Builds the index from book.dat in the folder. A missing or unreadable
    // file, one shorter than 4 bytes, or an index length reaching past the
    // end gives an empty index.
    static void initXmlManager(const std::string& path);
    // Drops the index.
    static void close();
    // Why the pack the index was last built from cannot be read, or "" when
    // it can (and when no index was built): missing, unreadable (with the
    // system's reason: no permission, ...), not a regular file, cut short
    // (too short to hold its index length, an index or a page that runs past
    // its end) or with a broken index (not XML, a page whose bytes end before
    // they start). One line that names the file by its name alone, as
    // "book.dat cannot be read: Permission denied". The index itself is as
    // the rules above leave it; the book controller says the problem and
    // does not show the book's pages.
    static std::string packProblem();

    static void setSX(float value);
    static void setSY(float value);
    static void setSX1(float value);
    static void setSY1(float value);
    static void setBookWidth(float value);
    static void setBookHeight(float value);
    static void setHorVerMode(bool value);
    static void setAndroidType(bool value);

    static float getSX();
    static float getSY();
    static float getSX1();
    static float getSY1();
    static float getBookWidth();
    static float getBookHeight();
    static bool getHorVerMode();
    static bool getAndroidType();
    // The factors a page's objects are read with: (psx1, psy1) for a portrait
    // page of a portrait-and-landscape book, else (psx, psy).
    static std::pair<float, float> objectFactors(const KXPageEntity& page);
    // The index of the open book, or none.
    static const KXXMLManager* xmlManager();

    // Start values: factors and book size 1.0, both flags NO, no index.
    static void reset();

    // Numbers of the turn-effect texts ("PageChangeEffectType", 0 to 10)
    // and directions ("PageChangeEffectDir", 0 to 4).
    static int effectTypeNumber(const std::string& text);
    static int effectDirNumber(const std::string& text);
};
