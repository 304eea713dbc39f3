/*
 * Chooses the component for a record by walking a fixed, ordered list of class names, each paired
 * by index with a matcher and maker that are filled in at run time. Registration finds its slot by
 * record class name; creation asks the matchers in order and calls the maker of the first that
 * accepts. One mutex guards the slots for registering, listing and creating.
 */
#include "page/ComponentCreator.h"

#include "book/KXContainerEntity.h"
#include "page/Component.h"

#include <mutex>
#include <typeinfo>

namespace {

struct Names {
    const char* recordClass;
    const char* componentClass;
};

// Row 32 sets the camera record's `isPlayAudioOrVideoAtBegining` to YES
// before its component is made (the camera family's maker does it).
constexpr Names kRows[] = {
    {"ImageEntity", "ImageComponent"},
    {"LanternSlideEntity", "LanternSlideComponent"},
    {"AutoScrollableEntity", "AutoScrollableComponent"},
    {"ButtonContainerEntity", "ButtonComponet"},
    {"HorConnectLineEntity", "HorConnectLineComponent"},
    {"VerSliderInteractiveEntity", "VerSliderInteractiveComponent"},
    {"ScrollCatalogEntity", "ScrollCatalogComponent"},
    {"VerSliderSelectEntity", "VerSliderSelectComponent"},
    {"CaseEntity", "PlayAudioCaseComponent"},
    {"SliceEntity", "SliderSliceComponent"},
    {"FontSizeSliderEntity", "FontSizeSliderComponent"},
    {"ConnectLineEntity", "ConnectLineComponent"},
    {"AudioEntity", "KXAudioComponent"},
    {"VideoEntity", "VideoComponent"},
    {"GifEntity", "GifComponent"},
    {"PhotosResizeEntity", "PhotosResizeComponent"},
    {"RollingTextEntity", "RollingTextComponent"},
    {"WebEntity", "WebComponent"},
    {"PDFEntity", "PDFComponent"},
    {"ImageSliderEntity", "ImageSliderComponent"},
    {"SphereViewEntity", "SphereViewComponent"},
    {"CarouselEntity", "CarouselComponent"},
    {"PaintEntity", "PaintComponent"},
    {"PuzzlePiecesEntity", "PuzzlePiecesComponent"},
    {"PanoramaEntity", "PanoramaComponent"},
    {"DrawerEntity", "DrawerComponent"},
    {"SlideCellEntity", "SlideCellComponent"},
    {"ScrollImageEntity", "ScrollImageComponent"},
    {"QuizEntity", "QuizComponent"},
    {"CounterEntity", "CounterComponent"},
    {"TimerEntity", "TimerComponent"},
    {"CameraEntity", "CameraComponent"},
    {"HTML5Entity", "Html5Component"},
};

// Both functions are empty until the row is registered, and registration replaces them together.
struct Registered {
    ComponentCreator::Matcher matches;
    ComponentCreator::Maker make;
};
// One entry per row of kRows, in the same order.
struct ComponentRegistry {
    std::mutex lock;
    // Sized from kRows up front, so index i is valid in both tables and registering never moves a
    // row.
    std::vector<Registered> rows = std::vector<Registered>(std::size(kRows));
};
ComponentRegistry& componentRegistry() {
    // Built on first use, so a registration made during static initialisation finds it ready
    // whatever the order of the source files.
    static ComponentRegistry r;
    return r;
}

} // namespace

bool ComponentCreator::registerComponent(const std::string& recordClass, Matcher matches, Maker make) {
    auto& r = componentRegistry();
    std::lock_guard guard(r.lock);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (recordClass != kRows[i].recordClass) continue;
        r.rows[i] = Registered{std::move(matches), std::move(make)};
        return true;
    }
    return false;
}

std::vector<ComponentCreator::Row> ComponentCreator::rows() {
    auto& r = componentRegistry();
    std::lock_guard guard(r.lock);
    std::vector<Row> out;
    // The functions are copied under the lock, so the caller's list does not follow later
    // registrations.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        out.push_back({kRows[i].recordClass, kRows[i].componentClass, r.rows[i].matches, r.rows[i].make});
    return out;
}

base::Strong<Component> ComponentCreator::createComponent(const std::shared_ptr<KXContainerEntity>& entity) {
    if (!entity) return nullptr;
    // The maker is copied out and called after the lock is released: it may then create nested
    // components or register rows without deadlocking on this non-recursive mutex. Matchers do run
    // under the lock, so they must not call back into this class.
    Maker maker;
    bool matched = false;
    {
        auto& r = componentRegistry();
        std::lock_guard guard(r.lock);
        for (const auto& row : r.rows) {
            // Calling an empty matcher would throw, so unregistered rows are passed over. If two
            // matchers accept the same record, the earlier row wins.
            if (!row.matches || !row.matches(*entity)) continue;
            maker = row.make;
            matched = true;
            break;
        }
    }
    // A matched row without a maker ends here with null; it does not fall through to the plain
    // component.
    if (matched) return maker ? maker(entity) : nullptr;
    // The plain record stands for a record class whose family is not
    // registered; it gets the plain component. Any other record has none.
    const KXContainerEntity& record = *entity;
    // This compares the exact class, not a base: an ImageEntity whose row is not registered fails
    // the test and gets null, though it is a KXContainerEntity too.
    if (typeid(record) == typeid(KXContainerEntity)) return make<Component>(entity);
    return nullptr;
}
