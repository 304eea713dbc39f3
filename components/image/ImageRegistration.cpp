/*
 * Fills two sets of tables that turn a publication object into a running component. The first set
 * maps a type name or a module id to a maker of an empty record; the second pairs a test on the
 * record's class with the maker of its component. The record's C++ class is thus the only link
 * between the two sets: several ids may share one class, and differ then only by the flags their
 * makers set. A new kind of object needs an entry in both, unless it is meant to have a record and
 * no component.
 */
#include "components/image/ImageRegistration.h"

#include "components/image/AutoScrollableComponent.h"
#include "components/image/AutoScrollableEntity.h"
#include "components/image/ButtonComponet.h"
#include "components/image/ButtonContainerEntity.h"
#include "components/image/CarouselComponent.h"
#include "components/image/CarouselEntity.h"
#include "components/image/DrawerComponent.h"
#include "components/image/DrawerEntity.h"
#include "components/image/FontSizeSliderComponent.h"
#include "components/image/FontSizeSliderEntity.h"
#include "components/image/GridViewEntity.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "components/image/ImageSliderComponent.h"
#include "components/image/ImageSliderEntity.h"
#include "components/image/PanoramaComponent.h"
#include "components/image/PanoramaEntity.h"
#include "components/image/PhotosResizeComponent.h"
#include "components/image/PhotosResizeEntity.h"
#include "components/image/LanternSlideComponent.h"
#include "components/image/LanternSlideEntity.h"
#include "components/image/RollingTextComponent.h"
#include "components/image/RollingTextEntity.h"
#include "components/image/ScrollImageComponent.h"
#include "components/image/ScrollImageEntity.h"
#include "components/image/ScrollCatalogComponent.h"
#include "components/image/ScrollCatalogEntity.h"
#include "components/image/SlideCellComponent.h"
#include "components/image/SlideCellEntity.h"
#include "components/image/SliceEntity.h"
#include "components/image/SliderSliceComponent.h"
#include "components/image/SphereViewComponent.h"
#include "components/image/SphereViewEntity.h"
#include "components/image/VerSliderSelectComponent.h"
#include "components/image/VerSliderSelectEntity.h"
#include "components/image/VerSliderInteractiveComponent.h"
#include "components/image/VerSliderInteractiveEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

