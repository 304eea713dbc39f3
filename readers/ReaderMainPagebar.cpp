/*
 * Shows a page number and thumbnail, and turns a finger's position along the strip into a page.
 * Each touch goes through trackTo and pageAtX to showPage, which changes only what the bar
 * displays; the document's own page number is not written here. When the touch ends, the delegate
 * gets the page, and a cancelled touch returns the bar to the document's page. While tracking_ is
 * set, updatePagebar does nothing, so a refresh from outside cannot pull the bar away from the
 * finger.
 */
#include "readers/ReaderMainPagebar.h"

#include "platform/gfx/PdfDocument.h"
#include "readers/ReaderDocument.h"
#include "readers/ReaderThumbCache.h"

#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace pdf {

ReaderMainPagebar::ReaderMainPagebar(const gfx::Rect& frame, base::Strong<ReaderDocument> document)
    : ui::View(frame), document_(std::move(document)) {}

ReaderMainPagebar::~ReaderMainPagebar() = default;

base::Strong<ReaderMainPagebar> ReaderMainPagebar::create(const gfx::Rect& frame,
                                                          const base::Strong<ReaderDocument>& document) {
    auto bar = base::make<ReaderMainPagebar>(frame, document);
    bar->setBackgroundColor(gfx::Color{0.12f, 0.12f, 0.12f, 0.85f});
    bar->autoresizingMask = ui::FlexibleWidth | ui::FlexibleTopMargin;
    // Centres the thumbnail vertically and serves as side margin too. A bar 60 high and 320 wide
    // gives inset 10, a label starting at 60 and a label width of 250.
    const float inset = (frame.size.height - kThumbSize) / 2;
    bar->thumb_ = ui::ImageView::create({inset, inset, kThumbSize, kThumbSize});
    bar->thumb_->setContentMode(ui::ContentMode::ScaleAspectFit);
    bar->thumb_->setUserInteractionEnabled(false);
    bar->addSubview(bar->thumb_);
    const float left = inset * 2 + kThumbSize;
    bar->label_ = ui::Label::create({left, 0, std::max(0.0f, frame.size.width - left - inset), frame.size.height});
    bar->label_->setTextColor(gfx::Color::white());
    bar->label_->setFont(gfx::Font::system(15));
    bar->label_->setTextAlignment(gfx::TextAlignment::Center);
    bar->label_->setUserInteractionEnabled(false);
    bar->label_->autoresizingMask = ui::FlexibleWidth;
    bar->addSubview(bar->label_);
    // Comes last because showPage writes to label_ and thumb_ without testing them.
    bar->updatePagebar();
    return bar;
}

std::string ReaderMainPagebar::labelText() const {
    if (!document_) return {};
    return std::to_string(shownPage_) + " of " + std::to_string(document_->pageCount());
}

void ReaderMainPagebar::showPage(int page) {
    if (!document_) return;
    // Set before labelText, which reads it, and before the request, whose reply is compared with
    // it.
    shownPage_ = page;
    label_->setText(labelText());
    const gfx::Size points = document_->file().pageSize(page);
    if (points.width <= 0) {
        // A page that cannot be measured clears the picture, so the previous page's thumbnail does
        // not stay beside the new number.
        thumb_->setImage(nullptr);
        return;
    }
    const float scale = ui::Screen::main().scale();
    // Points to pixels, rounded up: at scale 2 the side is 80. The size is part of the cache key,
    // so another scale asks for another picture.
    const int side = int(std::ceil(kThumbSize * scale));
    PageRequest request{document_->fileURL(), document_->password(), document_->guid(), page, {side, side}};
    if (gfx::ImagePtr cached = ReaderThumbCache::cachedThumb(request)) {
        thumb_->setImage(cached);
        return;
    }
    base::Weak<ReaderMainPagebar> weak = weakSelf<ReaderMainPagebar>();
    ReaderThumbCache::requestThumb(request, [weak, page](gfx::ImagePtr image) {
        auto self = weak.lock();
        // During a drag, replies can arrive for pages already passed; only the one for the page
        // still shown is used.
        if (self && self->shownPage_ == page) self->thumb_->setImage(std::move(image));
    });
}

void ReaderMainPagebar::updatePagebar() {
    // While a finger runs along the bar, the bar shows the page under it.
    if (document_ && !tracking_) showPage(document_->pageNumber());
}

void ReaderMainPagebar::showPagebar() {
    if (!hidden_) return;
    // Changed before the fade starts, so a fade-out still running sees it in its completion and
    // leaves the view visible.
    hidden_ = false;
    updatePagebar();
    setHidden(false);
    ui::View::animate(kFadeDuration, [this] { setAlpha(1); });
}

void ReaderMainPagebar::hidePagebar() {
    if (hidden_) return;
    hidden_ = true;
    base::Weak<ReaderMainPagebar> weak = weakSelf<ReaderMainPagebar>();
    ui::View::animate(kFadeDuration, [this] { setAlpha(0); }, [weak](bool) {
        auto self = weak.lock();
        // The bar may have been shown again during the fade; hiding it then would make it vanish
        // while hidden_ is false.
        if (self && self->hidden_) self->setHidden(true);
    });
}

int ReaderMainPagebar::pageAtX(float x) const {
    if (!document_ || document_->pageCount() < 1) return 0;
    const int count = document_->pageCount();
    const float width = bounds().size.width;
    // The negated test also catches a NaN width, and a non-finite x must not reach the conversion
    // to int.
    if (!(width > 0) || !std::isfinite(x)) return 1;
    const float t = std::clamp(x / width, 0.0f, 1.0f);
    // With 10 pages on a width of 300, x = 150 gives 5 + 1 = 6. At x = 300 the sum is 11, which
    // the clamp brings back to 10.
    return std::clamp(int(t * float(count)) + 1, 1, count);
}

void ReaderMainPagebar::trackTo(const ui::TouchSet& touches) {
    if (touches.empty()) return;
    const int page = pageAtX(touches.front()->location(this).x);
    // Moves within one page's stretch of the bar cause no new label or thumbnail request.
    if (page > 0 && page != shownPage_) showPage(page);
}

void ReaderMainPagebar::touchesBegan(const ui::TouchSet& touches, const ui::Event* /*event*/) {
    tracking_ = true;
    trackTo(touches);
}

void ReaderMainPagebar::touchesMoved(const ui::TouchSet& touches, const ui::Event* /*event*/) {
    if (tracking_) trackTo(touches);
}

void ReaderMainPagebar::touchesEnded(const ui::TouchSet& touches, const ui::Event* /*event*/) {
    if (!tracking_) return;
    // Cleared before the delegate is told, so an updatePagebar call made in response takes effect.
    tracking_ = false;
    trackTo(touches);
    if (shownPage_ < 1) return;
    if (auto delegate = delegate_.lock()) delegate->pagebarGotoPage(this, shownPage_);
}

void ReaderMainPagebar::touchesCancelled(const ui::TouchSet& /*touches*/, const ui::Event* /*event*/) {
    // Must come before updatePagebar, which ignores calls while tracking.
    tracking_ = false;
    updatePagebar();
}

void ReaderMainPagebar::teardown() {
    delegate_.reset();
    label_.reset();
    thumb_.reset();
    document_.reset();
    ui::View::teardown();
}

} // namespace pdf
