// The two-image button: its record's readings, the factory rows that make
// it, the picture it shows at rest, while pressed and after a cancelled
// touch, and the behaviours a tap runs, on a shown page driven by injected
// touches.
#include "ImageFixture.h"

#include "components/image/ADButtonView.h"
#include "components/image/ButtonComponet.h"
#include "components/image/ButtonContainerEntity.h"

#include "page/ComponentCreator.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

namespace button_componet_test {

using namespace imagetest;

// Written as the ClassName of every object built by buttonObject; the factories choose the record
// and the component from this string, so it must match the name they know exactly.
constexpr const char* kButtonClass = "com.kx.flex.components.objects.kxButton::KXLocalButtonComponent";

// Both data and container are pasted in as raw markup, so callers must pass well-formed elements.
// data lands inside Data, after the folder, where the picture names are read; container lands
// beside Component, which is where the Behaviors list belongs.
std::string buttonObject(const std::string& id, gfx::Rect frame, const std::string& folder, const std::string& data,
                         const std::string& container = "") {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container << "<Component><ClassName>" << kButtonClass << "</ClassName><Data><LocalSourceID>" << folder
      << "</LocalSourceID>" << data << "</Data></Component></Container>";
    return s.str();
}

// Writes both elements even for an empty name. A test that needs an element to be absent has to
// spell out the markup itself.
std::string pictures(const std::string& up, const std::string& down) {
    return "<SourceID>" + up + "</SourceID><DownSourceID>" + down + "</DownSourceID>";
}

// The result goes into the container argument of buttonObject, not into data, since behaviours
// belong to the object and not to its component.
std::string behaviors(const std::string& list) { return "<Behaviors>" + list + "</Behaviors>"; }

// The width in pixels of the picture a view shows; 0 for none.
int shownWidth(const ADButtonView& view) { return view.image() ? view.image()->pixelSize().width : 0; }

// The id must belong to an object already loaded as a button. EXPECT is used because GoogleTest's
// ASSERT macros return without a value and so fit void functions only. The reference lives no
// longer than the page object keeps its component.
ButtonComponet& button(const ImagePage& page, const std::string& id) {
    auto k = page.object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* b = dynamic_cast<ButtonComponet*>(k->component.get());
    EXPECT_TRUE(b) << id;
    return *b;
}

TEST(ButtonContainerEntity, ReadsEachPictureNameOnlyWhenItsElementIsThere) {
    struct Row {
        std::string data;
        std::string up;
        std::string down;
    };
    // An element that is absent and one that is present but empty both read as an empty name, as
    // the first and last rows show. A name may carry a subfolder, and one name given alone leaves
    // the other empty.
    const Row rows[] = {
        {"", "", ""},
        {pictures("up.png", "down.png"), "up.png", "down.png"},
        {"<SourceID>up.png</SourceID>", "up.png", ""},
        {"<DownSourceID>d/down.png</DownSourceID>", "", "d/down.png"},
        {"<SourceID></SourceID><DownSourceID/>", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.data);
        auto record = decodeRecord(buttonObject("b", gfx::Rect{0, 0, 10, 10}, "btn", r.data));
        auto e = std::dynamic_pointer_cast<ButtonContainerEntity>(record);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->upImgName, r.up);
        EXPECT_EQ(e->downImgName, r.down);
        EXPECT_EQ(e->dataid, "btn") << "the pictures' folder is the media id";
    }
}

TEST(ButtonComponet, IsMadeByTheFactoriesFromItsClassName) {
    auto record = decodeRecord(buttonObject("b", gfx::Rect{0, 0, 10, 10}, "btn", pictures("u.png", "d.png")));
    ASSERT_TRUE(record);
    // typeid compares the exact dynamic type, so a subclass or a plain base record would fail
    // here, where a dynamic_cast would let a subclass through.
    EXPECT_EQ(typeid(*record), typeid(ButtonContainerEntity));
    auto component = ComponentCreator::createComponent(record);
    ASSERT_TRUE(component);
    EXPECT_EQ(typeid(*component), typeid(ButtonComponet));
    EXPECT_TRUE(dynamic_cast<ADButtonView*>(component->uicomponent.get()));
}

