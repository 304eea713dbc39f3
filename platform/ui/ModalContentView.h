#pragma once
// Shows a given view over the screen: a dimmed full-screen background with
// the view centred on it, fading in and out. While it is shown nothing
// below it takes touches; a tap on the dimmed part (beside the content)
// closes it, as does dismiss.
//
// It covers the host view given to show (the key window when none): in a
// window it is placed full screen for the interface orientation; in any
// other view it takes that view's bounds and follows its size.
#include "platform/ui/View.h"

#include <functional>

namespace ui {

class ModalContentView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ModalContentView();

public:
    ~ModalContentView() override;

    // Fade time of an animated show or dismiss, in seconds.
    static constexpr double kFadeDuration = 0.3;
    // Opacity of the black background.
    static constexpr float kDimAlpha = 0.5f;

    // Shows `content` centred over `host` (the key window when null).
    // Answers none when there is no content or nowhere to show it.
    static base::Strong<ModalContentView> show(const base::Strong<View>& content, View* host, bool animated);

    base::Strong<View> contentView() const { return content_; }
    // YES from show until dismiss begins.
    bool isShown() const { return shown_; }

    // Takes the view off the screen (after the fade when animated) and
    // calls onDismiss once; nothing when already dismissed.
    void dismiss(bool animated);
    std::function<void()> onDismiss;

    // Whether a tap beside the content dismisses (YES by default).
    bool dismissesOnBackgroundTap = true;

    // Esc dismisses a shown popup (animated).
    bool performEscape() override;
    // Open from show until dismiss begins.
    bool isOpenPopup() const override { return shown_; }

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void layoutSubviews() override;

protected:
    void teardown() override;

private:
    void finish();
    base::Strong<View> content_;
    bool shown_ = false;
    bool touchBeganOutside_ = false;
};

} // namespace ui
