#include "page/KXContainerCreator.h"

#include "book/KXContainerEntity.h"
#include "components/image/ImageEntity.h"

namespace {

// The record of a class that is not built yet.
std::shared_ptr<KXContainerEntity> plainRecord() { return std::make_shared<KXContainerEntity>(); }

std::shared_ptr<KXContainerEntity> imageRecord() { return std::make_shared<ImageEntity>(); }

const KXContainerCreator::Row* find(const std::vector<KXContainerCreator::Row>& rows,
                                    std::string_view key) {
    for (const auto& row : rows)
        if (row.key.empty() || row.key == key) return &row;   // "" ends the table
    return nullptr;
}

const KXContainerCreator::Row* rowFor(std::string_view type, const std::optional<std::string>& moduleid) {
    const auto* row = find(KXContainerCreator::typeRows(), type);
    if (row && row->key == "Component")
        row = find(KXContainerCreator::moduleRows(), moduleid ? std::string_view(*moduleid) : "");
    return row;
}

} // namespace

const std::vector<KXContainerCreator::Row>& KXContainerCreator::typeRows() {
    static const std::vector<Row> table = {
        {"PlayCase", "CaseEntity", plainRecord},
        {"UIButtonComponent", "ButtonContainerEntity", plainRecord},
        {"AUDIO", "AudioEntity", plainRecord},
        {"VIDEO", "VideoEntity", plainRecord},
        {"GIF", "GifEntity", plainRecord},
        {"Web", "WebEntity", plainRecord},
        {"Pdf", "PDFEntity", plainRecord},
        {"RollingText", "RollingTextEntity", plainRecord},
        {"iAd", "", nullptr},   // the object is left out of the page
        {"Counter", "CounterEntity", plainRecord},
        {"Timer", "TimerEntity", plainRecord},
        {"HTML5", "HTML5Entity", plainRecord},
        {"TextFontChangeSlider", "FontSizeSliderEntity", plainRecord},
        {"LanternSlide", "LanternSlideEntity", plainRecord},
        {"Component", "", nullptr},   // by module id
        {"", "ImageEntity", imageRecord},   // "IMAGE", "PAINT", "SWF" and any other type
    };
    return table;
}

// Rows that set flags on their record set them in their maker:
//   9 isVertical := YES; 10 fromUrl := YES; 12 isLoop := NO; 13 isLoop := NO,
//   then isVertical := YES; 14 type := the module id text; 15 isVertical :=
//   NO; 16 isVertical := YES; 23 isVirtical := NO; 24 isVirtical := YES.
const std::vector<KXContainerCreator::Row>& KXContainerCreator::moduleRows() {
    static const std::vector<Row> table = {
        {"moduleuicomponent.photo.multipleleaf::KXMaskSliderImageUIComponent", "PhotosResizeEntity", plainRecord},
        {"moduleuicomponent.mousescroll::KXMouseVerInteractScrollUIComponent", "VerSliderInteractiveEntity", plainRecord},
        {"moduleuicomponent.connectline::KXConnectHorLineUIComponent", "HorConnectLineEntity", plainRecord},
        {"moduleuicomponent.mousescroll::KXMouseCatalogVScrollUIComponent", "ScrollCatalogEntity", plainRecord},
        {"moduleuicomponent.photo.multipleleaf::KXVerSlideImageSelectUIComponent", "VerSliderSelectEntity", plainRecord},
        {"moduleuicomponent.connectline::KXConnectLineUIComponent", "ConnectLineEntity", plainRecord},
        {"moduleuicomponent.sliderhand::KXSliderSliceComponent", "SliceEntity", plainRecord},
        {"moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent", "ImageSliderEntity", plainRecord},
        {"moduleuicomponent.photo.multipleleaf::KXVerSliderImageUIComponent", "ImageSliderEntity", plainRecord},
        {"moduleuicomponent.photo.multipleleaf::KXHorSliderImageFromInternetUIComponent", "ImageSliderEntity", plainRecord},
        {"moduleuicomponent.module.taobao::KX360RotatingImageUIComponent", "SphereViewEntity", plainRecord},
        {"moduleuicomponent.module.realEstate::KXHorImageSequenceFrameUIComponent", "SphereViewEntity", plainRecord},
        {"moduleuicomponent.module.realEstate::KXVerImageSequenceFrameUIComponent", "SphereViewEntity", plainRecord},
        {"moduleuicomponent.module.magazine::KXCarouselImageUIComponent", "CarouselEntity", plainRecord},
        {"moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent", "AutoScrollableEntity", plainRecord},
        {"moduleuicomponent.module.magazine::KXVerSlideshowImageUIComponent", "AutoScrollableEntity", plainRecord},
        {"moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent", "PaintEntity", plainRecord},
        {"moduleuicomponent.multiMedia.game.puzzleGame::KXPuzzleGameUIComponent", "PuzzlePiecesEntity", plainRecord},
        {"moduleuicomponent.photo.signleaf.panoroma::KXPanoromaUIComponent", "PanoramaEntity", plainRecord},
        {"moduleuicomponent.bookshelf::KXBookShelfUIComponent", "GridViewEntity", plainRecord},
        {"moduleuicomponent.drawer::KXVerBottomUIComponent", "DrawerEntity", plainRecord},
        {"moduleuicomponent.drawer::KXHorRightUIComponent", "DrawerEntity", plainRecord},
        {"moduleuicomponent.mousescroll::KXMouseHorScrollUIComponent", "SlideCellEntity", plainRecord},
        {"moduleuicomponent.mousescroll::KXMouseVerScrollUIComponent", "SlideCellEntity", plainRecord},
        {"moduleuicomponent.camera::KXCameraUIComponent", "CameraEntity", plainRecord},
        {"moduleuicomponent.mousescroll::KXMouseVerScrollNoSelectedComponent", "ScrollImageEntity", plainRecord},
        {"moduleuicomponent.exam::KXExamUIComponent", "QuizEntity", plainRecord},
        {"", "ImageEntity", imageRecord},   // any other module id, an empty one, or none
    };
    return table;
}

std::shared_ptr<KXContainerEntity> KXContainerCreator::createEntity(
    std::string_view type, const std::optional<std::string>& moduleid) {
    const auto* row = rowFor(type, moduleid);
    return row && row->make ? row->make() : nullptr;
}

std::string KXContainerCreator::entityClassName(std::string_view type,
                                                const std::optional<std::string>& moduleid) {
    const auto* row = rowFor(type, moduleid);
    return row ? row->recordClass : std::string();
}
