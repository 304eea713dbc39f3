/*
 * Builds a colouring board from the size, picture path and record set beforehand, then answers its
 * buttons. The colour buttons and the eraser end in choose(), which uses checkCurrentBtn() to send
 * the previous button back, slides the new one out, sets the brush of paintView and remembers the
 * button in currentBtn. Cleaning waits for an alert's answer; saving composes the pixels here and
 * ends in a callback that may come after the board is gone. The view owns the buttons and the
 * fields refer to them weakly, so they are locked before use.
 */
#include "components/exercise/PaintViewController.h"

#include "components/exercise/HSL2RGB.h"
#include "components/exercise/PaintEntity.h"
#include "components/exercise/PaintingView.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The design board.
constexpr float kBoardWidth = 1024.0f;
constexpr float kBoardHeight = 768.0f;

// A size in points that is finite and not negative (else 0).
float sane(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// A rectangle that is safe to give a view: any part that is not finite is 0.
gfx::Rect saneRect(float x, float y, float w, float h) {
    auto f = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    return gfx::Rect{f(x), f(y), f(w), f(h)};
}

// One premultiplied ARGB32 pixel s drawn over d with normal blending.
std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    // The two shortcuts give the same result as the formula for an opaque source and for an empty
    // one, and spare the arithmetic for such pixels.
    const std::uint32_t sa = s >> 24;
    if (sa == 255) return s;
    if (sa == 0) return d;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xffu, dc = (d >> shift) & 0xffu;
        // The source is premultiplied, so only d is weighted; adding 127 rounds the division to
        // nearest. With sc = 128, sa = 128 and dc = 255 this is 128 + 32512 / 255 = 128 + 127 =
        // 255. Alpha goes through the same formula at shift 24, and the minimum keeps a channel
        // from spilling into the next one.
        const std::uint32_t c = std::min<std::uint32_t>(255u, sc + (dc * (255u - sa) + 127u) / 255u);
        out |= c << shift;
    }
    return out;
}

} // namespace

PaintViewController::PaintViewController() = default;
PaintViewController::~PaintViewController() = default;

void PaintViewController::loadView() {
    ui::ViewController::loadView();
    scaleW = 1.0f;
    scaleH = 1.0f;
}

int PaintViewController::supportedInterfaceOrientations() { return ui::MaskLandscape; }

bool PaintViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return ui::isLandscape(orientation);
}

void PaintViewController::viewDidLoad() {
    TRACE("viewDidLoad");
    auto root = view();
    const float W = sane(width), H = sane(height);
    root->setFrame(gfx::Rect{0, 0, W, H});
    // Design units turn into points by these factors, each axis on its own: a board 512 wide and
    // 768 high has scaleW 0.5 and scaleH 1. They must be set before anything below is laid out.
    scaleH = H / kBoardHeight;
    scaleW = W / kBoardWidth;

    auto background = ui::ImageView::create(root->frame());
    background->setImage(gfx::Image::named("paintBackground.png"));
    root->addSubview(background);

    auto editPanel = ui::ImageView::create(saneRect((W - kBoardWidth * scaleW) / 2, (H - kBoardHeight * scaleH) / 2,
                                                    kBoardWidth * scaleW, kBoardHeight * scaleH));
    editPanel->setImage(gfx::Image::named("editPanel.png"));
    root->addSubview(editPanel);

    // The surface is 648 × 488 design units, centred and then moved 7 right and 11 down to sit in
    // the panel: at full size its origin is (188 + 7, 140 + 11) = (195, 151).
    paintView = PaintingView::initWithFrame(saneRect((W - 648 * scaleW) / 2 + 7 * scaleW,
                                                     (H - 488 * scaleH) / 2 + 11 * scaleH, 648 * scaleW,
                                                     488 * scaleH));
    root->addSubview(paintView);

    // One slide object serves a whole column, so the view has to be set again before each play().
    // Both take scaleW here, after it has been worked out.
    ma = std::make_unique<MoveAnimation>();
    ma->setScaleW(scaleW);
    mar = std::make_unique<MoveAnimationReverse>();
    mar->setScaleW(scaleW);

    // The page picture lies over the drawing, stretched over the surface; it
    // takes no touches, so strokes reach the surface.
    const gfx::Size surface = paintView->bounds().size;
    imageView = ui::ImageView::create(gfx::Rect{0, 0, surface.width, surface.height});
    imageView->setContentMode(ui::ContentMode::ScaleToFill);
    imageView->setUserInteractionEnabled(false);
    if (!imagePath.empty()) {
        // Rounded up and at least 1, so a surface 647.5 points wide asks for 648 pixels and an
        // empty one still asks for a valid size.
        const gfx::PixelSize shown{std::max(1, base::toIntSaturating(std::ceil(surface.width))),
                                   std::max(1, base::toIntSaturating(std::ceil(surface.height)))};
        imageView->setImage(gfx::Image::fromFileFitting(imagePath, shown));
    }
    paintView->addSubview(imageView);

    paintView->setKBrushScale(10);

    // This alert has no delegate: it is taken down from code, by saveComplete() or teardown().
    saveAlert = ui::Alert::create("保存中...", "", std::weak_ptr<ui::AlertDelegate>(), "");
    cleanAlert = ui::Alert::create("\n\n确定要清空吗?", "\n\n",
                                   std::weak_ptr<ui::AlertDelegate>(weakSelf<PaintViewController>()), "取消",
                                   {"確定"});
    cleanAlert->tag = kCleanAlertTag;

    // Must come before the delayed call below, which looks up the black button that is created
    // here.
    initPans();

    auto weak = weakSelf<PaintViewController>();
    // The call holds the board weakly and is cancelled in teardown(), so it does not prolong the
    // board's life. Should the button be gone by then, choose() returns at once on the null
    // reference.
    base::RunLoop::main().performAfter(0.05, weak, [weak] {
        if (auto me = weak.lock()) me->onBtnBlackColor(me->btnBlackColor.lock());
    });
}

