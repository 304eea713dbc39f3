/*
 * Shows one PDF page in a zoomable scroll view, first as a small thumbnail and then as a sharp
 * rendering. showPageThumb starts both requests, and the end of a zoom asks for a new rendering
 * when the present one is too coarse. Images arrive through callbacks that hold the view weakly;
 * renderTicket_ and rendered_ decide whether a late one may still be shown. The page is centred in
 * a zoom view, and pageRect supplies the geometry for both layout and image sizes.
 */
#include "readers/ReaderContentView.h"

#include "platform/gfx/PdfDocument.h"
#include "readers/ReaderThumbCache.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace pdf {

namespace {
// Thumbnails are drawn at this fraction of the view's pixel size.
constexpr float kThumbFraction = 0.25f;
} // namespace

ReaderContentView::ReaderContentView(const gfx::Rect& frame, std::shared_ptr<const gfx::PdfDocument> file, std::string path,
                                     int page, std::string password)
    : ui::ScrollView(frame), file_(std::move(file)), path_(std::move(path)), password_(std::move(password)),
      page_(page) {}

ReaderContentView::~ReaderContentView() = default;

base::Strong<ReaderContentView> ReaderContentView::create(const gfx::Rect& frame, const std::string& path, int page,
                                                          const std::string& password) {
    // When no file could be opened the view is still made but stays blank; thumbnails, rendering
    // and links all check file_ first.
    auto view = base::make<ReaderContentView>(frame, gfx::openShared(path, password), path, page, password);
    if (view->file_) view->pageSize_ = view->file_->pageSize(page);
    view->setBackgroundColor(gfx::Color::white());
    view->showsHorizontalScrollIndicator = false;
    view->showsVerticalScrollIndicator = false;
    view->scrollsToTop = false;
    view->delaysContentTouches = false;
    view->minimumZoomScale = kMinZoom;
    view->maximumZoomScale = kMaxZoom;
    view->bouncesZoom = false;
    view->autoresizesSubviews = false;
    view->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));

    // The zoom view covers the bounds at zoom 1; the page sits in it.
    view->zoomView_ = ui::View::create({0, 0, frame.size.width, frame.size.height});
    // Neither inner view takes touches, so they land on this scroll view, the kind of view the
    // viewer's tap recognizers accept.
    view->zoomView_->setUserInteractionEnabled(false);
    view->zoomView_->autoresizesSubviews = false;
    view->pageView_ = ui::ImageView::create();
    view->pageView_->setUserInteractionEnabled(false);
    view->pageView_->setBackgroundColor(gfx::Color::white());
    view->pageView_->setContentMode(ui::ContentMode::ScaleToFill);
    view->zoomView_->addSubview(view->pageView_);
    view->addSubview(view->zoomView_);
    view->setContentSize(frame.size);
    view->layoutPage();
    return view;
}

gfx::Rect ReaderContentView::pageRect() const {
    const gfx::Size box = zoomView_ ? zoomView_->bounds().size : bounds().size;
    // Written as !(x > 0) so that a size that is not a number is rejected along with zero and
    // negative ones.
    if (!(pageSize_.width > 0) || !(pageSize_.height > 0) || !(box.width > 0) || !(box.height > 0)) return {};
    // The smaller ratio fits the whole page: a 600 by 600 page in a 400 by 600 box is drawn 400 by
    // 400, starting at (0, 100).
    const float scale = std::min(box.width / pageSize_.width, box.height / pageSize_.height);
    const float w = pageSize_.width * scale;
    const float h = pageSize_.height * scale;
    return {(box.width - w) / 2, (box.height - h) / 2, w, h};
}

void ReaderContentView::layoutPage() {
    if (!pageView_) return;
    pageView_->setFrame(pageRect());
}

void ReaderContentView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    // Resizing the zoom view while zoomed would disturb the zoom, so a new size is taken up only
    // at zoom 1.
    if (!zoomView_ || zoomScale() != 1) return;
    const gfx::Size size = bounds().size;
    if (zoomView_->bounds().size.width == size.width && zoomView_->bounds().size.height == size.height) return;
    zoomView_->setFrame({0, 0, size.width, size.height});
    setContentSize(size);
    layoutPage();
}

base::Strong<ui::View> ReaderContentView::viewForZoomingInScrollView(ui::ScrollView* /*scrollView*/) {
    return zoomView_;
}

void ReaderContentView::scrollViewDidEndZooming(ui::ScrollView* /*scrollView*/, ui::View* /*view*/, float scale) {
    // An image rendered at zoom 2 is fine enough for 1.5 and is kept; ending at 3 asks for a new
    // one.
    if (rendered_ && scale <= renderedZoom_) return;
    requestRender();
}

void ReaderContentView::zoomReset() {
    if (zoomScale() != kMinZoom) setZoomScale(kMinZoom, false);
}

