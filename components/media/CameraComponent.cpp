/*
 * Runs a capture session inside the object's view and turns a still into a shown picture, a
 * recorded file, an orientation code and an album entry. `play` builds the views and starts the
 * session; teardownAVCapture takes both down but leaves an observer that calls `play` on the
 * return to the foreground, while teardown leaves none. The shutter's selected state means that a
 * picture is shown, and `snap` reads it to choose between removing that picture and taking a new
 * one. Callbacks hold the component weakly.
 */
#include "components/media/CameraComponent.h"

#include "components/media/CameraEntity.h"

#include "page/KXDefaultRecord.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <cstdio>

namespace {

// Names the delayed setLayer call, so that takeViewsDown can cancel that call alone.
constexpr const char* kSetLayer = "setLayer";

// Which files in publication folders are pictures this framework wrote. A
// camera object's file is named after its id, which the publication chooses,
// so the id may name one of the publication's own files ("book.dat", a
// picture, a film). Every picture written leaves a record in the support
// folder (the framework's own, out of a publication's reach): the picture's
// path, its size and a hash of its bytes. A file is read as an earlier
// picture, and replaced by a new one, only when such a record matches it;
// a file without a matching record is left alone, so the publication's own
// files are never read as pictures nor overwritten.
namespace photos {

// The limit readOwn passes when it reads a picture back: 64 × 1024 × 1024 = 67,108,864 bytes.
constexpr std::size_t kMaxPhotoBytes = 64u * 1024u * 1024u;

// Mixes in each byte by XOR and then multiplies, wrapping modulo 2^64. The result names the record
// files and is written into them, so a change to either constant would leave the existing records
// unmatched.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminating zero. Padding keeps the length fixed: 255 becomes
    // 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Hashing the whole path gives a file name of fixed length without any character of the
// publication's id. Should two paths share a hash, the full path inside the record still tells
// them apart.
std::string recordPath(const std::string& photo) {
    const std::string folder = base::Files::appendComponent(base::Files::support(), "camera");
    const auto* p = reinterpret_cast<const std::uint8_t*>(photo.data());
    return base::Files::appendComponent(folder, hex(fnv1a(p, photo.size())));
}

// The path on one line, then the size and the hash of the bytes on the next. readOwn compares this
// text as a whole, so a change of format would disown every picture recorded before.
std::string recordText(const std::string& photo, const base::Bytes& bytes) {
    return photo + "\n" + std::to_string(bytes.size()) + " " + hex(fnv1a(bytes.data(), bytes.size())) + "\n";
}

// The bytes of the file at path when it is a picture recorded as written
// here; none otherwise.
std::optional<base::Bytes> readOwn(const std::string& path) {
    // The small record is read first, so a file that has none is never loaded.
    auto record = base::Files::readText(recordPath(path), 64 * 1024);
    if (!record) return std::nullopt;
    auto bytes = base::Files::readBytes(path, kMaxPhotoBytes);
    // The text is built anew from the present bytes, so a file altered since it was recorded no
    // longer matches.
    if (!bytes || *record != recordText(path, *bytes)) return std::nullopt;
    return bytes;
}

// Writes the picture when no file is at path, or the file there is one
// written here; records it. A picture whose record cannot be kept is
// removed again, so that no unrecorded picture is left to block the next.
bool write(const std::string& path, const base::Bytes& jpeg) {
    if (base::Files::exists(path) && !readOwn(path)) {
        TRACE("camera: %s is not a picture taken here; it is left as it is", path.c_str());
        return false;
    }
    const std::string record = recordPath(path);
    // The record's folder is made before the picture is touched; if that fails, whatever is at the
    // path stays as it was.
    if (!base::Files::createDirectories(base::Files::deletingLastComponent(record))) return false;
    if (!base::Files::writeAtomic(path, jpeg)) return false;
    if (base::Files::writeAtomic(record, recordText(path, jpeg))) return true;
    base::Files::remove(path);
    return false;
}

} // namespace photos

} // namespace

CameraComponent::CameraComponent() = default;
CameraComponent::~CameraComponent() = default;

// The codes returned must stay within 4 to 7, since storedOrientation ignores others. A result of
// 0 makes didCapture leave the picture unturned and remove the stored code.
int CameraComponent::mirroredOrientation(int previewOrientation) {
    switch (previewOrientation) {
    case 1: return int(gfx::ImageOrientation::LeftMirrored);    // portrait
    case 2: return int(gfx::ImageOrientation::RightMirrored);   // portrait upside down
    case 3: return int(gfx::ImageOrientation::DownMirrored);    // landscape right
    case 4: return int(gfx::ImageOrientation::UpMirrored);      // landscape left
    default: return 0;
    }
}

