// The three tables from "ClassName" and "ModuleID" to record and component
// classes.
#include "book/KXContainerEntity.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "page/Component.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"
#include "page/KXContainerTypeCreator.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// The trailing dot belongs to the prefix: each key below is this text, then the rest of the
// package path, "::" and the class name, so "swf::KXSWFComponent" becomes
// "com.kx.flex.components.objects.swf::KXSWFComponent".
const std::string kObjects = "com.kx.flex.components.objects.";
const std::string kModules = "moduleuicomponent.";

} // namespace

// Pins the three tables row by row against literal copies. A path gives a type, a type or module
// id gives a record class, and a record class gives a component class, so a changed name in one
// table can break the step after it.
TEST(Factories, TablesAreCompleteInNamesAndOrder) {
    // Class path -> type.
    const std::vector<std::pair<std::string, std::string>> types = {
        {kObjects + "kxButton::KXLocalButtonComponent", "UIButtonComponent"},
        {kObjects + "effect::KXSliderEffectComponent", "LanternSlide"},
        {kObjects + "textslider::KXTextSliderComponent", "TextFontChangeSlider"},
        {kObjects + "kxAudio::KXMp3Component", "AUDIO"},
        {kObjects + "kxVideo::KXLocalVideoComponent", "VIDEO"},
        {kObjects + "kxImage::KXGIFComponent", "GIF"},
        {kObjects + "swf::KXSWFComponent", "GIF"},
        {kObjects + "docs.painting::KXPaintingComponent", "PAINT"},
        {kObjects + "html::KXHtmlComponent", "Web"},
        {kObjects + "kxSwf::KXLocalPDFComponent", "Pdf"},
        {kObjects + "kxText.kxEnglishRollingText::KXEnglishRollingTextComponent", "RollingText"},
        {kObjects + "kxText.kxRollingText::KXRollingTextComponent", "RollingText"},
        {kObjects + "template::KXTemplateComponent", "Component"},
        {kObjects + "KXAdBannerView::KXAdBannerViewComponent", "iAd"},
        {kObjects + "swf::KXSWFFileComponent", "SWF"},
        {kObjects + "counter::KXCounterComponent", "Counter"},
        {kObjects + "kxtimer::KXTimerComponent", "Timer"},
        {kObjects + "html::KXHtml5Component", "HTML5"},
        {kObjects + "caseComponent::PlayCaseComponent", "PlayCase"},
    };
    // Vector equality covers the length and the order as well as the names, so a row added,
    // dropped or moved in the table must be changed here in the same place.
    EXPECT_EQ(KXContainerTypeCreator::rows(), types);
    // The same pairs go through the lookup too. Several paths may share one type, such as the two
    // that give "GIF" and the two that give "RollingText", so a type cannot be turned back into a
    // path.
    for (const auto& [path, type] : types) EXPECT_EQ(KXContainerTypeCreator::getContainerType(path), type);

    // Type (and module id) -> record class.
    const std::vector<std::pair<std::string, std::string>> records = {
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
    // Only the two names are copied out of each row. The maker is left out because registration
    // changes it, while the names stay the same whether or not a family has registered.
    std::vector<std::pair<std::string, std::string>> typeRows;
    for (const auto& row : KXContainerCreator::typeRows()) typeRows.emplace_back(row.key, row.recordClass);
    // An empty record class marks the two types without a record of their own, "iAd" and
    // "Component". The empty key in the last row carries the image record, which is also the
    // result for types without a row, such as "SWF" and "PAINT".
    EXPECT_EQ(typeRows, records);

    const std::vector<std::pair<std::string, std::string>> modules = {
        {kModules + "photo.multipleleaf::KXMaskSliderImageUIComponent", "PhotosResizeEntity"},
        {kModules + "mousescroll::KXMouseVerInteractScrollUIComponent", "VerSliderInteractiveEntity"},
        {kModules + "connectline::KXConnectHorLineUIComponent", "HorConnectLineEntity"},
        {kModules + "mousescroll::KXMouseCatalogVScrollUIComponent", "ScrollCatalogEntity"},
        {kModules + "photo.multipleleaf::KXVerSlideImageSelectUIComponent", "VerSliderSelectEntity"},
        {kModules + "connectline::KXConnectLineUIComponent", "ConnectLineEntity"},
        {kModules + "sliderhand::KXSliderSliceComponent", "SliceEntity"},
        {kModules + "photo.multipleleaf::KXHorSliderImageUIComponent", "ImageSliderEntity"},
        {kModules + "photo.multipleleaf::KXVerSliderImageUIComponent", "ImageSliderEntity"},
        {kModules + "photo.multipleleaf::KXHorSliderImageFromInternetUIComponent", "ImageSliderEntity"},
        {kModules + "module.taobao::KX360RotatingImageUIComponent", "SphereViewEntity"},
        {kModules + "module.realEstate::KXHorImageSequenceFrameUIComponent", "SphereViewEntity"},
        {kModules + "module.realEstate::KXVerImageSequenceFrameUIComponent", "SphereViewEntity"},
        {kModules + "module.magazine::KXCarouselImageUIComponent", "CarouselEntity"},
        {kModules + "module.magazine::KXHorSlideshowImageUIComponent", "AutoScrollableEntity"},
        {kModules + "module.magazine::KXVerSlideshowImageUIComponent", "AutoScrollableEntity"},
        {kModules + "photo.signleaf.paint::KXPaintingUIComponent", "PaintEntity"},
        {kModules + "multiMedia.game.puzzleGame::KXPuzzleGameUIComponent", "PuzzlePiecesEntity"},
        {kModules + "photo.signleaf.panoroma::KXPanoromaUIComponent", "PanoramaEntity"},
        {kModules + "bookshelf::KXBookShelfUIComponent", "GridViewEntity"},
        {kModules + "drawer::KXVerBottomUIComponent", "DrawerEntity"},
        {kModules + "drawer::KXHorRightUIComponent", "DrawerEntity"},
        {kModules + "mousescroll::KXMouseHorScrollUIComponent", "SlideCellEntity"},
        {kModules + "mousescroll::KXMouseVerScrollUIComponent", "SlideCellEntity"},
        {kModules + "camera::KXCameraUIComponent", "CameraEntity"},
        {kModules + "mousescroll::KXMouseVerScrollNoSelectedComponent", "ScrollImageEntity"},
        {kModules + "exam::KXExamUIComponent", "QuizEntity"},
        {"", "ImageEntity"},
    };
    // Copied without the makers, as for the types. Several ids may share a record class, for
    // example the three that give "SphereViewEntity", so the id and not the class identifies a
    // row.
    std::vector<std::pair<std::string, std::string>> moduleRows;
    for (const auto& row : KXContainerCreator::moduleRows()) moduleRows.emplace_back(row.key, row.recordClass);
    EXPECT_EQ(moduleRows, modules);
    // Each id is looked up under the type "Component", the one type for which the module id
    // counts. The empty key is skipped here; the next test passes an empty id and expects the
    // image record.
    for (const auto& [id, record] : modules)
        if (!id.empty()) {
            EXPECT_EQ(KXContainerCreator::entityClassName("Component", id), record) << id;
        }

    // Record class -> component class.
    const std::vector<std::pair<std::string, std::string>> components = {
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
    // These rows also hold a matcher and a maker, which are left out. The class names are compared
    // letter by letter, so an expected name has to be spelled as the table spells it.
    std::vector<std::pair<std::string, std::string>> componentRows;
    for (const auto& row : ComponentCreator::rows()) componentRows.emplace_back(row.recordClass, row.componentClass);
    EXPECT_EQ(componentRows, components);
}

// Follows single objects along the whole path: class path to type, type and module id to record
// class, then a real record and its component. The cases are near misses and fallbacks, where a
// looser comparison would choose another row.
TEST(Factories, ClassPathsAreComparedExactly) {
    struct Case {
        std::string className;
        // No value means that the object has no module id, which is a different input from an
        // empty string. For the template path both end at the image record.
        std::optional<std::string> moduleId;
        // The expected record class by name. An empty string means that no record is made at all.
        std::string record;
    };
    // For example, "swf::KXSWFComponent" has the type "GIF" and so gives "GifEntity", while
    // "swf::KXSWFFileComponent" has the type "SWF", which has no record row, and falls back to
    // "ImageEntity".
    const Case cases[] = {
        {kObjects + "swf::KXSWFComponent", std::nullopt, "GifEntity"},
        {kObjects + "swf::KXSWFFileComponent", std::nullopt, "ImageEntity"},   // type "SWF"
        {kObjects + "docs.painting::KXPaintingComponent", std::nullopt, "ImageEntity"},   // type "PAINT"
        {kObjects + "template::KXTemplateComponent", kModules + "photo.signleaf.paint::KXPaintingUIComponent",
         "PaintEntity"},
        {kObjects + "template::KXTemplateComponent", std::nullopt, "ImageEntity"},
        {kObjects + "template::KXTemplateComponent", std::string(), "ImageEntity"},
        {kObjects + "template::KXTemplateComponent", "unknown", "ImageEntity"},
        // The module id is looked at only for the type "Component".
        {kObjects + "kxAudio::KXMp3Component", kModules + "exam::KXExamUIComponent", "AudioEntity"},
        // One letter in another case: an image object.
        {kObjects + "counter::KXcounterComponent", std::nullopt, "ImageEntity"},
        {"", std::nullopt, "ImageEntity"},
        {kObjects + "KXAdBannerView::KXAdBannerViewComponent", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className + " / " + c.moduleId.value_or("<none>"));
        const std::string type = KXContainerTypeCreator::getContainerType(c.className);
        // The name lookup and the creation on the next line are separate calls with the same
        // arguments. Checking both shows that they agree on which row applies.
        EXPECT_EQ(KXContainerCreator::entityClassName(type, c.moduleId), c.record);
        auto entity = KXContainerCreator::createEntity(type, c.moduleId);
        // Both sides are made plain booleans. For the banner the expected name is empty and the
        // record must be null, so the comparison is false with false.
        EXPECT_EQ(static_cast<bool>(entity), !c.record.empty()) << "only the banner makes no record";
        // A null record has no class to inspect, so the banner's case ends here.
        if (!entity) continue;
        // The classes made: a family registered at start-up makes its own
        // record and component, the others stand in as the plain ones.
        auto component = ComponentCreator::createComponent(entity);
        // Has to stop the test on failure, because the checks below dereference the component.
        ASSERT_TRUE(component);
        // The image record is expected for its own class name and for each fallback in the cases.
        // The cast would accept a subclass of ImageEntity, whereas the typeid check demands
        // exactly ImageComponent.
        if (c.record == "ImageEntity") {
            EXPECT_TRUE(dynamic_cast<ImageEntity*>(entity.get()));
            EXPECT_EQ(typeid(*component), typeid(ImageComponent));
        } else if (KXContainerCreator::isBuilt(type, c.moduleId)) {
            // The typeid of a dereferenced pointer to a polymorphic class is that of the object
            // itself, so a difference from the base class proves that a derived one was made.
            // Since isBuilt chooses the branch at run time, the test holds whether or not a given
            // family has registered.
            EXPECT_NE(typeid(*entity), typeid(KXContainerEntity));
            EXPECT_NE(typeid(*component), typeid(Component));
        } else {
            // Without a maker the row still gives a record and a component, but exactly the base
            // classes. The class name found above remains the one in the table.
            EXPECT_EQ(typeid(*entity), typeid(KXContainerEntity));
            EXPECT_EQ(typeid(*component), typeid(Component));
        }
    }
}

namespace {

// A family registered by a test: its record, a component that answers the
// page runtime's questions, and a record with a row flag.
class FlagRecord : public KXContainerEntity {
public:
    // False by default, so a record made by the type row's maker can be told from one made by the
    // module row's maker, which sets it.
    bool isVertical = false;
};
// Overrides two hooks with answers that can be observed from outside. The constructor is
// protected, so the registration below hands over ComponentCreator::make for this class instead of
// a lambda that constructs it.
class CountingComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CountingComponent() = default;

public:
    // Running sum of the values passed to addCount, starting at zero.
    int added = 0;
    // 2.5 has an exact binary form, so the test may compare it with plain equality.
    float startPageTime() override { return 2.5f; }
    void addCount(int value) override { added += value; }
};

// Registers the rows for the test's lifetime, then puts back what the
// component families had registered for them at start-up.
struct RegisteredFamily {
    // These three members are initialised before the constructor body runs, and that order
    // matters: they must read the start-up makers from the tables before the body replaces them.
    // Filled in after the registrations, they would save the test's own makers and the destructor
    // would put those back.
    KXContainerCreator::Maker vertical = moduleMaker(kModules + "photo.multipleleaf::KXVerSliderImageUIComponent");
    KXContainerCreator::Maker counter = typeMaker("Counter");
    ComponentCreator::Row counterComponent = componentRow("CounterEntity");

    // Scans the rows for an exact key and copies out its maker.
    static KXContainerCreator::Maker moduleMaker(const std::string& key) {
        for (const auto& row : KXContainerCreator::moduleRows())
            if (row.key == key) return row.make;
        // Null is also what registration takes to empty a row, so a saved null put back later
        // leaves the row as empty as it was found.
        return nullptr;
    }
    // The same scan over the type rows. It is static, so a test can fetch one maker without
    // registering the whole family, as the "VIDEO" test does.
    static KXContainerCreator::Maker typeMaker(const std::string& key) {
        for (const auto& row : KXContainerCreator::typeRows())
            if (row.key == key) return row.make;
        return nullptr;
    }
    // Returns a copy of the row, not a reference into the table, so the saved matcher and maker
    // stay as they were when the table's row is overwritten.
    static ComponentCreator::Row componentRow(const std::string& recordClass) {
        for (const auto& row : ComponentCreator::rows())
            if (row.recordClass == recordClass) return row;
        return {};
    }

    // Uses EXPECT because the ASSERT macros return from the enclosing function and cannot be used
    // in a constructor.
    RegisteredFamily() {
        // True means that the key names a row that may be filled. Registering again over an
        // earlier maker is allowed, which the destructor needs too.
        EXPECT_TRUE(KXContainerCreator::registerType("Counter", [] { return std::make_shared<FlagRecord>(); }));
        EXPECT_TRUE(KXContainerCreator::registerModule(
            kModules + "photo.multipleleaf::KXVerSliderImageUIComponent", [] {
                // The same record class as for "Counter"; only the flag set here shows which maker
                // ran.
                auto record = std::make_shared<FlagRecord>();
                record->isVertical = true;
                return record;
            }));
        // The matcher goes by the class of the record, not by its flag or the key it was made
        // under, so a FlagRecord from the module row would satisfy it as well.
        EXPECT_TRUE(ComponentCreator::registerComponent(
            "CounterEntity", [](const KXContainerEntity& e) { return dynamic_cast<const FlagRecord*>(&e) != nullptr; },
            &ComponentCreator::make<CountingComponent>));
    }
    // Runs at the end of the enclosing block, also when a failed ASSERT leaves the test early. The
    // tables are shared by the tests in the process, so a maker left behind would change what
    // later ones see.
    ~RegisteredFamily() {
        KXContainerCreator::registerType("Counter", counter);
        KXContainerCreator::registerModule(kModules + "photo.multipleleaf::KXVerSliderImageUIComponent", vertical);
        ComponentCreator::registerComponent("CounterEntity", counterComponent.matches, counterComponent.make);
    }
};

} // namespace

// Replaces makers, checks what is created from them, and then checks that the old ones are back.
// The two inner blocks bound the lifetime of each replacement.
TEST(Factories, FamiliesRegisterTheirRowsFromBelow) {
    {
        // A row taken out makes the plain record and is not built.
        RegisteredFamily saved;
        // Replaces the maker that the constructor has just registered with null. The row itself
        // stays in the table, so the destructor can fill it again by the same key.
        KXContainerCreator::registerType("Counter", nullptr);
        EXPECT_FALSE(KXContainerCreator::isBuilt("Counter", std::nullopt));
        auto plain = KXContainerCreator::createEntity("Counter", std::nullopt);
        EXPECT_EQ(typeid(*plain), typeid(KXContainerEntity));
    }
    {
        // The first block has ended and restored its rows, so this object again saves the start-up
        // makers and not the null registered above.
        RegisteredFamily family;
        EXPECT_TRUE(KXContainerCreator::isBuilt("Counter", std::nullopt));
        auto record = KXContainerCreator::createEntity("Counter", std::nullopt);
        // Stops the test if the class is wrong, since the static_cast on the next line is valid
        // only for a FlagRecord.
        ASSERT_TRUE(dynamic_cast<FlagRecord*>(record.get()));
        EXPECT_FALSE(static_cast<FlagRecord&>(*record).isVertical);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_EQ(typeid(*component), typeid(CountingComponent));
        // Compares pointers: the component holds the very record it was created from, not a copy.
        EXPECT_EQ(component->containerEntity(), record);
        // The hooks the page runtime calls reach the family's overrides.
        component->addCount(3);
        EXPECT_EQ(static_cast<CountingComponent&>(*component).added, 3);
        EXPECT_EQ(component->startPageTime(), 2.5f);

        // A module row's maker sets the row's flag.
        auto vertical = KXContainerCreator::createEntity(
            "Component", kModules + "photo.multipleleaf::KXVerSliderImageUIComponent");
        // The id leads to the module row only because the type passed is "Component".
        ASSERT_TRUE(dynamic_cast<FlagRecord*>(vertical.get()));
        EXPECT_TRUE(static_cast<FlagRecord&>(*vertical).isVertical);
        // Its neighbour row of the same record class keeps its own maker.
        auto horizontal = KXContainerCreator::createEntity(
            "Component", kModules + "photo.multipleleaf::KXHorSliderImageUIComponent");
        ASSERT_TRUE(horizontal);
        // Both rows name "ImageSliderEntity", so this shows that a maker is registered for a
        // single key and not for a record class.
        EXPECT_FALSE(dynamic_cast<FlagRecord*>(horizontal.get()));
    }
    // Put back as the start-up left it: the test's record is gone.
    auto record = KXContainerCreator::createEntity("Counter", std::nullopt);
    // The block above has closed, so the destructor has run and this record comes from the
    // restored maker.
    EXPECT_FALSE(dynamic_cast<FlagRecord*>(record.get()));

    // Keys that name no row are refused: no row to fill, and the banner and
    // the module switch never make a record of their own.
    EXPECT_FALSE(KXContainerCreator::registerType("NoSuchType", [] { return std::make_shared<FlagRecord>(); }));
    EXPECT_FALSE(KXContainerCreator::registerType("iAd", [] { return std::make_shared<FlagRecord>(); }));
    EXPECT_FALSE(KXContainerCreator::registerType("Component", [] { return std::make_shared<FlagRecord>(); }));
    EXPECT_FALSE(KXContainerCreator::registerModule("unknown", [] { return std::make_shared<FlagRecord>(); }));
    // The name alone decides the refusal here, as no row lists "NoSuchEntity".
    EXPECT_FALSE(ComponentCreator::registerComponent("NoSuchEntity", nullptr, nullptr));
    // Checked after the refused registration above, to show that it left no maker behind for the
    // banner.
    EXPECT_FALSE(KXContainerCreator::createEntity("iAd", std::nullopt));
}

// Covers both ends of the fallback: a listed row without a maker still gives usable plain objects,
// while a null record or an unlisted class gives no component.
TEST(Factories, RecordsAndComponentsNotBuiltYetArePlainOnes) {
    // A row whose family registered nothing (taken out here for the test)
    // gives the plain record and the plain component.
    const KXContainerCreator::Maker video = RegisteredFamily::typeMaker("VIDEO");
    // The maker was saved beforehand and is put back right after the one creation it affects. That
    // comes before the first ASSERT, because a failing ASSERT would leave the test and keep the
    // "VIDEO" row empty for later tests.
    KXContainerCreator::registerType("VIDEO", nullptr);
    auto entity = KXContainerCreator::createEntity("VIDEO", std::nullopt);
    KXContainerCreator::registerType("VIDEO", video);
    ASSERT_TRUE(entity);
    EXPECT_EQ(typeid(*entity), typeid(KXContainerEntity));
    auto component = ComponentCreator::createComponent(entity);
    ASSERT_TRUE(component);
    // The plain record leads to the plain component by its class; the restored maker plays no part
    // in this step.
    EXPECT_EQ(typeid(*component), typeid(Component));
    EXPECT_EQ(component->containerEntity(), entity) << "made with initWithEntity";
    EXPECT_FALSE(component->hidden);
    // A null record is accepted as input and gives a null component, so a caller can pass on the
    // result of createEntity for the banner.
    EXPECT_FALSE(ComponentCreator::createComponent(nullptr));

    // A record of a class the table does not list has no component.
    class Shelf : public KXContainerEntity {};
    // The plain record received a component above, but this subclass of it receives none. Deriving
    // from KXContainerEntity is therefore not enough; the class has to be matched by a row.
    EXPECT_FALSE(ComponentCreator::createComponent(std::make_shared<Shelf>()));
}
