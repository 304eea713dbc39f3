/*
 * Chooses and makes the record for an object type. The type is looked up in one table and, for
 * "Component", the module id in a second; each ends in an empty-key row that catches whatever did
 * not match. A row only names its record class: the function that makes it comes from a registry
 * filled through registerType and registerModule. Registration therefore has to come before the
 * first createEntity call that needs it, or a plain record is returned instead.
 */
#include "page/KXContainerCreator.h"

#include "book/KXContainerEntity.h"

#include <map>
#include <mutex>
#include <string_view>

namespace {

// One table row. Both views refer to string literals, which live as long as the program, and rows
// are handed around by address, never copied.
struct Key {
    std::string_view key;
    std::string_view recordClass;
};

// The type table: "iAd" makes no record, "Component" goes on to the module
// table, the empty key ends the table ("IMAGE", "PAINT", "SWF" and any other
// type).
constexpr Key kTypeRows[] = {
    {"PlayCase", "CaseEntity"},
    {"UIButtonComponent", "ButtonContainerEntity"},
    {"AUDIO", "AudioEntity"},
    {"VIDEO", "VideoEntity"},
    {"GIF", "GifEntity"},
    {"Web", "WebEntity"},
    {"Pdf", "PDFEntity"},
    {"RollingText", "RollingTextEntity"},
    {"iAd", ""},
    {"Counter", "CounterEntity"},
    {"Timer", "TimerEntity"},
    {"HTML5", "HTML5Entity"},
    {"TextFontChangeSlider", "FontSizeSliderEntity"},
    {"LanternSlide", "LanternSlideEntity"},
    {"Component", ""},
    {"", "ImageEntity"},
};

// The module table. Rows whose record gets flags set them in their maker:
//   9 isVertical := YES; 10 fromUrl := YES; 12 isLoop := NO; 13 isLoop := NO,
//   then isVertical := YES; 14 type := the module id text; 15 isVertical :=
//   NO; 16 isVertical := YES; 23 isVirtical := NO; 24 isVirtical := YES.
constexpr Key kModuleRows[] = {
    {"moduleuicomponent.photo.multipleleaf::KXMaskSliderImageUIComponent", "PhotosResizeEntity"},
    {"moduleuicomponent.mousescroll::KXMouseVerInteractScrollUIComponent", "VerSliderInteractiveEntity"},
    {"moduleuicomponent.connectline::KXConnectHorLineUIComponent", "HorConnectLineEntity"},
    {"moduleuicomponent.mousescroll::KXMouseCatalogVScrollUIComponent", "ScrollCatalogEntity"},
    {"moduleuicomponent.photo.multipleleaf::KXVerSlideImageSelectUIComponent", "VerSliderSelectEntity"},
    {"moduleuicomponent.connectline::KXConnectLineUIComponent", "ConnectLineEntity"},
    {"moduleuicomponent.sliderhand::KXSliderSliceComponent", "SliceEntity"},
    {"moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent", "ImageSliderEntity"},
    {"moduleuicomponent.photo.multipleleaf::KXVerSliderImageUIComponent", "ImageSliderEntity"},
    {"moduleuicomponent.photo.multipleleaf::KXHorSliderImageFromInternetUIComponent", "ImageSliderEntity"},
    {"moduleuicomponent.module.taobao::KX360RotatingImageUIComponent", "SphereViewEntity"},
    {"moduleuicomponent.module.realEstate::KXHorImageSequenceFrameUIComponent", "SphereViewEntity"},
    {"moduleuicomponent.module.realEstate::KXVerImageSequenceFrameUIComponent", "SphereViewEntity"},
    {"moduleuicomponent.module.magazine::KXCarouselImageUIComponent", "CarouselEntity"},
    {"moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent", "AutoScrollableEntity"},
    {"moduleuicomponent.module.magazine::KXVerSlideshowImageUIComponent", "AutoScrollableEntity"},
    {"moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent", "PaintEntity"},
    {"moduleuicomponent.multiMedia.game.puzzleGame::KXPuzzleGameUIComponent", "PuzzlePiecesEntity"},
    {"moduleuicomponent.photo.signleaf.panoroma::KXPanoromaUIComponent", "PanoramaEntity"},
    {"moduleuicomponent.bookshelf::KXBookShelfUIComponent", "GridViewEntity"},
    {"moduleuicomponent.drawer::KXVerBottomUIComponent", "DrawerEntity"},
    {"moduleuicomponent.drawer::KXHorRightUIComponent", "DrawerEntity"},
    {"moduleuicomponent.mousescroll::KXMouseHorScrollUIComponent", "SlideCellEntity"},
    {"moduleuicomponent.mousescroll::KXMouseVerScrollUIComponent", "SlideCellEntity"},
    {"moduleuicomponent.camera::KXCameraUIComponent", "CameraEntity"},
    {"moduleuicomponent.mousescroll::KXMouseVerScrollNoSelectedComponent", "ScrollImageEntity"},
    {"moduleuicomponent.exam::KXExamUIComponent", "QuizEntity"},
    {"", "ImageEntity"},
};

// Registered makers by table and key. Registration happens at start-up on
// the main thread; the lock only keeps a stray late registration safe.
struct RecordRegistry {
    std::mutex lock;
    // The transparent comparison lets a row's string_view key be looked up without building a
    // string.
    std::map<std::string, KXContainerCreator::Maker, std::less<>> types;
    std::map<std::string, KXContainerCreator::Maker, std::less<>> modules;
};
RecordRegistry& recordRegistry() {
    // Made on the first call, so a registration run during static initialisation finds it ready
    // whatever the order of the source files.
    static RecordRegistry r;
    return r;
}

template <std::size_t N>
const Key* find(const Key (&rows)[N], std::string_view key) {
    // Stops at the first match or at the empty key, so a row added below the end row would never
    // be found. The match is exact: "video" is not "VIDEO" and falls to the end row.
    for (const auto& row : rows)
        if (row.key.empty() || row.key == key) return &row;   // "" ends the table
    return nullptr;
}

// Tells the table by the row's address, because the key cannot: both tables have an empty one. The
// pointer must lead into the tables themselves, not to a copy of a row.
bool isModuleTable(const Key* row) { return row >= std::begin(kModuleRows) && row < std::end(kModuleRows); }

const Key* rowFor(std::string_view type, const std::optional<std::string>& moduleid) {
    const Key* row = find(kTypeRows, type);
    // The module id counts for this type alone; "VIDEO" gives the same row with or without one. A
    // missing id is looked up as empty text and so lands on the module table's end row.
    if (row && row->key == "Component")
        row = find(kModuleRows, moduleid ? std::string_view(*moduleid) : std::string_view());
    return row;
}

// The maker registered for the row; none while its family is not registered.
KXContainerCreator::Maker makerOf(const Key* row) {
    if (!row) return nullptr;
    auto& r = recordRegistry();
    // Held for the lookup only. The maker is returned by value and called after the lock is gone,
    // so a maker that itself uses the registry does not block on it.
    std::lock_guard guard(r.lock);
    const auto& table = isModuleTable(row) ? r.modules : r.types;
    // Looks up the row's key, not the text that was asked for: "PAINT" has no row of its own, so
    // its maker is the one registered under the empty key.
    auto it = table.find(row->key);
    return it == table.end() ? nullptr : it->second;
}

// rowFor has already replaced the "Component" row by a module row, so its empty class does not
// count as "no record" here.
bool makesNoRecord(const Key* row) { return !row || row->recordClass.empty(); }

template <std::size_t N>
bool hasRow(const Key (&rows)[N], std::string_view key) {
    // Unlike find, this has no catch-all: an unknown key is refused, and so are "iAd" and
    // "Component", whose rows name no class. The empty key itself passes, as its row names one.
    for (const auto& row : rows)
        if (row.key == key && !row.recordClass.empty()) return true;
    return false;
}

template <std::size_t N>
std::vector<KXContainerCreator::Row> listRows(const Key (&rows)[N]) {
    std::vector<KXContainerCreator::Row> out;
    // The loop variable must stay a reference: makerOf tells the table by the row's address, and a
    // copy would be taken for a type row.
    for (const auto& row : rows) out.push_back({std::string(row.key), std::string(row.recordClass), makerOf(&row)});
    return out;
}

} // namespace

