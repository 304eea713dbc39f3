#pragma once
// A determinate progress indicator laid over a view: a dimmed round plate
// with a ring that fills clockwise from the top as the progress runs from 0
// to 1.
//
//   auto hud = ProgressIndicator::create(over);   // covers `over`'s bounds
//   over->addSubview(hud);
//   hud->show(true);
//   hud->setProgress(0.5f);
//   hud->hide(true);
//
// It starts hidden. show and hide fade over kFadeDuration when animated; a
// hide that is not animated takes it away at once.
#include "platform/ui/View.h"

namespace ui {

class ProgressIndicator : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit ProgressIndicator(const gfx::Rect& frame);

public:
    ~ProgressIndicator() override;

    enum class Mode : int { Indeterminate = 0, Determinate = 1 };

    // An indicator the size of `over`'s bounds (a zero frame for none); the
    // caller adds it to the view.
    static base::Strong<ProgressIndicator> create(const View* over);

    static constexpr double kFadeDuration = 0.3;

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // Clamped to 0…1; a value that is not a number reads as 0.
    float progress() const { return progress_; }
    void setProgress(float progress);

    void show(bool animated);
    void hide(bool animated);
    // YES from show until hide begins.
    bool isShowing() const { return showing_; }

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    Mode mode_ = Mode::Determinate;
    float progress_ = 0;
    bool showing_ = false;
};

} // namespace ui