// Only an empty view with a tap recognizer is made here; the camera is not touched until `play`.
void CameraComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    cameraEntity = std::dynamic_pointer_cast<CameraEntity>(record);
    auto view = ui::View::create();
    setUicomponent(view);
    auto weak = weakSelf<CameraComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
}

gfx::Rect CameraComponent::objectBounds() const {
    if (!cameraEntity) return {};
    return {0, 0, float(base::toIntSaturating(cameraEntity->width)),
            float(base::toIntSaturating(cameraEntity->height))};
}

// The id is used as the file name as it stands, without an extension. A returned path says nothing
// about whether the file exists.
std::optional<std::string> CameraComponent::photoPath() const {
    if (!cameraEntity || cameraEntity->rootPath.empty() || !base::Files::isSafeComponent(cameraEntity->entityid))
        return std::nullopt;
    return base::Files::appendComponent(cameraEntity->rootPath, cameraEntity->entityid);
}

std::optional<int> CameraComponent::storedOrientation() const {
    if (!cameraEntity || cameraEntity->entityid.empty() || KXDefaultRecord::isReservedKey(cameraEntity->entityid))
        return std::nullopt;
    // The entry is filed under an id chosen by the publication, so its kind and range are checked
    // before it is used as an orientation.
    const base::Value value = base::UserDefaults::standard().get(cameraEntity->entityid);
    if (value.kind() != base::Value::Kind::Int) return std::nullopt;
    const auto code = value.asInt64();
    if (code < 4 || code > 7) return std::nullopt;
    return int(code);
}

// No code removes the entry; otherwise a back-camera picture would later be shown with the
// orientation of an earlier front-camera one.
void CameraComponent::storeOrientation(std::optional<int> code) {
    // Ids equal to the framework's own entries never overwrite them.
    if (!cameraEntity || cameraEntity->entityid.empty() || KXDefaultRecord::isReservedKey(cameraEntity->entityid))
        return;
    auto& defaults = base::UserDefaults::standard();
    if (code)
        defaults.set(cameraEntity->entityid, *code);
    else
        defaults.remove(cameraEntity->entityid);
    defaults.synchronize();
}

