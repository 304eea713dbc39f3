/*
 * Builds a row or column of dots over two half-size tap areas and funnels taps on both into
 * setCurIndex. That method clamps the index, stores it, updates the dots by tag and then tells the
 * delegate. The button closures hold the control weakly, since the control owns the buttons.
 * initWithFrame has to run once only, because it adds views and dots without clearing earlier
 * ones.
 */
#include "components/image/KXPageControl.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"

KXPageControl::KXPageControl() = default;
KXPageControl::~KXPageControl() = default;

base::Strong<KXPageControl> KXPageControl::create(const gfx::Rect& frame, int pageCount, bool isHorizon) {
    auto control = base::make<KXPageControl>();
    control->initWithFrame(frame, pageCount, isHorizon);
    return control;
}

void KXPageControl::initWithFrame(const gfx::Rect& frame, int pageCount, bool isHorizon) {
    setFrame(frame);
    count = pageCount;
    _isHorizon = isHorizon;
    const float w = frame.size.width;
    const float h = frame.size.height;
    auto self = weakSelf<KXPageControl>();

    // The two tap areas lie under the dots: a tap that misses every dot
    // steps back or forward by the half it lands in.
    _leftArea = ui::Button::create(ui::ButtonType::Custom);
    _rightArea = ui::Button::create(ui::ButtonType::Custom);
    if (isHorizon) {
        _leftArea->setFrame(gfx::Rect{0, 0, w / 2, h});
        _rightArea->setFrame(gfx::Rect{w / 2, 0, w / 2, h});
    } else {
        _leftArea->setFrame(gfx::Rect{0, 0, w, h / 2});
        _rightArea->setFrame(gfx::Rect{0, h / 2, w, h / 2});
    }
    _leftArea->addTarget(self, [self] { if (auto me = self.lock()) me->leftAreaClicked(); },
                         ui::ControlEventTouchUpInside);
    _rightArea->addTarget(self, [self] { if (auto me = self.lock()) me->rightAreaClicked(); },
                          ui::ControlEventTouchUpInside);
    addSubview(_leftArea);
    addSubview(_rightArea);

    const auto normal = gfx::Image::named("PageControlUnSelectedImg.png");
    const auto selected = gfx::Image::named("PageControlSelectedImg.png");
    // The dots span 20·n − 8 points, centred along the control.
    const float span = kDotPitch * float(pageCount) - (kDotPitch - kDotSize);
    // Five dots in a width of 200 span 92 points, so the first starts at 54 and the last ends at
    // 146, with 54 left on both sides. Dots that do not fit give a negative start and overhang
    // both ends equally.
    const float x0 = (w - span) / 2;
    const float y0 = (h - span) / 2;
    for (int i = 0; i < pageCount; ++i) {
        auto dot = ui::Button::create(ui::ButtonType::Custom);
        const float along = kDotPitch * float(i);
        dot->setFrame(isHorizon ? gfx::Rect{x0 + along, kDotInset, kDotSize, kDotSize}
                                : gfx::Rect{kDotInset, y0 + along, kDotSize, kDotSize});
        dot->tag = i;
        dot->setImage(normal, ui::ControlStateNormal);
        dot->setImage(selected, ui::ControlStateSelected);
        dot->adjustsImageWhenHighlighted = false;
        dot->addTarget(self,
                       [self](ui::Control& tapped) {
                           if (auto me = self.lock()) me->pageControlValueChange(tapped);
                       },
                       ui::ControlEventTouchUpInside);
        addSubview(dot);
        _dots.push_back(std::move(dot));
    }
    // A control fresh from create has no delegate yet, so this selects the first dot without
    // telling anyone.
    setCurIndex(0);
}

int KXPageControl::checkIndex(int index) const {
    if (index >= count) return count - 1;
    if (index < 0) return 0;
    return index;
}

void KXPageControl::setCurIndex(int index) {
    const int k = checkIndex(index);
    curIndex = k;
    for (const auto& dot : _dots) dot->setSelected(dot->tag == k);
    // The index and dots are already up to date here, so the delegate can read them. It must not
    // answer each call with another setCurIndex: an unchanged index is reported too, and the calls
    // would nest without end.
    if (auto delegate = deleage()) delegate->pageControlValueChange(k);
}

// From item 0 the step to −1 is clamped back to 0, and the delegate is told 0 again.
void KXPageControl::leftAreaClicked() { setCurIndex(checkIndex(curIndex - 1)); }

void KXPageControl::rightAreaClicked() { setCurIndex(checkIndex(curIndex + 1)); }

void KXPageControl::pageControlValueChange(const ui::View& dot) { setCurIndex(dot.tag); }

void KXPageControl::teardown() {
    _dots.clear();
    _leftArea.reset();
    _rightArea.reset();
    ui::View::teardown();
}