void PaintViewController::teardown() {
    base::RunLoop::main().cancel(this);
    if (saveAlert && saveAlert->isVisible()) saveAlert->dismiss(0, false);
    // The alert may still be on screen; with its delegate cleared, a late answer no longer reaches
    // the board.
    if (cleanAlert) cleanAlert->setDelegate(std::weak_ptr<ui::AlertDelegate>());
    ui::ViewController::teardown();
}

base::Strong<ui::Button> PaintViewController::addBtn(const gfx::Rect& frame, const std::string& image,
                                                     std::function<void(ButtonRef)> action) {
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(gfx::Image::named(image), ui::ControlStateNormal);
    auto weak = weakSelf<PaintViewController>();
    // The button stores this action, so a strong reference to the button inside it would be a
    // cycle that keeps the button alive.
    base::Weak<ui::Button> weakButton = button;
    button->addTarget(
        weak,
        [weak, weakButton, action] {
            // The board stays locked while the action runs. The actions made in initPans() capture
            // a plain `this` and depend on that.
            auto me = weak.lock();
            auto b = weakButton.lock();
            if (me && b && action) action(b);
        },
        ui::ControlEventTouchUpInside);
    // From here on the view owns the button; the caller may keep just a weak reference.
    view()->addSubview(button);
    return button;
}

void PaintViewController::initPans() {
    const float W = sane(width), H = sane(height);
    // Two fifths of the height left over by a 294-unit block, in whole points: at 768 high, 2 ×
    // (768 − 294) / 5 = 189.6 gives 189. Row k then starts 38 × k units lower, so row 7 is at 455.
    const int top = base::toIntSaturating(2.0f * (H - float(base::toIntSaturating(294 * scaleH))) / 5.0f);
    const float bw = 95 * scaleW, bh = 28 * scaleH;
    // Buttons are 95 units wide and 30 of these lie beyond the board's edge on either side. The
    // 20-unit slide therefore brings out part of the hidden piece and never the whole.
    const float leftX = -30 * scaleW, rightX = W - 65 * scaleW;
    auto y = [&](int k) { return float(top) + 38.0f * float(k) * scaleH; };
    using Action = void (PaintViewController::*)(ButtonRef);
    auto make = [&](float x, int k, const char* picture, Action action) {
        return addBtn(saneRect(x, y(k), bw, bh), picture,
                      [this, action](ButtonRef b) { (this->*action)(b); });
    };

    darkPurpleColor = make(leftX, 0, "drpurple.png", &PaintViewController::onBtnDarkPurpleColor);
    btnPinkColor = make(leftX, 1, "pink.png", &PaintViewController::onBtnPinkColor);
    btnGreyColor = make(leftX, 2, "grey.png", &PaintViewController::onBtnGreyColor);
    btnOrangeColor = make(leftX, 3, "Orange.png", &PaintViewController::onBtnOrangeColor);
    btnWhiteGreyColor = make(leftX, 4, "whitegrey.png", &PaintViewController::onBtnWhiteGreyColor);
    btnLightBlueColor = make(leftX, 5, "lightblue.png", &PaintViewController::onBtnLightBlueColor);
    btnMudColor = make(leftX, 6, "mud.png", &PaintViewController::onBtnMudColor);
    btnLightGreenColor = make(leftX, 7, "LightGreen.png", &PaintViewController::onBtnLightGreenColor);

    btnBlackColor = make(rightX, 0, "black.png", &PaintViewController::onBtnBlackColor);
    btnBrownColor = make(rightX, 1, "brown.png", &PaintViewController::onBtnBrownColor);
    btnYellowColor = make(rightX, 2, "yellow.png", &PaintViewController::onBtnYellowColor);
    btnGreenColor = make(rightX, 3, "green.png", &PaintViewController::onBtnGreenColor);
    btnBuleColor = make(rightX, 4, "bule.png", &PaintViewController::onBtnBuleColor);
    btnRedColor = make(rightX, 5, "red.png", &PaintViewController::onBtnRedColor);
    btnSkyColor = make(rightX, 6, "sky.png", &PaintViewController::onBtnSkyColor);
    // Kept in a local strong reference because its frame is needed just below to place the eraser.
    auto purple = make(rightX, 7, "purple.png", &PaintViewController::onBtnPurpleColor);
    btnPurpleColor = purple;

    // Stands in the right column under the last colour, at full size at y = 455 + 80 = 535, and so
    // slides like the other buttons of that column.
    btnEraser = addBtn(saneRect(rightX, purple->frame().origin.y + 80 * scaleH, 93 * scaleW, 79 * scaleH),
                       "eraser.png", [this](ButtonRef b) { onBtnEraser(b); });
    // Clean and save mirror each other: clean starts 90 units from the left edge, save ends 155 −
    // 65 = 90 units from the right, and both leave 87 − 67 = 20 units below.
    btnClean = addBtn(saneRect(90 * scaleW, H - 87 * scaleH, 70 * scaleW, 67 * scaleH), "paintClean.png",
                      [this](ButtonRef b) { onBtnClean(b); });
    btnSave = addBtn(saneRect(W - 155 * scaleW, H - 87 * scaleH, 65 * scaleW, 67 * scaleH), "paintSave.png",
                     [this](ButtonRef b) { onBtnSave(b); });
}

