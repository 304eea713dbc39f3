#pragma once
// The drag surface and frame display of a turning picture sequence.
//
// An invisible scroll view fills the view; above it an image view, which
// takes no touches, shows the current frame stretched over the view. The
// scroll content is four laps long along the drag axis (a lap is the frame
// spacing times the number of frames) and starts one lap in. Every change of
// the scroll offset of more than `speed` points from the reference offset
// steps one frame, however far it went, and makes that offset the reference.
// When a drag or its deceleration ends, the offset jumps by a lap back
// towards the middle (a lap forward from the first lap, a lap back from the
// next three), which steps one more frame in the direction of the jump.
//
// The frame index wraps at both ends. Without auto rotation the wrapping
// step itself shows nothing new and reports nothing: going forward past the
// last frame passes over frame 0 and shows frame 1 next. With auto rotation
// the view steps every 0.05 s by itself, in its direction, and the wrap
// shows the frame it lands on.
//
// Each frame shown is decoded anew from its file (only one is held) and
// reported to the delegate. A frame whose file cannot be read leaves the
// display empty and is still reported.
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui { class ImageView; }

// Told of every frame the view shows.
class SphereViewDelegate {
public:
    virtual ~SphereViewDelegate() = default;
    virtual void didShowPicIndex(int index) = 0;
};

class SphereView : public ui::View, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit SphereView(const gfx::Rect& frame);

public:
    // The view with its scroll view and, above it, its image view, both
    // filling it; no frames yet.
    static base::Strong<SphereView> initWithFrame(const gfx::Rect& frame);
    ~SphereView() override;

    // Lays out the drag surface for the frame paths and shows frame 0 (an
    // empty list lays out nothing); then starts the auto rotation when it is
    // on. Called once. An empty path stands for a frame without a file.
    void setPatharray(const std::vector<std::string>& paths);
    // One step of the auto rotation.
    void timerUpdate();
    // A lap back towards the middle of the content (see above).
    void resetContentpos(ui::ScrollView* scrollView);
    // Wraps the index and shows its frame (see above).
    void updateAnimationView();
    // Ends the auto rotation; nothing when it is not running.
    void stopTimer();

    // ---- scroll view ----
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    // ---- fields ----
    std::vector<std::string> patharr;      // full frame paths
    base::Strong<ui::ImageView> aniview;   // the frame display
    base::Strong<ui::ScrollView> scrview;  // the drag surface
    int currentOffset = 0;                 // reference offset along the drag axis
    int imageIndex = 0;                    // current frame
    int sequenceSize = 0;                  // number of frames
    int imageSpacing = 10;                 // points of content per frame
    base::Strong<base::Timer> _timer;      // the auto rotation, while it runs
    bool isVertical = false;               // the drag axis is vertical
    bool _isClockWise = false;             // auto rotation goes forward
    bool _isAutoRotation = false;          // the view turns by itself
    std::weak_ptr<SphereViewDelegate> delegate;
    int speed = 5;                         // points of scroll per frame step

    void setIsVertical(bool value) { isVertical = value; }
    void setIsClockWise(bool value) { _isClockWise = value; }
    void setIsAutoRotation(bool value) { _isAutoRotation = value; }
    void setDelegate(const std::weak_ptr<SphereViewDelegate>& value) { delegate = value; }
    void setSpeed(int value) { speed = value; }

    // Points of content of one lap (spacing × frames).
    int lap() const;

protected:
    void teardown() override;

private:
    float axisOffset(const ui::ScrollView& scrollView) const;
    // Decodes frame `index` into the display (none for no such frame).
    void display(int index);
};