TEST(ButtonComponet, ShowsThePressedPictureWhileAFingerIsDown) {
    ImagePage page;
    // The two pictures differ in width, 20 against 30, so shownWidth alone tells which look is
    // showing. It reads the picture's own pixels, so the 200-point width of the view has no
    // influence.
    page.picture("btn/up.png", 20, 10);
    page.picture("btn/down.png", 30, 10);
    page.load({buttonObject("b", gfx::Rect{100, 100, 200, 100}, "btn", pictures("up.png", "down.png"))});
    auto view = button(page, "b").adBtnView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view.get(), page.view("b").get()) << "the button view is the object's view";
    EXPECT_FLOAT_EQ(view->frame().origin.x, 100);
    EXPECT_FLOAT_EQ(view->frame().size.width, 200);
    EXPECT_EQ(shownWidth(*view), 20) << "at rest";

    ui::Touches::down(1, gfx::Point{150, 150});
    page.run(0.05);
    EXPECT_EQ(shownWidth(*view), 30) << "pressed";
    ui::Touches::up(1);
    page.run(0.05);
    EXPECT_EQ(shownWidth(*view), 20) << "back at rest";

    // A finger dragged away until the tap fails: pressed while it is down,
    // at rest afterwards, and nothing runs.
    ui::Touches::down(1, gfx::Point{150, 150});
    page.run(0.05);
    // The finger ends at y 600, while the button reaches down to 100 + 100 = 200. That is far
    // enough for the tap to fail, yet the pressed picture stays until the finger is lifted.
    ui::Touches::move(1, gfx::Point{150, 600});
    page.run(0.05);
    EXPECT_EQ(shownWidth(*view), 30);
    ui::Touches::up(1);
    page.run(0.05);
    EXPECT_EQ(shownWidth(*view), 20);
    EXPECT_EQ(page.pageViewTaps(), 0);
}

TEST(ButtonComponet, ATapRunsTheClickBehavioursThenTheMouseUpOnesUnlessThePageChanged) {
    ImagePage page;
    page.picture("btn/up.png", 20, 10);
    page.picture("btn/down.png", 30, 10);
    const std::string list = behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "clicked") +
                                       behavior("BEHAVIOR_ON_MOUSE_UP", "FUNCTION_GOTO_PAGE", "", "released"));
    page.load({buttonObject("b", gfx::Rect{100, 100, 200, 100}, "btn", pictures("up.png", "down.png"), list)});
    auto view = button(page, "b").adBtnView();

    ui::Touches::tap(gfx::Point{150, 150});
    // Comparing the whole list checks the order and also that nothing else ran. The turner's
    // answer is still at its default here, which lets the run go on past the click behaviour.
    EXPECT_EQ(page.turner->calls, (std::vector<std::string>{"goto clicked", "goto released"}));
    EXPECT_EQ(shownWidth(*view), 20) << "a recognised tap ends with the picture at rest";

    // A click behaviour that changes the page ends the tap there.
    page.turner->gotoAnswer = true;
    ui::Touches::tap(gfx::Point{150, 150});
    // The counts run over both taps: the click behaviour ran in each, 1 + 1 = 2, while the release
    // behaviour stays at the 1 from the first tap.
    EXPECT_EQ(page.turner->count("goto clicked"), 2);
    EXPECT_EQ(page.turner->count("goto released"), 1);
    EXPECT_EQ(shownWidth(*view), 20);
}

