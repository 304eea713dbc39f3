#pragma once
// Tap-to-focus picture zoom: a tap on one of the views it is installed on
// shows that view's picture enlarged over a screen.
//
// The delegate answers, for the tapped view: the picture to show first, the
// file of the full picture, the frame the picture ends at (in the parent
// screen's view) and the screen over whose view it is shown. A tap with no
// picture or no screen shows nothing.
//
// Showing: a full-size layer over the parent's view takes touches; on it the
// picture starts at the tapped view's place and grows to the final frame in
// kDuration seconds. Meanwhile the full picture is decoded on a worker and,
// when it arrives (on the main thread), replaces the first picture. A tap
// on the layer closes it at once. One picture is shown at a time.
//
// The delegate link is non-owning; the views it is installed on are not
// kept either.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ImageView;
class TapGestureRecognizer;
class View;
class ViewController;

class TapToFocusZoomDelegate {
public:
    virtual ~TapToFocusZoomDelegate() = default;
    virtual gfx::ImagePtr tapToFocusImageForView(View* view) = 0;
    // The file of the full picture; none to keep the first picture.
    virtual std::optional<std::string> tapToFocusPathForView(View* view) = 0;
    virtual gfx::Rect tapToFocusFinalFrameForView(View* view) = 0;
    virtual base::Strong<ViewController> tapToFocusParentViewController(View* view) = 0;
};

class TapToFocusZoom : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit TapToFocusZoom(const std::weak_ptr<TapToFocusZoomDelegate>& delegate);

public:
    ~TapToFocusZoom() override;
    static base::Strong<TapToFocusZoom> create(const std::weak_ptr<TapToFocusZoomDelegate>& delegate) {
        return base::make<TapToFocusZoom>(delegate);
    }

    static constexpr double kDuration = 0.3;

    // Each view is made to take touches and gets one tap recogniser; a view
    // it is installed on already is left as it is.
    void install(const std::vector<base::Strong<View>>& views);
    bool isInstalledOn(const View* view) const;

    // What a tap on an installed view does.
    void focus(View* view);
    // Takes the shown picture away (nothing when none is shown).
    void close();

    bool isShowing() const { return overlay_ != nullptr; }
    // The layer over the parent's view and the picture on it, while shown.
    const base::Strong<View>& overlay() const { return overlay_; }
    const base::Strong<ImageView>& imageView() const { return imageView_; }

protected:
    void teardown() override;

private:
    struct Installed {
        base::Weak<View> view;
        base::Weak<TapGestureRecognizer> tap;
    };

    std::weak_ptr<TapToFocusZoomDelegate> delegate_;
    std::vector<Installed> installed_;
    base::Strong<View> overlay_;
    base::Strong<ImageView> imageView_;
    // Counts the pictures shown, so that a full picture decoded for an
    // earlier one is not put on a later one.
    unsigned shown_ = 0;
};

} // namespace ui
