#pragma once
// A rectangle on screen that draws, lays out its subviews and takes touches.
//
// Each view owns a layer: frame, bounds, center, transform, alpha, hidden
// and clipsToBounds are the layer's (the frame rule of layers applies, and
// the view's transform is affine and turns about the centre). Custom
// drawing (draw) is rendered into the layer's drawn contents in the display
// phase of a turn; layout (layoutSubviews) runs in the layout phase.
//
// Inside an animation block (View::animate, beginAnimations) setting frame,
// bounds, center, transform, alpha or backgroundColor changes the model at
// once and animates from the value shown.
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfx { class Context; }

namespace ui {

class Window;
class ViewController;
class GestureRecognizer;

enum class ContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
    FlexibleAll = 63,
};

// Options of View::animate. The curve sits in bits 16–19 with the legacy
// curve numbers (easeInOut 0, easeIn 1, easeOut 2, linear 3).
enum AnimationOptions : unsigned {
    AnimationOptionLayoutSubviews = 1u << 0,
    AnimationOptionAllowUserInteraction = 1u << 1,
    AnimationOptionCurveEaseInOut = 0u << 16,
    AnimationOptionCurveEaseIn = 1u << 16,
    AnimationOptionCurveEaseOut = 2u << 16,
    AnimationOptionCurveLinear = 3u << 16,
};

enum AnimationCurve : int {
    AnimationCurveEaseInOut = 0,
    AnimationCurveEaseIn = 1,
    AnimationCurveEaseOut = 2,
    AnimationCurveLinear = 3,
};

// Legacy view transitions: curl up is a page curl, curl down an uncurl.
enum class AnimationTransition : int { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

class View : public Responder {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    View();
    explicit View(const gfx::Rect& frame);

public:
    ~View() override;
    static base::Strong<View> create(const gfx::Rect& frame = {}) { return base::make<View>(frame); }

    const base::Strong<layer::Layer>& layer() const { return layer_; }

    // ---- geometry ----
    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const;
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const;
    void setCenter(gfx::Point center);
    gfx::AffineTransform transform() const;
    void setTransform(const gfx::AffineTransform& transform);

    // ---- appearance ----
    float alpha() const;
    void setAlpha(float alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    gfx::Color backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(gfx::Color color);
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode);

    bool userInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool multipleTouchEnabled = false;

    int tag = 0;
    // Depth-first, starting with the view itself.
    View* viewWithTag(int tag);

    unsigned autoresizingMask = AutoresizingNone;
    bool autoresizesSubviews = true;

    // ---- hierarchy ----
    View* superview() const { return superview_; }
    // The window above this view (the view itself for a window), or null.
    Window* window() const;
    // Back to front.
    const std::vector<base::Strong<View>>& subviews() const { return subviews_; }
    // Puts the view on top, moving it from any old parent. Adding a view to
    // itself or to one of its descendants is refused.
    void addSubview(const base::Strong<View>& view);
    void insertSubview(const base::Strong<View>& view, std::size_t index);
    void insertSubviewBelow(const base::Strong<View>& view, const View* sibling);
    void insertSubviewAbove(const base::Strong<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t i, std::size_t j);
    void removeFromSuperview();
    // Takes every view of the list out of its superview, as
    // removeFromSuperview does for each in list order, except that every
    // view hears it is leaving before any has left, and each superview's
    // list is compacted once: taking many views out of one parent costs one
    // pass, not one a view.
    static void removeFromSuperviews(const std::vector<base::Strong<View>>& views);
    bool isDescendantOfView(const View* view) const;   // itself included

    // ---- conversion (null: the window, or the root above the view) ----
    gfx::Point convertPointTo(gfx::Point p, const View* to) const;
    gfx::Point convertPointFrom(gfx::Point p, const View* from) const;
    gfx::Rect convertRectTo(const gfx::Rect& r, const View* to) const;
    gfx::Rect convertRectFrom(const gfx::Rect& r, const View* from) const;

    // ---- layout ----
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (if marked) and then its subviews, top-down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    virtual void sizeToFit();

    // ---- drawing ----
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const gfx::Rect&) { setNeedsDisplay(); }
    // Views that draw override both: hasCustomDrawing() answers YES and
    // draw() paints into a context of the bounds' size.
    virtual bool hasCustomDrawing() const { return false; }
    virtual void draw(gfx::Context& context, const gfx::Rect& rect);
    // Renders the view (model values, its own transform ignored) into an
    // image; none until a renderer is installed.
    gfx::ImagePtr renderImage(float scale = 0) const;
    using RenderHook = std::function<gfx::ImagePtr(const layer::Layer&, float scale)>;
    static void setRenderHook(RenderHook hook);

