#pragma once
// The photo gallery: the record's photos side by side in a paging strip,
// each showing the rectangle of its picture the author chose, scaled to the
// gallery's width (what lies below the photo area is cut), with optional
// page dots 30 points from the bottom.
//
// A single tap or an opening pinch lifts the strip to full screen (the page
// view): there every photo shows whole, fitted into the screen and never
// enlarged, over a black backdrop, with a top bar (title, close and share
// buttons) and a description line; the current photo's sound plays with a
// ring that fills over the sound icon; a photo marked for centre zoom grows
// to twice its size. The close button or a closing pinch brings the strip
// back into the page.
//
// While a photo is full screen the gallery says so with "PhotoFullscreenChange"
// (object YES when it lifts, NO when it starts back or the gallery goes while
// still lifted): the control panel over the page stands aside meanwhile, so
// the bar's close and share buttons take their taps.
//
// Layout numbers (W0 × H0 the photo area: the object's size, 30 points
// shorter with page dots; W × H the page view's size, measured once):
//   - dots (0, height − 30, width, 24); photo i at (i × W0, 0, W0, H0), its
//     picture at (−S.x × k, −S.y × k, O.w × k, O.h × k) with S the shown
//     rectangle, O the picture's size and k = W0 / S.w (1 when S.w is 0);
//   - full screen: top bar (0, 0, W, 44) with the close button at
//     (W − 55, 6, 32, 32) and the share button 45 points left of it at
//     (…, 4, 36, 36); title (0, 0, W, 44), system 16; description
//     (0, H − 44, W, 44), system 14;
//   - sound icon 60 × 60: in the page at (20, H0 − 80), in full screen at
//     (60, 655) of the page view.
// Moves: 0.75 s for the strip, 0.35 s (to full screen) or 0.5 s (back) for
// the photos, 0.3 s fades, 2.5 s centre zoom.
//
// Sound: it plays only in full screen, from the start each time its photo
// reaches full screen or becomes current there, and stops at every pinch,
// return and photo change. A page stop ends the progress count only.
//
// A pinch takes the backdrop, bars and sound away when it begins; one that
// ends without moving the strip (opening while full screen, closing in the
// page, or too small) brings them back as the photo's place has them. Bars
// and backdrop go together on the way back, whichever of them shows, and a
// fade cut short by a newer one leaves the newer one's result.
//
// Files: photos and sounds are looked up in the object's folder inside the
// publication folder (a name leaving it gives no file). An index without an
// entry in one of the record's lists reads as none: nothing shows, plays or
// is shared for it.
#include "components/image/KXPageControl.h"

#include "page/Component.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PinchFullscreenView.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PhotosResizeEntity;
namespace base { class Timer; }
namespace media { class AudioPlayer; }
namespace ui {
class ImageView;
class Label;
class PanGestureRecognizer;
class ProgressIndicator;
}

class PhotosResizeComponent : public Component,
                              public ui::ScrollViewDelegate,
                              public KXPageControlDelegate,
                              public ui::PinchFullscreenViewDelegate,
                              public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PhotosResizeComponent();

