// The camera object over the stand-in camera: its layout, pictures taken
// with the back and the front camera (orientation codes, the file, the
// album), a later visit, the missing camera, the move to the background and
// ids that must not name a file or overwrite the framework's own entries.
#include "tests/components/media/MediaFixture.h"

#include "components/media/CameraComponent.h"

#include "page/KXContainer.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/media/FakeCaptureService.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PhotoAlbum.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace camera_component_test {

using media::CameraPosition;
using media::FakeCaptureService;

base::RunLoop& loop() { return base::RunLoop::main(); }

// The id goes into the markup as it stands, with no escaping, so callers must pass one without
// markup characters. The default size of 320 by 240 is what the expected frames in the layout test
// are worked out from.
std::string cameraObject(const std::string& id, int width = 320, int height = 240) {
    return "<Container><ID>" + id + "</ID><X>0</X><Y>0</Y><Width>" + std::to_string(width) + "</Width><Height>" +
           std::to_string(height) +
           "</Height><Rotation>0</Rotation><Component><ClassName>"
           "com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data><ModuleID>"
           "moduleuicomponent.camera::KXCameraUIComponent</ModuleID><ModuleData/></Data></Component></Container>";
}

// The fake service is installed through static calls and so is shared by the whole process. It has
// to be in place before a page loads a camera object, and only one CameraPage should be alive at a
// time, because the destructor uninstalls it for everyone. The MediaPage base is built before the
// install and destroyed after the uninstall.
struct CameraPage : mediatest::MediaPage {
    explicit CameraPage(FakeCaptureService::Cameras cameras = FakeCaptureService::Cameras::BackAndFront) {
        FakeCaptureService::install(cameras);
        // The application object is shared and other tests leave it at 3 or 4, so each page starts
        // from a known orientation.
        ui::Application::shared().setStatusBarOrientation(1);
    }
    ~CameraPage() { FakeCaptureService::uninstall(); }

    // Shows a page with one camera object and lets its capture start.
    CameraComponent& show(const std::string& id) {
        load({cameraObject(id)});
        // The capture does not start inside load; a short turn of the loop is needed before the
        // session can be checked or a picture taken.
        loop().advance(0.01);
        return camera(id);
    }
    // Throws when the object is missing or is not a camera, so the test fails with the id in the
    // message instead of following a null pointer. The component belongs to the loaded page, so
    // tests ask again after each load and do not keep an old reference.
    CameraComponent& camera(const std::string& id) const {
        auto k = object(id);
        auto* c = k ? dynamic_cast<CameraComponent*>(k->component.get()) : nullptr;
        if (!c) throw std::runtime_error("no camera " + id);
        return *c;
    }
    // Presses the shutter and waits for the picture to arrive.
    void takePicture(CameraComponent& c) {
        // The press goes through the real button, so the live view must already be built. The same
        // button returns to the live view when a picture is shown, so calling this twice in a row
        // takes one picture and then removes it.
        c.snapBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The extra 0.01 steps past the moment the fake delivers; running until idle then finishes
        // the work that delivery has queued.
        loop().advance(FakeCaptureService::kCaptureDelay + 0.01);
        loop().runUntilIdle();
    }
    // Returns null when no session was made, and otherwise the newest one, which matters once a
    // return to the foreground has made a second.
    static base::Strong<FakeCaptureService> lastSession() {
        auto made = FakeCaptureService::made();
        return made.empty() ? nullptr : made.back();
    }
};

// Compares addresses among the direct children only; a view deeper in the tree does not count.
bool hasSubview(const ui::View& parent, const ui::View* child) {
    for (const auto& v : parent.subviews())
        if (v.get() == child) return true;
    return false;
}