std::shared_ptr<KXContainerEntity> KXContainerCreator::createEntity(
    std::string_view type, const std::optional<std::string>& moduleid) {
    const Key* row = rowFor(type, moduleid);
    // Null is a regular answer for a type that calls for no record, so callers have to expect it.
    // It is tested before the registry, which keeps such a type from getting the plain record
    // below.
    if (makesNoRecord(row)) return nullptr;
    if (auto make = makerOf(row)) return make();
    // The row's record class is not built: the plain record stands in.
    return std::make_shared<KXContainerEntity>();
}

bool KXContainerCreator::isBuilt(std::string_view type, const std::optional<std::string>& moduleid) {
    const Key* row = rowFor(type, moduleid);
    // YES also for a type that makes no record, since it needs no maker. NO means createEntity
    // would return the plain record.
    return makesNoRecord(row) || makerOf(row) != nullptr;
}

std::string KXContainerCreator::entityClassName(std::string_view type,
                                                const std::optional<std::string>& moduleid) {
    // The name comes from the table alone, so it is given even while no maker is registered; "iAd"
    // gives an empty string.
    const Key* row = rowFor(type, moduleid);
    return row ? std::string(row->recordClass) : std::string();
}

bool KXContainerCreator::registerType(const std::string& type, Maker make) {
    // A refused key leaves the registry untouched, and the result is the caller's only sign of it.
    if (!hasRow(kTypeRows, type)) return false;
    auto& r = recordRegistry();
    std::lock_guard guard(r.lock);
    // A second registration of the same key replaces the first.
    r.types[type] = std::move(make);
    return true;
}

bool KXContainerCreator::registerModule(const std::string& moduleid, Maker make) {
    // The empty key is registered separately here and in registerType: this one serves missing and
    // unknown module ids, the other unknown types.
    if (!hasRow(kModuleRows, moduleid)) return false;
    auto& r = recordRegistry();
    std::lock_guard guard(r.lock);
    r.modules[moduleid] = std::move(make);
    return true;
}

// Lists the rows in table order, with the end row and those that make no record included; a row
// without a registered maker carries a null one.
std::vector<KXContainerCreator::Row> KXContainerCreator::typeRows() { return listRows(kTypeRows); }
std::vector<KXContainerCreator::Row> KXContainerCreator::moduleRows() { return listRows(kModuleRows); }
