#pragma once
// The component of a camera object: the live picture of the camera fills the
// object, with a shutter button at the bottom centre and a button that
// switches between the back and the front camera at the top left.
//
// A picture taken is shown in place of the live picture, kept as a JPEG file
// named after the object's id in the publication folder (only when the id is
// a single safe file-name component; otherwise the picture is neither written
// nor read back) and saved to the photo album. A front-camera picture is
// shown mirrored; its orientation code (4 to 7) is kept in the user defaults
// under the object's id, so a later visit shows the file the same way. The
// shutter button on a shown picture takes it away (file and code stay) and
// shows the live picture again.
//
// The capture's completion arrives on the capture thread; the file, the
// user defaults and the views are dealt with on the main thread.
//
// Moving to the background stops the capture and takes every view down; the
// return to the foreground builds them anew. Without a camera the object
// shows nothing, and the shutter says "Camera not avilable!".
#include "page/Component.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/media/CaptureService.h"

#include <memory>
#include <optional>
#include <string>

class CameraEntity;
namespace ui { class Button; class ImageView; class View; }

class CameraComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CameraComponent();

public:
    ~CameraComponent() override;

    static constexpr float kButtonSide = 62;
    static constexpr double kSecondSetLayerDelay = 0.5;

    // The picture's orientation code for a front-camera picture taken with
    // the preview in this orientation (1 to 4); 0 for any other value.
    static int mirroredOrientation(int previewOrientation);

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // Builds the views, shows the stored picture and starts the capture. A
    // call while the views stand (a behaviour may call it) changes nothing.
    void play() override;
    void snap();
    void switchCamera();
    void setLayer();
    void didRotate();
    void teardownAVCapture();

    // The file of the stored picture; none when the id is not one safe
    // file-name component.
    std::optional<std::string> photoPath() const;

    // ---- fields ----
    base::Strong<ui::View> cameraView;
    base::Strong<ui::Button> cameraSwitchBtn;
    base::Strong<ui::Button> snapBtn;
    base::Strong<ui::ImageView> previewLayer;   // the live picture, in cameraView
    base::Strong<media::CaptureService> session;
    base::Strong<ui::ImageView> photoView;
    bool isUsingFrontFacingCamera = false;
    std::shared_ptr<CameraEntity> cameraEntity;

protected:
    void teardown() override;

private:
    void didCapture(const std::optional<media::CaptureService::Jpeg>& jpeg);
    void takeViewsDown();
    void stopSession();
    gfx::Rect objectBounds() const;
    // The stored orientation code (4 to 7) of the picture, if any.
    std::optional<int> storedOrientation() const;
    void storeOrientation(std::optional<int> code);

    base::ObserverToken rotateObserver_, backgroundObserver_, startObserver_, foregroundObserver_;
};