TEST(CameraComponentTest, BuildsLiveViewWithButtonsAndStartsCapture) {
    CameraPage page;
    auto& c = page.show("cam");
    ASSERT_TRUE(c.cameraView && c.snapBtn && c.cameraSwitchBtn && c.previewLayer);
    EXPECT_EQ(c.cameraView->frame(), (gfx::Rect{0, 0, 320, 240}));
    EXPECT_EQ(c.cameraSwitchBtn->frame(), (gfx::Rect{0, 0, 62, 62}));
    // The shutter is centred at the bottom edge: (320 - 62) / 2 = 129 and 240 - 62 = 178.
    EXPECT_EQ(c.snapBtn->frame(), (gfx::Rect{129, 178, 62, 62}));
    const auto& views = c.uicomponent->subviews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].get(), c.cameraView.get());
    EXPECT_EQ(views[1].get(), c.snapBtn.get());
    EXPECT_EQ(views[2].get(), c.cameraSwitchBtn.get());
    EXPECT_FALSE(c.snapBtn->isSelected());
    EXPECT_FALSE(c.photoView);
    // The live picture is the camera's.
    ASSERT_TRUE(c.previewLayer->image());
    EXPECT_EQ(c.previewLayer->image()->pixelSize(), (gfx::PixelSize{40, 30}));
    auto session = CameraPage::lastSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isRunning());
    // The whole call list is compared, so a second start or a stray switch would fail here too.
    EXPECT_EQ(session->calls(), (std::vector<std::string>{"start"}));

    // The preview follows the status bar once the capture runs and on a turn.
    ui::Application::shared().setStatusBarOrientation(3);
    // The orientation is set before the post, and the check follows without running the loop, so
    // the preview has to be updated during the post itself.
    base::NotificationCenter::defaultCenter().post(base::DeviceOrientationDidChange);
    EXPECT_EQ(session->previewOrientation(), 3);

    // A second start while the views stand builds nothing more.
    c.play();
    EXPECT_EQ(c.uicomponent->subviews().size(), 3u);
    EXPECT_EQ(FakeCaptureService::made().size(), 1u);
}

TEST(CameraComponentTest, FrontCameraPictureIsMirroredByOrientationAndShownSoOnTheNextVisit) {
    // Pairs a status bar orientation with the image orientation code expected for a front picture.
    // The four codes differ, so two swapped entries in the mapping cannot go unnoticed.
    struct Case {
        int statusBar;
        int code;
    } const cases[] = {{1, 6}, {2, 7}, {3, 5}, {4, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE("status bar " + std::to_string(k.statusBar));
        CameraPage page;
        auto& c = page.show("cam");
        c.cameraSwitchBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_TRUE(c.isUsingFrontFacingCamera);
        ui::Application::shared().setStatusBarOrientation(k.statusBar);
        // No turn notification is posted here, so the new orientation is handed to the session
        // directly. The capture call checked below must carry it.
        c.setLayer();
        page.takePicture(c);

        ASSERT_TRUE(c.photoView);
        ASSERT_TRUE(c.photoView->image());
        EXPECT_EQ(int(c.photoView->image()->orientation()), k.code);
        EXPECT_TRUE(hasSubview(*c.uicomponent, c.photoView.get()));
        EXPECT_TRUE(c.snapBtn->isSelected());
        // The picture is added after the buttons were built, so the switch button has to be
        // brought back to the end of the list or the picture would lie over it.
        EXPECT_EQ(c.uicomponent->subviews().back().get(), c.cameraSwitchBtn.get());
        const base::Value stored = base::UserDefaults::standard().get("cam");
        // The kind matters as well as the number: a code stored as text or as a floating point
        // value is ignored when read back.
        EXPECT_EQ(stored.kind(), base::Value::Kind::Int);
        EXPECT_EQ(stored.asInt(), k.code);
        // The JPEG as the camera gave it, under the object's id.
        auto bytes = base::Files::readBytes(page.file("cam"));
        ASSERT_TRUE(bytes);
        // The file holds the camera's bytes unchanged, so the mirroring lives only in the stored
        // code. Losing that entry would lose the orientation on the next visit.
        EXPECT_EQ(*bytes, FakeCaptureService::fixtureJpeg(CameraPosition::Front));
        EXPECT_EQ(CameraPage::lastSession()->calls().back(),
                  "capture orientation=" + std::to_string(k.statusBar));
        // The album got the picture as shown.
        loop().runUntilIdle();
        EXPECT_TRUE(base::Files::exists(ui::PhotoAlbum::lastSavedPath()));

        // A later visit shows the stored picture, mirrored the same way.
        page.load({cameraObject("cam")});
        auto& again = page.camera("cam");
        ASSERT_TRUE(again.photoView && again.photoView->image());
        EXPECT_EQ(int(again.photoView->image()->orientation()), k.code);
        EXPECT_TRUE(again.snapBtn->isSelected());
        // The choice of camera is not kept between visits, so the mirrored picture above must come
        // from the stored code and not from this flag.
        EXPECT_FALSE(again.isUsingFrontFacingCamera);
    }
}

TEST(CameraComponentTest, BackCameraPictureClearsOrientationAndShutterGoesBackToLive) {
    CameraPage page;
    // A code left by an earlier front picture. With no file under the id it shows nothing by
    // itself, but it lets the test see when the entry is removed.
    base::UserDefaults::standard().set("cam", 6);
    auto& c = page.show("cam");

    // A capture that fails changes nothing.
    CameraPage::lastSession()->failNextCapture();
    page.takePicture(c);
    EXPECT_FALSE(c.photoView);
    EXPECT_FALSE(base::Files::exists(page.file("cam")));
    // The old code may go only once a new picture has arrived; clearing it at the press would
    // spoil an earlier picture if the capture failed.
    EXPECT_EQ(base::UserDefaults::standard().get("cam").asInt(), 6);

    page.takePicture(c);
    ASSERT_TRUE(c.photoView && c.photoView->image());
    EXPECT_EQ(c.photoView->image()->orientation(), gfx::ImageOrientation::Up);
    // If the 6 stayed, this back picture would come up mirrored on the next visit.
    EXPECT_TRUE(base::UserDefaults::standard().get("cam").isNull());
    EXPECT_EQ(base::Files::readBytes(page.file("cam")), FakeCaptureService::fixtureJpeg(CameraPosition::Back));
    EXPECT_TRUE(c.snapBtn->isSelected());

    // The shutter on the shown picture takes it away; the file stays.
    c.snapBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(c.snapBtn->isSelected());
    EXPECT_FALSE(hasSubview(*c.uicomponent, c.photoView.get()));
    EXPECT_TRUE(base::Files::exists(page.file("cam")));
    page.load({cameraObject("cam")});
    EXPECT_TRUE(page.camera("cam").photoView);
}

TEST(CameraComponentTest, WithoutCameraShowsNothingAndShutterAlerts) {
    CameraPage page(FakeCaptureService::Cameras::None);
    auto& c = page.show("cam");
    EXPECT_TRUE(c.uicomponent->subviews().empty());
    EXPECT_FALSE(c.session);
    EXPECT_FALSE(c.snapBtn);

    // There is no shutter button to press without a camera, so the action is called directly.
    c.snap();
    auto alerts = ui::Alert::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "");
    EXPECT_EQ(alerts[0]->message(), "Camera not avilable!");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 2);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->cancelButtonIndex()), "OK");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "Cancel");
    alerts[0]->answer(0);
    loop().runUntilIdle();
    EXPECT_FALSE(base::Files::exists(page.file("cam")));
}