// Works purely by registering: it builds no record or component itself, as each maker runs only
// when called. The makers capture nothing, so they stay valid after this function returns.
void ImageRegistration::install() {
    // One maker serves both fallback rows, so an object that falls through by type and one that
    // falls through by module id get the same kind of record.
    auto record = [] { return std::make_shared<ImageEntity>(); };
    // The last row of each table: any other type, any other module id.
    KXContainerCreator::registerType("", record);
    KXContainerCreator::registerModule("", record);
    // The test casts a pointer, which yields null for another class, where a reference cast would
    // throw. It also accepts classes derived from the tested one, so a record class that inherits
    // from another registered record would pass both tests.
    ComponentCreator::registerComponent(
        "ImageEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ImageEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ImageComponent>);

    // The two-image button.
    KXContainerCreator::registerType("UIButtonComponent", [] { return std::make_shared<ButtonContainerEntity>(); });
    // The button is entered by type name, not by module id. Its test looks for
    // ButtonContainerEntity, so the spelling of the type name matters to the record table alone.
    ComponentCreator::registerComponent(
        "ButtonContainerEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ButtonContainerEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ButtonComponet>);

    // The turning picture sequences: the rotating image keeps the record's
    // own flags; both image sequences do not loop, the vertical one drags up
    // and down.
    KXContainerCreator::registerModule("moduleuicomponent.module.taobao::KX360RotatingImageUIComponent",
                                       [] { return std::make_shared<SphereViewEntity>(); });
    KXContainerCreator::registerModule("moduleuicomponent.module.realEstate::KXHorImageSequenceFrameUIComponent", [] {
        // A new record is made on each call and its flags are set before the caller receives it. A
        // record shared between calls would carry one object's decoded values into the next.
        auto e = std::make_shared<SphereViewEntity>();
        e->setIsLoop(false);
        return e;
    });
    KXContainerCreator::registerModule("moduleuicomponent.module.realEstate::KXVerImageSequenceFrameUIComponent", [] {
        auto e = std::make_shared<SphereViewEntity>();
        // The vertical sequence needs both setters: the loop flag is not implied by the direction.
        // Leaving this one out would give it the rotating image's looping default.
        e->setIsLoop(false);
        e->setIsVertical(true);
        return e;
    });
    // One row covers all three ids above, because each makes a SphereViewEntity. For example, the
    // vertical sequence's id yields a record with looping off and vertical on, this test accepts
    // it, and SphereViewComponent is made; the component can tell the three apart only through the
    // record.
    ComponentCreator::registerComponent(
        "SphereViewEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const SphereViewEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<SphereViewComponent>);

    // The bookshelf: a record without a component.
    KXContainerCreator::registerModule("moduleuicomponent.bookshelf::KXBookShelfUIComponent",
                                       [] { return std::make_shared<GridViewEntity>(); });

    // The paged image slider: sideways, upright, and from the internet.
    KXContainerCreator::registerModule("moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent",
                                       [] { return std::make_shared<ImageSliderEntity>(); });
    KXContainerCreator::registerModule("moduleuicomponent.photo.multipleleaf::KXVerSliderImageUIComponent", [] {
        auto e = std::make_shared<ImageSliderEntity>();
        // The sideways maker above sets nothing, so the direction flag's default has to mean
        // sideways; changing that default would turn both the plain and the internet slider.
        e->setIsVertical(true);
        return e;
    });
    KXContainerCreator::registerModule(
        "moduleuicomponent.photo.multipleleaf::KXHorSliderImageFromInternetUIComponent", [] {
            auto e = std::make_shared<ImageSliderEntity>();
            // Only the source flag is set here, which leaves the direction as in the plain
            // sideways slider.
            e->setFromUrl(true);
            return e;
        });
    // Shared by the three slider ids; direction and source travel in the record, not in the choice
    // of component.
    ComponentCreator::registerComponent(
        "ImageSliderEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ImageSliderEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ImageSliderComponent>);

    // The scrolling image column.
    KXContainerCreator::registerModule("moduleuicomponent.mousescroll::KXMouseVerScrollNoSelectedComponent",
                                       [] { return std::make_shared<ScrollImageEntity>(); });
    ComponentCreator::registerComponent(
        "ScrollImageEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ScrollImageEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ScrollImageComponent>);

    // The drawer menu: one record for the bottom and the right drawer.
    for (const char* module : {"moduleuicomponent.drawer::KXVerBottomUIComponent",
                               "moduleuicomponent.drawer::KXHorRightUIComponent"})
        KXContainerCreator::registerModule(module, [] { return std::make_shared<DrawerEntity>(); });
    // Both drawer ids end here. Their maker does not use the loop's id, so the two records start
    // out identical and any difference between the drawers must come from what is decoded later.
    ComponentCreator::registerComponent(
        "DrawerEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const DrawerEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<DrawerComponent>);

    // The rolling text (both rolling-text class paths) and the font-size
    // slider.
    KXContainerCreator::registerType("RollingText", [] { return std::make_shared<RollingTextEntity>(); });
    ComponentCreator::registerComponent(
        "RollingTextEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const RollingTextEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<RollingTextComponent>);
    // Entered by type name like the rolling text, but with a record class of its own, so the two
    // text objects never share a component row.
    KXContainerCreator::registerType("TextFontChangeSlider", [] { return std::make_shared<FontSizeSliderEntity>(); });
    ComponentCreator::registerComponent(
        "FontSizeSliderEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const FontSizeSliderEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<FontSizeSliderComponent>);

    // The lantern slideshow.
    KXContainerCreator::registerType("LanternSlide", [] { return std::make_shared<LanternSlideEntity>(); });
    ComponentCreator::registerComponent(
        "LanternSlideEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const LanternSlideEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<LanternSlideComponent>);

    // The photo gallery.
    KXContainerCreator::registerModule("moduleuicomponent.photo.multipleleaf::KXMaskSliderImageUIComponent",
                                       [] { return std::make_shared<PhotosResizeEntity>(); });
    // The gallery's id has the same prefix as the paged slider's ids, yet it leads to another
    // record class and so to another component.
    ComponentCreator::registerComponent(
        "PhotosResizeEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PhotosResizeEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PhotosResizeComponent>);

    // The split-image columns.
    KXContainerCreator::registerModule("moduleuicomponent.sliderhand::KXSliderSliceComponent",
                                       [] { return std::make_shared<SliceEntity>(); });
    // The record and component names do not match here: SliceEntity belongs to
    // SliderSliceComponent. The pairing rests on this row, not on a naming rule.
    ComponentCreator::registerComponent(
        "SliceEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const SliceEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<SliderSliceComponent>);

    // The grid strips: a row of cells, or (upright) a column.
    KXContainerCreator::registerModule("moduleuicomponent.mousescroll::KXMouseHorScrollUIComponent",
                                       [] { return std::make_shared<SlideCellEntity>(); });
    KXContainerCreator::registerModule("moduleuicomponent.mousescroll::KXMouseVerScrollUIComponent", [] {
        auto e = std::make_shared<SlideCellEntity>();
        // The setter's spelling is that of SlideCellEntity and differs from the setIsVertical of
        // the other records. The row maker above leaves the flag at its default.
        e->setIsVirtical(true);
        return e;
    });
    // Accepts the records of both strips, so row and column run the same component and part only
    // on the flag.
    ComponentCreator::registerComponent(
        "SlideCellEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const SlideCellEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<SlideCellComponent>);

    // The auto-scrolling strip: sideways and upright.
    KXContainerCreator::registerModule("moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent",
                                       [] { return std::make_shared<AutoScrollableEntity>(); });
    KXContainerCreator::registerModule("moduleuicomponent.module.magazine::KXVerSlideshowImageUIComponent", [] {
        auto e = std::make_shared<AutoScrollableEntity>();
        // The only difference from the sideways strip; everything else about the two records
        // starts equal.
        e->setIsVertical(true);
        return e;
    });
    // Although the ids speak of a slideshow, they lead to the auto-scrolling strip; the lantern
    // slideshow is a separate type with its own record.
    ComponentCreator::registerComponent(
        "AutoScrollableEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const AutoScrollableEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<AutoScrollableComponent>);

    // The panorama.
    KXContainerCreator::registerModule("moduleuicomponent.photo.signleaf.panoroma::KXPanoromaUIComponent",
                                       [] { return std::make_shared<PanoramaEntity>(); });
    // The id above is a lookup key, so its spelling, "panoroma" included, has to stay as it is: a
    // corrected key would be a different key.
    ComponentCreator::registerComponent(
        "PanoramaEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const PanoramaEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<PanoramaComponent>);

    // The scroll-triggered column.
    KXContainerCreator::registerModule("moduleuicomponent.mousescroll::KXMouseVerInteractScrollUIComponent",
                                       [] { return std::make_shared<VerSliderInteractiveEntity>(); });
    // Four ids under the "mousescroll" prefix differ by little but make different records: this
    // one, the plain vertical strip, the one ending in "NoSelectedComponent" and the catalogue's.
    // Check the whole id before moving a row.
    ComponentCreator::registerComponent(
        "VerSliderInteractiveEntity",
        [](const KXContainerEntity& entity) {
            return dynamic_cast<const VerSliderInteractiveEntity*>(&entity) != nullptr;
        },
        &ComponentCreator::make<VerSliderInteractiveComponent>);

    // The catalogue columns.
    KXContainerCreator::registerModule("moduleuicomponent.mousescroll::KXMouseCatalogVScrollUIComponent",
                                       [] { return std::make_shared<ScrollCatalogEntity>(); });
    // The catalogue has its own record class rather than a flag on the scrolling image column, so
    // its component is chosen by class alone.
    ComponentCreator::registerComponent(
        "ScrollCatalogEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const ScrollCatalogEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<ScrollCatalogComponent>);

    // The carousel: the record keeps the module id it was made for.
    KXContainerCreator::registerModule("moduleuicomponent.module.magazine::KXCarouselImageUIComponent", [] {
        auto e = std::make_shared<CarouselEntity>();
        // The text repeats the key this maker is registered under. The maker is not told which key
        // it was found by, so the two copies must be changed together.
        e->setType("moduleuicomponent.module.magazine::KXCarouselImageUIComponent");
        return e;
    });
    // The test looks at the class and not at the stored type, so the id kept in the record plays
    // no part in choosing the component.
    ComponentCreator::registerComponent(
        "CarouselEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const CarouselEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<CarouselComponent>);

    // The selectable image list.
    KXContainerCreator::registerModule("moduleuicomponent.photo.multipleleaf::KXVerSlideImageSelectUIComponent",
                                       [] { return std::make_shared<VerSliderSelectEntity>(); });
    // The id above reads "VerSlideImageSelect", while the upright paged slider's reads
    // "VerSliderImage"; the two are easily confused but lead to VerSliderSelectComponent and
    // ImageSliderComponent respectively.
    ComponentCreator::registerComponent(
        "VerSliderSelectEntity",
        [](const KXContainerEntity& entity) { return dynamic_cast<const VerSliderSelectEntity*>(&entity) != nullptr; },
        &ComponentCreator::make<VerSliderSelectComponent>);
}
