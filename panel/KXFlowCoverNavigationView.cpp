/*
 * Moves a panel of page covers in from below the page area and back out, and feeds the cover flow
 * inside it. load() builds the pieces and runs a layout, which makes the cover flow the first
 * time; popup(), popdown() and hide() then shift the frame by its own height, with isPoped telling
 * which position it is in. The cover flow calls back for the count, the pictures and the label
 * text, and page turns go out through the weakly held flipView.
 */
#include "panel/KXFlowCoverNavigationView.h"

#include "page/KXPageTurner.h"
#include "platform/base/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kSlideSeconds = 0.2;

// Frames of one layout: the view, the cover flow when it is made, the cover
// flow, the background and the close button; the label's bottom margin.
struct FlowLayout {
    gfx::Rect view, creation, flow, background, close;
    float labelMargin;
};

// The view's top is placed at the page's bottom edge, so it starts off the page. Phone frames are
// measured from r; the tablet frames are fixed and ignore it. On a phone 320 wide the close button
// lands at x 160 - 25 = 135.
FlowLayout layoutFor(bool portrait, bool phone, gfx::Size r) {
    if (phone) {
        const float w = r.width;
        const gfx::Rect close{w / 2 - 25, 46, 50, 19};
        if (portrait)
            return {{0, r.height, w, 200}, {0, 0, w, 200}, {0, 50, w, 155}, {0, 65, w, 150}, close, 0};
        return {{0, r.height, w, 230}, {0, 0, w, 230}, {0, 60, w, 170}, {0, 65, w, 170}, close, 0};
    }
    if (portrait)
        return {{0, 1024, 768, 358}, {0, 0, 768, 358}, {0, 40, 768, 323}, {0, 65, 768, 293}, {334, 32, 101, 38}, 10};
    return {{0, 768, 1024, 358}, {0, 0, 1024, 358}, {0, 40, 1024, 323}, {0, 55, 1024, 303}, {462, 22, 101, 38}, 10};
}

// The move is relative, so a second one in the same direction would carry the view too far; the
// callers test isPoped first.
void slide(const base::Strong<ui::View>& view, float dy) {
    ui::View::beginAnimations("Move");
    ui::View::setAnimationDuration(kSlideSeconds);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    gfx::Rect frame = view->frame();
    frame.origin.y += dy;
    view->setFrame(frame);
    ui::View::commitAnimations();
}

} // namespace

KXFlowCoverNavigationView::~KXFlowCoverNavigationView() = default;

void KXFlowCoverNavigationView::load() {
    setUserInteractionEnabled(true);

    backGround = ui::ImageView::create();
    backGround->setImage(gfx::Image::named("tbp.png"));

    btnClose = ui::Button::create(ui::ButtonType::Custom);
    btnClose->setImage(gfx::Image::named("navbtn.png"), ui::ControlStateNormal);
    btnClose->setImage(gfx::Image::named("navbtn_hg.png"), ui::ControlStateHighlighted);
    btnClose->setUserInteractionEnabled(true);
    btnClose->addTarget(weakSelf<base::Object>(), [this] { closeSnapshot(); }, ui::ControlEventTouchUpInside);

    navLabel = ui::Label::create({0, 0, 320, 21});
    navLabel->setMinimumFontSize(10);
    navLabel->setTextAlignment(gfx::TextAlignment::Center);
    navLabel->setTextColor(gfx::Color{1, 1, 1, 1});
    navLabel->setBackgroundColor(gfx::Color{});

    isPoped = false;

    if (isVertical) changeToVertical();
    else changeToHorizontal();

    // The delegate can be set only once layout has made the cover flow, so the redraw inside a
    // first layout runs without one.
    if (coverFlow) coverFlow->delegate = weakSelf<KXFlowCoverNavigationView>();
}