TEST(CameraComponentTest, BackgroundTakesEverythingDownAndForegroundRebuildsWithStoredPicture) {
    CameraPage page(FakeCaptureService::Cameras::BackOnly);
    auto& c = page.show("cam");
    page.takePicture(c);
    // Holding the session keeps it alive after the component lets go of it. It can then still be
    // asked whether it runs, and its address cannot be reused by the second session compared
    // below.
    auto first = CameraPage::lastSession();

    base::NotificationCenter::defaultCenter().post(base::AppDidEnterBackground);
    EXPECT_TRUE(c.uicomponent->subviews().empty());
    // The members must be released, not merely taken off the screen, since a start that finds the
    // views standing builds nothing.
    EXPECT_FALSE(c.session || c.photoView || c.snapBtn || c.cameraSwitchBtn || c.cameraView);
    EXPECT_FALSE(first->isRunning());

    base::NotificationCenter::defaultCenter().post(base::AppWillEnterForeground);
    loop().advance(0.01);
    ASSERT_TRUE(c.photoView);
    EXPECT_TRUE(c.snapBtn->isSelected());
    auto second = CameraPage::lastSession();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isRunning());

    // With the back camera only, a switch keeps the session on it.
    c.switchCamera();
    EXPECT_EQ(second->currentDevice(), CameraPosition::Back);
    // The flag records what was asked for and not which device is in use, so it turns true
    // although the session stays on the back camera.
    EXPECT_TRUE(c.isUsingFrontFacingCamera);
}