void ReaderContentView::zoomIn() {
    const float target = std::min(kMaxZoom, zoomScale() * kZoomStep);
    // Already at the limit, so no animation is started.
    if (target == zoomScale()) return;
    setZoomScale(target, true);
}

void ReaderContentView::zoomOut() {
    const float target = std::max(kMinZoom, zoomScale() / kZoomStep);
    if (target == zoomScale()) return;
    setZoomScale(target, true);
}

gfx::PixelSize ReaderContentView::pixelBound(float zoom) const {
    const gfx::Rect r = pageRect();
    const float scale = ui::Screen::main().scale() * zoom;
    // Rounded up so the image is never smaller than the area it fills: a 300 by 200 page area at
    // screen scale 2 and zoom 1.5 gives 900 by 600.
    return {int(std::ceil(r.size.width * scale)), int(std::ceil(r.size.height * scale))};
}

void ReaderContentView::showPageThumb(const std::string& guid) {
    if (!file_ || pageSize_.width <= 0) return;
    const gfx::PixelSize full = pixelBound(1);
    // At least one pixel each way, however small the page. A full size of 600 by 400 gives a
    // thumbnail of 150 by 100.
    PageRequest thumb{path_, password_, guid, page_,
                      {std::max(1, int(full.width * kThumbFraction)), std::max(1, int(full.height * kThumbFraction))}};
    if (gfx::ImagePtr cached = ReaderThumbCache::cachedThumb(thumb)) {
        if (!rendered_) pageView_->setImage(cached);
    } else {
        base::Weak<ReaderContentView> weak = weakSelf<ReaderContentView>();
        ReaderThumbCache::requestThumb(thumb, [weak](gfx::ImagePtr image) {
            auto self = weak.lock();
            // The sharp page may arrive before the thumbnail, which must then not replace it.
            if (!self || !image || self->rendered_) return;
            self->pageView_->setImage(std::move(image));
        });
    }
    requestRender();
}

void ReaderContentView::requestRender() {
    if (!file_ || pageSize_.width <= 0) return;
    const float zoom = zoomScale();
    // Each request makes the earlier ones stale. If the image for zoom 1 arrives after zoom 2 was
    // requested, its ticket no longer matches and it is dropped.
    const unsigned ticket = ++renderTicket_;
    base::Weak<ReaderContentView> weak = weakSelf<ReaderContentView>();
    ReaderThumbCache::requestPage(PageRequest{path_, password_, {}, page_, pixelBound(zoom)},
                                  [weak, ticket, zoom](gfx::ImagePtr image) {
                                      auto self = weak.lock();
                                      // Only the newest request counts.
                                      if (!self || !image || ticket != self->renderTicket_) return;
                                      self->pageView_->setImage(std::move(image));
                                      self->rendered_ = true;
                                      self->renderedZoom_ = zoom;
                                  });
}

gfx::ImagePtr ReaderContentView::shownImage() const { return pageView_ ? pageView_->image() : nullptr; }

ReaderLink ReaderContentView::linkAt(gfx::Point point) const {
    ReaderLink none;
    if (!file_ || !pageView_) return none;
    const gfx::Rect shown = pageView_->bounds();
    if (!(shown.size.width > 0) || !(pageSize_.width > 0)) return none;
    const gfx::Point inPage = pageView_->convertPointFrom(point, this);
    // Turns view points back into page units: a page 600 wide shown 300 wide has scale 0.5, so
    // (100, 50) becomes (200, 100). Where links overlap, the first in the file's list wins.
    const float scale = shown.size.width / pageSize_.width;
    const gfx::Point p{inPage.x / scale, inPage.y / scale};
    for (const gfx::PdfLink& link : file_->links(page_)) {
        const gfx::Rect& r = link.rect;
        if (p.x < r.origin.x || p.y < r.origin.y || p.x > r.origin.x + r.size.width || p.y > r.origin.y + r.size.height)
            continue;
        ReaderLink found;
        // Pages count from 1, so a page number that is not positive marks a link that carries an
        // address.
        if (link.page > 0) {
            found.kind = ReaderLink::Kind::Page;
            found.page = link.page;
        } else {
            found.kind = ReaderLink::Kind::Url;
            found.url = link.uri;
        }
        return found;
    }
    return none;
}

void ReaderContentView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    // The listener hears of the touch before the scroll view handles it; this is how the viewer
    // hides its page bar.
    if (auto listener = listener_.lock()) listener->contentViewTouchesBegan(this, touches);
    ui::ScrollView::touchesBegan(touches, event);
}

void ReaderContentView::teardown() {
    // Makes renderings still under way stale, so their callbacks do not touch the image view
    // released below.
    ++renderTicket_;
    listener_.reset();
    zoomView_.reset();
    pageView_.reset();
    ui::ScrollView::teardown();
}

} // namespace pdf
