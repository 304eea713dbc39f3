/*
 * Swaps the button's picture with the touch: `downImg` from touch down until the touch ends or is
 * cancelled, `upImg` the rest of the time.
 */
#include "components/image/ADButtonView.h"

ADButtonView::ADButtonView(const gfx::Rect& frame) : ui::ImageView(frame) {}
ADButtonView::~ADButtonView() = default;

void ADButtonView::setup() { setImage(upImg); }

void ADButtonView::touchesBegan(const ui::TouchSet&, const ui::Event*) { setImage(downImg); }

void ADButtonView::touchesEnded(const ui::TouchSet&, const ui::Event*) { setImage(upImg); }

void ADButtonView::touchesCancelled(const ui::TouchSet&, const ui::Event*) { setImage(upImg); }