void KXFlowCoverNavigationView::layout(bool portrait) {
    const bool phone = ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone;
    gfx::Size r;
    if (phone) {
        auto turner = flipView.lock();
        r = turner ? turner->getPageRect().size : gfx::Size{};
        const int o = ui::Application::shared().statusBarOrientation();
        // A portrait layout given 480 by 320 under orientation 1 or 3 is worked out as 320 by 480.
        const bool wrongWay = portrait ? r.width > r.height : r.height > r.width;
        if ((o == 1 || o == 3) && wrongWay) std::swap(r.width, r.height);
    }
    const FlowLayout l = layoutFor(portrait, phone, r);

    if (!coverFlow) coverFlow = KXCoverFlowView::create(l.creation);
    if (btnClose) btnClose->setFrame(l.close);
    setFrame(l.view);
    coverFlow->setFrame(l.flow);
    if (backGround) backGround->setFrame(l.background);
    if (navLabel) {
        const gfx::Size s = navLabel->frame().size;
        const gfx::Size f = frame().size;
        // In the tablet's portrait layout the 320 by 21 label goes to x 384 - 160 = 224 and y 358
        // - 21 - 10 = 327.
        navLabel->setFrame({f.width / 2 - s.width / 2, f.height - s.height - l.labelMargin, s.width, s.height});
    }

    // The list gives the stacking, lowest first: each piece is brought to the front in turn, so
    // the label ends on top.
    for (const base::Strong<ui::View>& piece : std::initializer_list<base::Strong<ui::View>>{
             backGround, coverFlow, btnClose, navLabel}) {
        if (!piece) continue;
        if (piece->superview() == this) bringSubviewToFront(piece.get());
        else addSubview(piece);
    }
    coverFlow->redraw();
}

void KXFlowCoverNavigationView::changeToVertical() { layout(true); }

void KXFlowCoverNavigationView::changeToHorizontal() { layout(false); }

void KXFlowCoverNavigationView::popup() {
    if (isPoped) return;
    setHidden(false);
    auto turner = flipView.lock();
    const int index = turner ? turner->getCurrentPageIndex() : 0;
    // The offset is set while the view is still below the page, so it slides in with the current
    // page's cover centred.
    if (coverFlow) {
        coverFlow->setOffset(index);
        coverFlow->redraw();
    }
    refreshPageNumber(index);
    slide(strongSelf<ui::View>(), -frame().size.height);
    isPoped = true;
}

void KXFlowCoverNavigationView::popdown() {
    if (!isPoped) return;
    slide(strongSelf<ui::View>(), frame().size.height);
    isPoped = false;
}

void KXFlowCoverNavigationView::hide() {
    if (!isPoped) return;
    gfx::Rect f = frame();
    f.origin.y += f.size.height;
    setFrame(f);
    isPoped = false;
}

void KXFlowCoverNavigationView::closeSnapshot() {
    if (!isPoped) return;
    if (auto turner = flipView.lock()) turner->onNav();
}

void KXFlowCoverNavigationView::refresh() {
    if (!coverFlow) return;
    coverFlow->clearImageCache();
    coverFlow->redraw();
}

int KXFlowCoverNavigationView::numberOfCoversInCoverFlow() { return int(snapshots.size()); }

gfx::ImagePtr KXFlowCoverNavigationView::coverFlowImageAtIndex(int index) {
    if (index < 0 || std::size_t(index) >= snapshots.size()) return nullptr;
    // A cover is read only from inside the book folder: a name that is empty
    // or leaves it gives an empty cover.
    auto path = base::Files::mediaPath(rootpath, snapshots[std::size_t(index)]);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

void KXFlowCoverNavigationView::coverFlowChoseIndex(int index) {
    if (!isPoped) return;
    // popdown() clears isPoped at once, so a second tap during the slide stops at the test above.
    popdown();
    if (auto turner = flipView.lock()) turner->gotoPage(index, true);
}

void KXFlowCoverNavigationView::refreshPageNumber(int index) {
    if (!navLabel) return;
    // Index 2 of 12 with the title "Map" reads "Map 3 / 12"; with an empty title, the text "null"
    // or no title at that index it reads "3 / 12".
    const std::string numbers = std::to_string(index + 1) + " / " + std::to_string(snapshots.size());
    std::string text = numbers;
    if (index >= 0 && std::size_t(index) < snapTitles.size()) {
        const std::string& title = snapTitles[std::size_t(index)];
        if (!title.empty() && title != "null") text = title + " " + numbers;
    }
    navLabel->setText(text);
}