TEST(ButtonComponet, PicturesThatAreMissingOrOutsideThePublicationShowNothing) {
    ImagePage page;
    page.picture("btn/up.png", 20, 10);
    page.picture("outside.png", 40, 10);   // there, but outside the object's folder
    // At 65535 × 65535 the picture would hold about 4.29 billion pixels, some 17 GB at four bytes
    // each, so it has to be refused from its declared size.
    writeHugePicture(page.folder() + "/btn/huge.png", 65535, 65535);
    const std::string click = behaviors(behavior("BEHAVIOR_ON_CLICK", "FUNCTION_GOTO_PAGE", "", "x"));
    // The frames don't overlap, so a tap reaches one button at a time. In badFolder the names are
    // good and up.png exists under btn, so it is the absolute folder that must be refused.
    page.load({
        // No pressed picture named.
        buttonObject("noDown", gfx::Rect{0, 0, 100, 100}, "btn", "<SourceID>up.png</SourceID>", click),
        // Named files that are not there.
        buttonObject("missing", gfx::Rect{0, 200, 100, 100}, "btn", pictures("none.png", "gone.png"), click),
        // Names that leave the object's folder for another place.
        buttonObject("escape", gfx::Rect{0, 400, 100, 100}, "btn", pictures("/etc/passwd", "../outside.png"), click),
        buttonObject("badFolder", gfx::Rect{0, 600, 100, 100}, "/tmp", pictures("up.png", "up.png"), click),
        // A picture that declares a canvas too large to decode.
        buttonObject("huge", gfx::Rect{300, 0, 100, 100}, "btn", pictures("huge.png", "huge.png"), click),
    });
    // The rest picture loads although no pressed one is named. While touched, the view shows the
    // empty pressed look instead of keeping the rest picture.
    auto noDown = button(page, "noDown").adBtnView();
    EXPECT_EQ(shownWidth(*noDown), 20);
    ui::Touches::down(1, gfx::Point{50, 50});
    page.run(0.05);
    EXPECT_FALSE(noDown->image()) << "no pressed picture: nothing while touched";
    ui::Touches::up(1);
    page.run(0.05);
    EXPECT_EQ(shownWidth(*noDown), 20);

    // image() gives just the look now showing, so upImg and downImg are checked as well; otherwise
    // a pressed picture that was wrongly loaded would go unnoticed at rest.
    for (const char* id : {"missing", "escape", "badFolder", "huge"}) {
        SCOPED_TRACE(id);
        auto v = button(page, id).adBtnView();
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->image());
        EXPECT_FALSE(v->upImg);
        EXPECT_FALSE(v->downImg);
    }
    // Without pictures the buttons still answer taps.
    page.turner->calls.clear();
    // The heights 250, 450 and 650 fall in missing (200 to 300), escape (400 to 500) and badFolder
    // (600 to 700), one behaviour each. The calls are cleared first because the press on noDown
    // above carries the same behaviour.
    ui::Touches::tap(gfx::Point{50, 250});
    ui::Touches::tap(gfx::Point{50, 450});
    ui::Touches::tap(gfx::Point{50, 650});
    EXPECT_EQ(page.turner->count("goto x"), 3);
}

TEST(ButtonComponet, ARecordOfAnotherClassLeavesItWithoutAView) {
    // make skips the choice by class name, which is how a button can be given a plain base record.
    // Without the button's own record there is nothing to build the view from.
    auto component = ComponentCreator::make<ButtonComponet>(std::make_shared<KXContainerEntity>());
    ASSERT_TRUE(component);
    EXPECT_FALSE(component->uicomponent);
    component->onTapGesture();   // no container: nothing runs
}

TEST(ADButtonView, APictureSetWhileShowingALookAppearsAtTheNextSwitch) {
    // fromPixels takes one 32-bit value per pixel, so the lists hold 5 × 5 = 25, 6 × 6 = 36 and 7
    // × 7 = 49 values. All three are the same opaque black; the checks compare the image handles
    // and not the colours.
    auto a = gfx::Image::fromPixels(gfx::PixelSize{5, 5}, std::vector<std::uint32_t>(25, 0xff000000u));
    auto b = gfx::Image::fromPixels(gfx::PixelSize{6, 6}, std::vector<std::uint32_t>(36, 0xff000000u));
    auto c = gfx::Image::fromPixels(gfx::PixelSize{7, 7}, std::vector<std::uint32_t>(49, 0xff000000u));
    auto v = ADButtonView::create(gfx::Rect{0, 0, 10, 10});
    EXPECT_FALSE(v->image()) << "nothing before setup";
    v->setUpImg(a);
    v->setDownImg(b);
    EXPECT_FALSE(v->image());
    // The setters above store the pictures without showing them; setup is what first puts the rest
    // picture on the view, so it has to come after them.
    v->setup();
    EXPECT_EQ(v->image(), a);
    // The touch set is empty and the event null: the choice of look depends on which handler is
    // called, not on where the finger is.
    v->touchesBegan({}, nullptr);
    EXPECT_EQ(v->image(), b);
    v->setUpImg(c);
    EXPECT_EQ(v->image(), b) << "the new rest picture waits for the switch";
    v->touchesCancelled({}, nullptr);
    EXPECT_EQ(v->image(), c);
    v->touchesBegan({}, nullptr);
    v->touchesEnded({}, nullptr);
    EXPECT_EQ(v->image(), c);
}

} // namespace button_componet_test