public:
    ~PhotosResizeComponent() override;

    static constexpr float kDotsRoom = 30;
    static constexpr float kDotsHeight = 24;
    static constexpr float kBarHeight = 44;
    static constexpr float kIconSide = 60;
    static constexpr float kIconMargin = 20;
    static constexpr gfx::Point kFullscreenIcon{60, 655};
    static constexpr double kStripMove = 0.75;
    static constexpr double kPhotosToFullscreen = 0.35;
    static constexpr double kPhotosToOriginal = 0.5;
    static constexpr double kFade = 0.3;
    static constexpr double kZoom = 2.5;
    static constexpr double kProgressTick = 0.01;
    static constexpr const char* kShareContent = "应用分享";
    static constexpr int kShareType = 8;

    // Root view, page dots and the pinch-to-fullscreen view (any other
    // record than a PhotosResizeEntity leaves it without views).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The first container with a page builds the layout.
    void setContainer(const base::Strong<KXContainer>& container) override;
    // Page start: every photo's picture is decoded.
    void beginView() override;
    // Page stop: the progress count ends; the sound goes on.
    void stop() override;

    void setViewContent();
    void setImage();
    void closeBtnClicked();
    void shareBtnClicked();
    void checkShowAudio();
    void hideAudio();
    void stopAudio();
    void myProgressTask();
    void zoomCurImg(bool showBackground);
    void viewChangeToFullscreen();
    void viewChangeToOriginal();
    void setFullscreenImgRect(int index);
    void setOriginalImgRect(int index);
    void beginPinch();
    void endPinch() {}
    void showBarView();
    void hideBarView();
    void showBgView();
    void hideBarAndBgView();
    void tap() {}
    void panGestureRecognizer() {}

    // ---- delegates ----
    void scrollViewWillBeginDragging(ui::ScrollView*) override {}
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void pageControlValueChange(int) override {}
    void pinchViewWillMoveToFullscreen(ui::PinchFullscreenView* view) override;
    void pinchViewDidMoveToFullscreen(ui::PinchFullscreenView* view) override;
    void pinchViewWillMoveToOriginal(ui::PinchFullscreenView* view) override;
    void pinchViewDidMoveToOriginal(ui::PinchFullscreenView* view) override;
    void pinchViewDidReceiveTap(ui::PinchFullscreenView* view) override;
    void pinchViewBeginPinch(ui::PinchFullscreenView* view) override;
    void pinchViewEndPinch(ui::PinchFullscreenView* view) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;

    // The file of `name` in the photo folder, or none.
    std::optional<std::string> mediaFile(const std::string& name) const;
    // Entry `index` of the centre-zoom list read as a flag (NO without one).
    bool isZoomed(int index) const;
    // The frame image view `index` takes in the page.
    gfx::Rect originalImageFrame(int index) const;

    // ---- fields ----
    base::Strong<ui::Label> titleLab() const { return _titleLab.lock(); }
    base::Strong<ui::Label> decLab() const { return _decLab.lock(); }
    base::Strong<ui::View> componentView() const { return _componentView.lock(); }
    base::Strong<ui::View> topBarView() const { return _topBarView.lock(); }
    base::Strong<ui::View> blackBgView() const { return _blackBgView.lock(); }
    base::Strong<ui::ImageView> audioImg;
    base::Strong<KXPageControl> curPageControl() const { return _curPageControl.lock(); }
    base::Strong<ui::PinchFullscreenView> pressView() const { return _pressView.lock(); }
    base::Strong<ui::ScrollView> curScrollView() const { return _curScrollView.lock(); }
    float scrWidth = 0;
    float scrHeight = 0;
    int count = 0;
    int curIndex = 0;
    bool isLoad = false;
    gfx::Rect originalRect;
    std::vector<std::string> showImgRectArr;
    std::vector<std::string> imgOriSizeArr;
    std::vector<base::Strong<ui::ImageView>> imgArray;
    std::vector<base::Strong<ui::View>> imgBgArray;
    std::vector<std::string> imgSourceArray;
    base::Strong<ui::PanGestureRecognizer> panGesture;
    base::Strong<media::AudioPlayer> audioPlayer;
    base::Strong<ui::ProgressIndicator> HUD;
    float progress = 0;
    float duration = 0;
    base::Strong<base::Timer> timer;
    std::shared_ptr<PhotosResizeEntity> entity;

    const std::shared_ptr<PhotosResizeEntity>& getEntity() const { return entity; }
    void setEntity(const std::shared_ptr<PhotosResizeEntity>& value) { entity = value; }

protected:
    void teardown() override;

private:
    // The page view (the full-screen area) of the container's page.
    base::Strong<ui::View> rootView() const;
    bool isFullscreen() const;
    // Tells the panel over the page that a photo lifted (YES) or came back.
    void postFullscreenChange(bool lifted);
    // Entry `index` of a list, or none.
    static const std::string* entryOf(const std::vector<std::string>& list, int index);
    // After a pinch that moved nothing: what its start took away comes back
    // as the photo's place has it (full screen: sound, backdrop and bars; in
    // the page: the sound icon).
    void restoreAfterPinch();
    void bringBarsToFront();

    base::Weak<ui::Label> _titleLab;
    base::Weak<ui::Label> _decLab;
    base::Weak<ui::View> _componentView;
    base::Weak<ui::View> _topBarView;
    base::Weak<ui::View> _blackBgView;
    base::Weak<KXPageControl> _curPageControl;
    base::Weak<ui::PinchFullscreenView> _pressView;
    base::Weak<ui::ScrollView> _curScrollView;
    base::Weak<ui::View> _root;
    // A lift was announced and its end not yet.
    bool _liftAnnounced = false;
    // A move began since the last pinch began.
    bool _movedSincePinch = false;
};