void CameraComponent::play() {
    // cameraView doubles as the sign that the views stand; takeViewsDown resets it, which lets
    // `play` build them again.
    if (!cameraEntity || !uicomponent || cameraView) return;
    const gfx::Rect bounds = objectBounds();
    const int width = int(bounds.size.width), height = int(bounds.size.height);
    auto weak = weakSelf<CameraComponent>();

    cameraView = ui::View::create();
    cameraSwitchBtn = ui::Button::create(ui::ButtonType::Custom);
    snapBtn = ui::Button::create(ui::ButtonType::Custom);
    cameraSwitchBtn->setImage(gfx::Image::named("cameraswitch.png"), ui::ControlStateNormal);
    cameraSwitchBtn->setImage(gfx::Image::named("cameraswitchd.png"), ui::ControlStateHighlighted);
    cameraSwitchBtn->setFrame({0, 0, kButtonSide, kButtonSide});
    snapBtn->setImage(gfx::Image::named("camera.png"), ui::ControlStateNormal);
    snapBtn->setImage(gfx::Image::named("camerad.png"), ui::ControlStateHighlighted);
    snapBtn->setImage(gfx::Image::named("camerastop.png"), ui::ControlStateSelected);
    // Half the button's side is 31, so a width of 320 gives x = 160 - 31 = 129 and the button's
    // centre at 160. The halving is done in whole numbers.
    snapBtn->setFrame({float(width / 2 - 31), float(height) - kButtonSide, kButtonSide, kButtonSide});
    cameraSwitchBtn->addTarget(weak, [weak] { if (auto me = weak.lock()) me->switchCamera(); },
                               ui::ControlEventTouchUpInside);
    snapBtn->addTarget(weak, [weak] { if (auto me = weak.lock()) me->snap(); }, ui::ControlEventTouchUpInside);

    cameraView->setFrame(bounds);
    uicomponent->addSubview(cameraView);
    uicomponent->addSubview(cameraSwitchBtn);
    uicomponent->addSubview(snapBtn);

    auto& center = base::NotificationCenter::defaultCenter();
    // `play` runs again after each return to the foreground, and teardownAVCapture leaves the
    // rotation observer in place, so old registrations are dropped before new ones are made.
    rotateObserver_.remove();
    backgroundObserver_.remove();
    rotateObserver_ = center.addObserver(weak, base::DeviceOrientationDidChange, {}, [weak](const base::Notification&) {
        if (auto me = weak.lock()) me->didRotate();
    });
    backgroundObserver_ = center.addObserver(weak, base::AppDidEnterBackground, {}, [weak](const base::Notification&) {
        if (auto me = weak.lock()) me->teardownAVCapture();
    });
    // Its work is done once the views are being built; teardownAVCapture registers it again.
    foregroundObserver_.remove();

    // The picture taken on an earlier visit.
    if (auto path = photoPath(); path && base::Files::exists(*path)) {
        const auto bytes = photos::readOwn(*path);
        gfx::ImagePtr image = bytes ? gfx::Image::fromBytes(*bytes) : nullptr;
        if (image) {
            if (auto code = storedOrientation()) image = image->withOrientation(gfx::ImageOrientation(*code));
        }
        if (bytes) {
            photoView = ui::ImageView::withImage(image);
            photoView->setFrame(bounds);
            uicomponent->addSubview(photoView);
            // The first press on the shutter then takes the stored picture away instead of
            // capturing a new one.
            snapBtn->setSelected(true);
        }
    }
    // The photo view was added after the buttons and fills the object, so it would cover them.
    uicomponent->bringSubviewToFront(snapBtn.get());
    uicomponent->bringSubviewToFront(cameraSwitchBtn.get());

    session = media::CaptureService::create();
    if (!session || !session->hasCamera()) {
        std::fprintf(stderr, "camera: no camera to capture from\n");
        session.reset();
        // Removes the views just built and leaves the foreground observer, so the camera is looked
        // for again at the next return to the foreground.
        teardownAVCapture();
        return;
    }
    startObserver_.remove();
    // Registered before the session starts, so that its start is not missed, and limited to
    // notifications from this session.
    startObserver_ = center.addObserver(weak, base::CaptureDidStartRunning, base::Value::object(session),
                                        [weak](const base::Notification&) {
                                            if (auto me = weak.lock()) me->setLayer();
                                        });
    // The live picture, stretched to fill the object over a black ground.
    previewLayer = ui::ImageView::create(cameraView->bounds());
    previewLayer->setBackgroundColor(gfx::Color::black());
    previewLayer->setContentMode(ui::ContentMode::ScaleToFill);
    cameraView->setClipsToBounds(true);
    cameraView->addSubview(previewLayer);
    session->setPreviewHandler([weak](const gfx::ImagePtr& picture) {
        if (auto me = weak.lock(); me && me->previewLayer) me->previewLayer->setImage(picture);
    });
    session->start();
    // A new session begins with this flag false, because switchCamera derives the wanted camera
    // from it and didCapture decides on mirroring by it.
    isUsingFrontFacingCamera = false;
    setLayer();
    // The orientation is set at once, on the start notification and once more after this delay.
    // The key lets takeViewsDown withdraw the call when the views go first.
    base::RunLoop::main().performAfter(kSecondSetLayerDelay, weak, [weak] {
        if (auto me = weak.lock()) me->setLayer();
    }, kSetLayer);
}

void CameraComponent::setLayer() {
    const int orientation = ui::Application::shared().statusBarOrientation();
    // Any other orientation value leaves the session's last preview orientation in force.
    if (session && orientation >= 1 && orientation <= 4) session->setPreviewOrientation(orientation);
}

void CameraComponent::didRotate() { setLayer(); }

void CameraComponent::snap() {
    // Without a session, a service is created just to ask whether there is a camera. It takes no
    // picture: the check for a session further down returns first.
    auto source = session ? session : media::CaptureService::create();
    if (!source || !source->hasCamera()) {
        ui::Alert::create("", "Camera not avilable!", {}, "OK", {"Cancel"})->show();
        return;
    }
    if (snapBtn && snapBtn->isSelected()) {
        // The view leaves the screen but is kept, and didCapture gives it the next image.
        if (photoView) photoView->removeFromSuperview();
        snapBtn->setSelected(false);
        setLayer();
        return;
    }
    if (!session) return;
    auto weak = weakSelf<CameraComponent>();
    // The weak reference is locked only in the posted block, so the component is neither used nor
    // released on the capture thread.
    session->captureStill([weak](std::optional<media::CaptureService::Jpeg> jpeg) {
        // On the capture thread: everything else happens on the main one.
        base::RunLoop::main().postFromAnyThread([weak, jpeg = std::move(jpeg)] {
            if (auto me = weak.lock()) me->didCapture(jpeg);
        });
    });
}