TEST(CameraComponentTest, UnsafeIdNeitherWritesNorReadsAFile) {
    for (const std::string id : {"../", "sub/p", "..", "."}) {
        SCOPED_TRACE(id);
        CameraPage page;
        // The folder and a picture inside it exist beforehand, so "sub/p" is a path that could
        // really be read and written. Otherwise a missing folder alone would make the checks pass.
        std::filesystem::create_directories(page.file("sub"));
        testsupport::writePicture(page.file("sub/p"), 8, 8);
        const auto stored = base::Files::readBytes(page.file("sub/p"));
        const auto before = base::Files::list(page.folder());
        // "../" names a file beside the publication folder, unique to it.
        const std::string beside = base::Files::lastComponent(page.folder()) + "-photo";
        // For a folder named "abc" the id becomes "../abc-photo", which resolves to a file next to
        // that folder.
        const std::string objectId = id == "../" ? id + beside : id;
        auto& c = page.show(objectId);
        EXPECT_FALSE(c.photoPath());
        EXPECT_FALSE(c.photoView);   // nothing read back
        page.takePicture(c);
        // The picture shows, but no file is written or replaced.
        ASSERT_TRUE(c.photoView);
        EXPECT_TRUE(c.snapBtn->isSelected());
        EXPECT_EQ(base::Files::list(page.folder()), before);
        // The listing cannot reveal a file replaced under the same name, so the bytes are compared
        // as well.
        EXPECT_EQ(base::Files::readBytes(page.file("sub/p")), stored);
        EXPECT_FALSE(base::Files::exists(
            base::Files::appendComponent(base::Files::deletingLastComponent(page.folder()), beside)));
    }
}

// An id that names one of the publication's own files: the file is neither
// shown as an earlier picture nor replaced; a picture taken here that someone
// else replaced is not shown either.
TEST(CameraComponentTest, AnIdNamingAPublicationFileNeitherReadsNorReplacesIt) {
    // The first file is not an image, but the second is a valid picture, so failing to decode
    // cannot be the only reason for not showing it.
    for (const std::string id : {"book.dat", "cover.jpg"}) {
        SCOPED_TRACE(id);
        CameraPage page;
        if (id == "book.dat")
            ASSERT_TRUE(base::Files::writeAtomic(page.file(id), std::string("page pack")));
        else
            testsupport::writePicture(page.file(id), 16, 12);
        const auto before = base::Files::readBytes(page.file(id));
        auto& c = page.show(id);
        EXPECT_FALSE(c.photoView) << "no earlier picture";
        EXPECT_FALSE(c.snapBtn->isSelected());
        page.takePicture(c);
        ASSERT_TRUE(c.photoView);   // the picture shows, and goes to the album
        EXPECT_TRUE(c.snapBtn->isSelected());
        EXPECT_EQ(base::Files::readBytes(page.file(id)), before);
        page.load({cameraObject(id)});
        EXPECT_FALSE(page.camera(id).photoView);
    }

    CameraPage page;
    page.takePicture(page.show("cam"));
    // The replacement is a valid picture under the right id, so neither its name nor its format
    // tells it apart from the component's own.
    testsupport::writePicture(page.file("cam"), 16, 12);   // replaced behind the camera's back
    const auto replaced = base::Files::readBytes(page.file("cam"));
    page.load({cameraObject("cam")});
    auto& c = page.camera("cam");
    EXPECT_FALSE(c.photoView);
    page.takePicture(c);
    EXPECT_EQ(base::Files::readBytes(page.file("cam")), replaced);
}

TEST(CameraComponentTest, StoredOrientationIsReadOnlyWhenItIsACodeAndFrameworkKeysAreNotOverwritten) {
    struct Case {
        base::Value stored;
        gfx::ImageOrientation shown;
    } const cases[] = {
        {base::Value(5), gfx::ImageOrientation::DownMirrored},
        {base::Value(9), gfx::ImageOrientation::Up},
        {base::Value("6"), gfx::ImageOrientation::Up},
        {base::Value(6.0), gfx::ImageOrientation::Up},
    };
    for (const auto& k : cases) {
        CameraPage page;
        page.takePicture(page.show("cam"));
        // The value is set after the picture is taken, because a back camera picture clears the
        // entry. Of the four, only the integer 5 is accepted; 9 is no orientation code, and "6"
        // and 6.0 have the wrong kind.
        base::UserDefaults::standard().set("cam", k.stored);
        page.load({cameraObject("cam")});
        auto& c = page.camera("cam");
        ASSERT_TRUE(c.photoView && c.photoView->image());
        EXPECT_EQ(c.photoView->image()->orientation(), k.shown);
    }

    CameraPage page;
    base::UserDefaults::standard().set("SStaticFontSize", 18);
    auto& c = page.show("SStaticFontSize");
    // Only a front picture stores a code, so the switch is needed to provoke a write. At status
    // bar orientation 1 that code would be 6, and it would replace the 18.
    c.switchCamera();
    page.takePicture(c);
    ASSERT_TRUE(c.photoView);
    EXPECT_EQ(base::UserDefaults::standard().get("SStaticFontSize").asInt(), 18);
}

} // namespace camera_component_test