// ---- choosing a colour ----

void PaintViewController::checkCurrentBtn() {
    if (auto current = currentBtn.lock()) {
        // The side is read from the frame, which a slide does not change: at full size the left
        // column is at -30 and the right one at 959, so 500 tells them apart.
        const bool right = current->frame().origin.x > 500 * scaleW;
        MoveAnimation* slide = right ? ma.get() : static_cast<MoveAnimation*>(mar.get());
        if (slide) {
            slide->setIsRevser(false);
            slide->setView(current);
            slide->play();
        }
    }
    // Integer division, and the result divides 32 to give the stamp size: thickness 1 gives 11 and
    // stamps of 2 pixels, thickness 10 gives 6 and stamps of 5.
    const int lineWidth = entity ? entity->lineWidth : 1;
    if (paintView) paintView->setKBrushScale(11 - lineWidth / 2);
}

void PaintViewController::choose(ButtonRef b, bool rightColumn, float red, float green, float blue, bool eraser) {
    if (!b) return;
    // Pressing the selected button again moves nothing and just sets the brush once more.
    if (b != currentBtn.lock()) {
        // Has to run while currentBtn still names the old button, and before the slide out, as
        // both may use the same slide object. It also restores the record's brush divisor after
        // the eraser; on the first choice, with no old button, that is all it does.
        checkCurrentBtn();
        MoveAnimation* slide = rightColumn ? ma.get() : static_cast<MoveAnimation*>(mar.get());
        if (slide) {
            slide->setIsRevser(true);
            slide->setView(b);
            slide->play();
        }
    }
    if (paintView) {
        if (eraser) {
            // Overrides the divisor that checkCurrentBtn() has just set, and comes before the
            // colour call, which works out the stamp size: 32 / 5 = 6.
            paintView->setKBrushScale(5);
            red = green = blue = 1.0f;
        }
        paintView->setBrushColorWithRed(red, green, blue);
    }
    currentBtn = b;
}

void PaintViewController::chooseHSL(ButtonRef b, float hueDegrees, float saturation, float lightness) {
    float r = 0, g = 0, bl = 0;
    // Only the hue is rescaled, from degrees to a fraction of the circle: 60 becomes 1/6.
    // Saturation and lightness are passed on as given.
    HSL2RGB(hueDegrees / 360.0f, saturation, lightness, &r, &g, &bl);
    choose(b, true, r, g, bl);
}