void CameraComponent::didCapture(const std::optional<media::CaptureService::Jpeg>& jpeg) {
    // The component may have been torn down between the shutter press and this call, and teardown
    // clears cameraEntity.
    if (!jpeg || !uicomponent || !cameraEntity) return;
    gfx::ImagePtr image = gfx::Image::fromBytes(*jpeg);
    if (!image) return;
    const gfx::Rect bounds = uicomponent->bounds();
    if (isUsingFrontFacingCamera) {
        // With the preview in portrait (1) the picture becomes LeftMirrored and that code is
        // stored. The JPEG bytes are written unchanged, so the stored code is what brings the
        // mirroring back on a later visit.
        const int code = mirroredOrientation(session ? session->previewOrientation() : 0);
        if (code) image = image->withOrientation(gfx::ImageOrientation(code));
        storeOrientation(code ? std::optional<int>(code) : std::nullopt);
    } else {
        storeOrientation(std::nullopt);
    }
    if (!photoView)
        photoView = ui::ImageView::withImage(image);
    else
        photoView->setImage(image);
    photoView->setFrame({0, 0, bounds.size.width, bounds.size.height});
    // Needed for a reused view too, since `snap` may have taken it off. Being added last puts it
    // above the buttons, which are therefore raised again below.
    uicomponent->addSubview(photoView);
    // The book folder may be read-only: a failed write goes unreported.
    if (auto path = photoPath()) photos::write(*path, *jpeg);
    if (snapBtn) {
        uicomponent->bringSubviewToFront(snapBtn.get());
        snapBtn->setSelected(true);
    }
    if (cameraSwitchBtn) uicomponent->bringSubviewToFront(cameraSwitchBtn.get());
    // The album receives the image as shown, with its mirrored orientation, whether or not the
    // file could be written.
    ui::PhotoAlbum::save(photoView->image());
}

void CameraComponent::switchCamera() {
    // The flag still holds the camera in use here, so the opposite one is asked for before the
    // flag is turned over.
    const auto wanted = isUsingFrontFacingCamera ? media::CameraPosition::Back : media::CameraPosition::Front;
    if (session) session->selectDevice(wanted);
    isUsingFrontFacingCamera = !isUsingFrontFacingCamera;
}

void CameraComponent::takeViewsDown() {
    // Cancels only the delayed setLayer; teardown cancels everything else scheduled for this
    // component.
    base::RunLoop::main().cancel(this, kSetLayer);
    for (auto* button : {cameraSwitchBtn.get(), snapBtn.get()}) {
        if (!button) continue;
        // The component is removed as a target before the button is released, so a button still
        // held elsewhere no longer calls it.
        button->removeTarget(this);
        button->removeFromSuperview();
    }
    if (cameraView) cameraView->removeFromSuperview();
    if (photoView) photoView->removeFromSuperview();
    cameraView.reset();
    cameraSwitchBtn.reset();
    snapBtn.reset();
    photoView.reset();
}

void CameraComponent::stopSession() {
    // The start observer goes first, so that setLayer is not called for a session on its way out.
    startObserver_.remove();
    if (session) {
        if (session->isRunning()) session->stop();
        // An empty handler ends the delivery of live pictures before the layer they are drawn into
        // is released. The old handler also checks previewLayer, in case a picture is still on its
        // way.
        session->setPreviewHandler({});
    }
    if (previewLayer) previewLayer->removeFromSuperview();
    previewLayer.reset();
    session.reset();
}

void CameraComponent::teardownAVCapture() {
    auto weak = weakSelf<CameraComponent>();
    foregroundObserver_.remove();
    foregroundObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        weak, base::AppWillEnterForeground, {}, [weak](const base::Notification&) {
            if (auto me = weak.lock()) me->play();
        });
    // Nothing is left to stop while in the background, and `play` registers this observer again.
    // The rotation observer may stay, because setLayer does nothing without a session.
    backgroundObserver_.remove();
    takeViewsDown();
    stopSession();
}

// Unlike teardownAVCapture, this also drops the foreground and rotation observers, so no
// notification can start the camera again. The record goes after the views and the session, and
// from then on `play` and didCapture return at their first check.
void CameraComponent::teardown() {
    rotateObserver_.remove();
    backgroundObserver_.remove();
    startObserver_.remove();
    foregroundObserver_.remove();
    base::RunLoop::main().cancel(this);
    takeViewsDown();
    stopSession();
    cameraEntity.reset();
    Component::teardown();
}