    // ---- hooks ----
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // ---- touches ----
    // p in this view's bounds space. None for a hidden, transparent
    // (alpha < 0.01) or non-interactive view, or one animated by a block
    // that does not allow interaction; otherwise pointInside (asked once),
    // then the subviews front to back, then the view itself.
    virtual base::Strong<View> hitTest(gfx::Point p, const Event* event);
    // Half-open test of the bounds.
    virtual bool pointInside(gfx::Point p, const Event* event);
    Responder* nextResponder() const override;

    void addGestureRecognizer(const base::Strong<GestureRecognizer>& recognizer);
    // As addGestureRecognizer, but at `index` in the list (its end when
    // the list is shorter).
    void insertGestureRecognizer(const base::Strong<GestureRecognizer>& recognizer, std::size_t index);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<base::Strong<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // YES for a view that handles its own touches as a whole (a web page):
    // the recognisers around it leave it its taps (see GestureRecognizer.h).
    virtual bool claimsTouches() const { return false; }
    // Touch delivery calls this on every view whose recognisers it is about
    // to gather for a new touch, before reading them: a view that makes its
    // recognisers only once a touch can reach them makes them here.
    virtual void prepareGestureRecognizers() {}

    // ---- the escape key ----
    // A desktop's Esc key closes what lies on top. A view that stands over
    // the screen to be closed again (a popup, a full-screen view, a
    // navigation view) closes itself here and answers YES; NO here.
    virtual bool performEscape() { return false; }
    // Offers Esc to the views of `root`'s tree, frontmost first: the
    // subviews from the last to the first, each before the view that holds
    // it. Hidden and transparent views, and what they hold, are passed
    // over. YES when a view took it (the offer ends there).
    static bool escapeFrontmost(View& root);
    // YES for a view laid over the screen until the reader closes it again
    // (a popup, a list a button opened), while it is open. While the
    // frontmost one holds a text field, a desktop's keys are that field's
    // (see the host's key routing). NO here.
    virtual bool isOpenPopup() const { return false; }

    // The controller whose root view this is (set by the controller).
    base::Strong<ViewController> viewController() const { return controller_.lock(); }
    void setViewController(const base::Weak<ViewController>& controller) { controller_ = controller; }

    // ---- animation blocks ----
    static void animate(double duration, double delay, unsigned options,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // Legacy form: changes between begin and commit belong to the block.
    static void beginAnimations(const std::string& animationID);
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(int curve);
    // Will-start and did-stop go through the delegate; they are dropped when
    // it has gone.
    static void setAnimationDelegate(const base::Weak<base::Object>& delegate);
    static void setAnimationWillStartSelector(std::function<void(const std::string& animationID)> fn);
    static void setAnimationDidStopSelector(
        std::function<void(const std::string& animationID, bool finished)> fn);
    static void setAnimationTransition(AnimationTransition transition, View* view, bool cache);
    static void commitAnimations();
    static bool areAnimationsOpen();

    // True while a block without allowUserInteraction animates this view.
    bool isBlockedByAnimation() const;

    // Called when the bounds size changed (autoresizing, layout, redraw).
    virtual void boundsSizeDidChange(gfx::Size oldSize);

protected:
    void teardown() override;
    // Runs a model change through the innermost animation block, if any.
    void changeAnimated(const char* keyPath, const std::function<void()>& setModel);

private:
    friend class Window;
    struct DisplayBridge;

    void insertAt(const base::Strong<View>& view, std::size_t index);
    void detach();
    void autoresizeSubviews(gfx::Size oldSize, gfx::Size newSize);
    static void notifyWindowChange(View* root, Window* oldWindow, Window* newWindow, bool before);
    void displayNow();

    base::Strong<layer::Layer> layer_;
    std::shared_ptr<DisplayBridge> bridge_;
    View* superview_ = nullptr;
    std::vector<base::Strong<View>> subviews_;
    std::vector<base::Strong<GestureRecognizer>> recognizers_;
    base::Weak<ViewController> controller_;
    gfx::Color backgroundColor_ = gfx::Color::clear();
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = false;
    bool isWindow_ = false;   // set by Window's constructor
    View* leavingFrom_ = nullptr;   // only while removeFromSuperviews runs
};

} // namespace ui