// The column flag in these handlers must agree with the side where initPans() puts the button.
// checkCurrentBtn() judges by the frame instead, so a button with the wrong flag would slide out
// one way and come back from the other.
void PaintViewController::onBtnDarkPurpleColor(ButtonRef b) { choose(b, false, 0.705f, 0.0f, 1.0f); }
void PaintViewController::onBtnPinkColor(ButtonRef b) { choose(b, false, 1.0f, 0.713f, 0.756f); }
void PaintViewController::onBtnGreyColor(ButtonRef b) { choose(b, false, 0.5f, 0.5f, 0.5f); }
void PaintViewController::onBtnOrangeColor(ButtonRef b) { choose(b, false, 1.0f, 0.647f, 0.0f); }
void PaintViewController::onBtnWhiteGreyColor(ButtonRef b) { choose(b, false, 0.741f, 0.717f, 0.419f); }
void PaintViewController::onBtnLightBlueColor(ButtonRef b) { choose(b, false, 0.0f, 0.478f, 1.0f); }
void PaintViewController::onBtnMudColor(ButtonRef b) { choose(b, false, 0.317f, 0.105f, 0.023f); }
void PaintViewController::onBtnLightGreenColor(ButtonRef b) { choose(b, false, 0.0f, 1.0f, 0.972f); }
void PaintViewController::onBtnBlackColor(ButtonRef b) { chooseHSL(b, 0, 0, 0); }
void PaintViewController::onBtnBrownColor(ButtonRef b) { chooseHSL(b, 16, 34, 0.97f); }
void PaintViewController::onBtnYellowColor(ButtonRef b) { chooseHSL(b, 60, 98, 0.9f); }
void PaintViewController::onBtnGreenColor(ButtonRef b) { chooseHSL(b, 107, 88, 0.9f); }
void PaintViewController::onBtnBuleColor(ButtonRef b) { chooseHSL(b, 249, 29, 0.66f); }
void PaintViewController::onBtnRedColor(ButtonRef b) { chooseHSL(b, 354, 42, 0.9f); }
void PaintViewController::onBtnSkyColor(ButtonRef b) { chooseHSL(b, 211, 52, 0.9f); }
void PaintViewController::onBtnPurpleColor(ButtonRef b) { choose(b, true, 0.261f, 0.203f, 0.605f); }
void PaintViewController::onBtnEraser(ButtonRef b) { choose(b, true, 1.0f, 1.0f, 1.0f, true); }

// ---- clean ----

void PaintViewController::onBtnClean(ButtonRef) {
    if (cleanAlert) cleanAlert->show();
}

void PaintViewController::alertViewClickedButtonAtIndex(ui::Alert* alert, int index) {
    // Index 0 is the cancel button, so 1 is the first of the other titles; any other answer leaves
    // the drawing as it is.
    if (alert && alert->tag == kCleanAlertTag && index == 1 && paintView) paintView->erase();
}

// ---- save ----

gfx::ImagePtr PaintViewController::composedPicture() const {
    if (!paintView) return nullptr;
    const gfx::Size size = paintView->bounds().size;
    const int w = std::max(0, base::toIntSaturating(size.width));
    const int h = std::max(0, base::toIntSaturating(size.height));
    // Checked before the buffer is allocated, so a size that is refused or empty yields no picture
    // instead of a huge or empty allocation.
    if (!gfx::Image::sizeAllowed(w, h) || w == 0 || h == 0) return nullptr;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0u);
    auto drawAt = [&](const gfx::ImagePtr& image) {
        if (!image) return;
        const gfx::PixelSize p = image->pixelSize();
        // Both images are anchored at the top left and clipped to the surface. On a 648 × 488
        // surface an 800 × 400 picture fills columns 0 to 647 and rows 0 to 399; below that the
        // drawing stands alone.
        const int cw = std::min(w, p.width), ch = std::min(h, p.height);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                std::uint32_t& d = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                d = over(image->pixelAt(x, y), d);
            }
    };
    // The order matters: the drawing goes down first, so that it shows through wherever the page
    // picture is transparent. Pixels that neither covers stay 0.
    drawAt(paintView->snapshot(paintView.get()));
    // Read from the file again, since the image in imageView was loaded to fit the surface and may
    // differ in size.
    if (!imagePath.empty()) drawAt(gfx::Image::fromFile(imagePath));
    return gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::move(pixels));
}

void PaintViewController::onBtnSave(ButtonRef) {
    const gfx::ImagePtr picture = composedPicture();
    // Shown before the save starts, so that it is already up when the answer comes, however early.
    if (saveAlert) saveAlert->show();
    auto weak = weakSelf<PaintViewController>();
    // A strong reference of its own for the callback, which can then dismiss the alert even when
    // the board no longer exists.
    base::Strong<ui::Alert> alert = saveAlert;
    ui::PhotoAlbum::save(picture, [weak, alert](const std::optional<std::string>& error) {
        if (auto me = weak.lock()) me->saveComplete(error);
        else if (alert) alert->dismiss(0, true);   // the board went first: the alert goes all the same
    });
}

void PaintViewController::saveComplete(const std::optional<std::string>&) {
    if (saveAlert) saveAlert->dismiss(0, true);
}
