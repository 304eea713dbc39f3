#include "page/ComponentCreator.h"

#include "book/KXContainerEntity.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "page/Component.h"

#include <typeinfo>

namespace {

template <class T>
base::Strong<Component> makeComponent(const std::shared_ptr<KXContainerEntity>& entity) {
    auto component = base::make<T>();
    component->initWithEntity(entity);
    return component;
}

// A row whose classes are not built yet: it matches no record.
ComponentCreator::Row notBuilt(const char* recordClass, const char* componentClass) {
    return {recordClass, componentClass, nullptr, nullptr};
}

// A row of built classes: records of class R (or derived from it) get a C.
template <class R, class C>
ComponentCreator::Row built(const char* recordClass, const char* componentClass) {
    return {recordClass, componentClass,
            [](const KXContainerEntity& record) { return dynamic_cast<const R*>(&record) != nullptr; },
            &makeComponent<C>};
}

} // namespace

// Row 32 sets the camera record's `isPlayAudioOrVideoAtBegining` to YES
// before its component is made.
const std::vector<ComponentCreator::Row>& ComponentCreator::rows() {
    static const std::vector<Row> table = {
        built<ImageEntity, ImageComponent>("ImageEntity", "ImageComponent"),
        notBuilt("LanternSlideEntity", "LanternSlideComponent"),
        notBuilt("AutoScrollableEntity", "AutoScrollableComponent"),
        notBuilt("ButtonContainerEntity", "ButtonComponet"),
        notBuilt("HorConnectLineEntity", "HorConnectLineComponent"),
        notBuilt("VerSliderInteractiveEntity", "VerSliderInteractiveComponent"),
        notBuilt("ScrollCatalogEntity", "ScrollCatalogComponent"),
        notBuilt("VerSliderSelectEntity", "VerSliderSelectComponent"),
        notBuilt("CaseEntity", "PlayAudioCaseComponent"),
        notBuilt("SliceEntity", "SliderSliceComponent"),
        notBuilt("FontSizeSliderEntity", "FontSizeSliderComponent"),
        notBuilt("ConnectLineEntity", "ConnectLineComponent"),
        notBuilt("AudioEntity", "KXAudioComponent"),
        notBuilt("VideoEntity", "VideoComponent"),
        notBuilt("GifEntity", "GifComponent"),
        notBuilt("PhotosResizeEntity", "PhotosResizeComponent"),
        notBuilt("RollingTextEntity", "RollingTextComponent"),
        notBuilt("WebEntity", "WebComponent"),
        notBuilt("PDFEntity", "PDFComponent"),
        notBuilt("ImageSliderEntity", "ImageSliderComponent"),
        notBuilt("SphereViewEntity", "SphereViewComponent"),
        notBuilt("CarouselEntity", "CarouselComponent"),
        notBuilt("PaintEntity", "PaintComponent"),
        notBuilt("PuzzlePiecesEntity", "PuzzlePiecesComponent"),
        notBuilt("PanoramaEntity", "PanoramaComponent"),
        notBuilt("DrawerEntity", "DrawerComponent"),
        notBuilt("SlideCellEntity", "SlideCellComponent"),
        notBuilt("ScrollImageEntity", "ScrollImageComponent"),
        notBuilt("QuizEntity", "QuizComponent"),
        notBuilt("CounterEntity", "CounterComponent"),
        notBuilt("TimerEntity", "TimerComponent"),
        notBuilt("CameraEntity", "CameraComponent"),
        notBuilt("HTML5Entity", "Html5Component"),
    };
    return table;
}

base::Strong<Component> ComponentCreator::createComponent(const std::shared_ptr<KXContainerEntity>& entity) {
    if (!entity) return nullptr;
    for (const auto& row : rows())
        if (row.matches && row.matches(*entity)) return row.make ? row.make(entity) : nullptr;
    // The plain record stands for a record class that is not built yet; it
    // gets the plain component. Any other record has no component.
    if (typeid(*entity) == typeid(KXContainerEntity)) return makeComponent<Component>(entity);
    return nullptr;
}
