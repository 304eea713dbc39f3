#pragma once
// A page view of the PDF reader: a zoomable scroll view showing one page of
// a file, fitted inside its bounds with its proportions kept.
//
// It shows the page's thumbnail from the thumbnail cache until the page,
// drawn on the render queue at the view's pixel size times the zoom, comes
// back. Zoom runs from 1 to 4 in steps of 2; a finished zoom draws the page
// again at the new size. Every touch that begins on the view goes to its
// touch listener first. A tap resolves to the link under it.
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>

namespace ui { class ImageView; }

namespace gfx { class PdfDocument; }

namespace pdf {

class ReaderContentView;

// Where a link under a tap leads.
struct ReaderLink {
    enum class Kind { None, Url, Page };
    Kind kind = Kind::None;
    std::string url;
    int page = 0;
};

class ReaderContentViewListener {
public:
    virtual ~ReaderContentViewListener() = default;
    virtual void contentViewTouchesBegan(ReaderContentView* view, const ui::TouchSet& touches) = 0;
};

class ReaderContentView : public ui::ScrollView, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ReaderContentView(const gfx::Rect& frame, std::shared_ptr<const gfx::PdfDocument> file, std::string path, int page,
                      std::string password);

public:
    ~ReaderContentView() override;

    static constexpr float kMinZoom = 1;
    static constexpr float kMaxZoom = 4;
    static constexpr float kZoomStep = 2;

    // A view of the page of the file at `path` (opened on the main thread
    // once and shared while any view or document holds it). A file that
    // cannot be opened, or a page out of its range, gives a white view.
    static base::Strong<ReaderContentView> create(const gfx::Rect& frame, const std::string& path, int page,
                                                  const std::string& password);

    int page() const { return page_; }
    // The page is at least as wide as tall.
    bool isLandscape() const { return pageSize_.width >= pageSize_.height && pageSize_.width > 0; }
    gfx::Size pageSize() const { return pageSize_; }

    void setTouchListener(const std::weak_ptr<ReaderContentViewListener>& listener) { listener_ = listener; }

    void zoomReset();
    void zoomIn();
    void zoomOut();

    // Shows the cached thumbnail (asking the load queue for it when it is
    // not cached) and asks the render queue for the page itself.
    void showPageThumb(const std::string& guid);
    // The link under a point of this view's bounds space.
    ReaderLink linkAt(gfx::Point point) const;

    // The picture shown now (thumbnail or page), and whether it is the page
    // drawn at full size.
    gfx::ImagePtr shownImage() const;
    bool showsRenderedPage() const { return rendered_; }

    // ---- ScrollView / Responder ----
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void layoutSubviews() override;
    base::Strong<ui::View> viewForZoomingInScrollView(ui::ScrollView* scrollView) override;
    void scrollViewDidEndZooming(ui::ScrollView* scrollView, ui::View* view, float scale) override;

    // The rectangle the page takes inside the zoom view at zoom 1.
    gfx::Rect pageRect() const;

protected:
    void teardown() override;

private:
    void layoutPage();
    void requestRender();
    gfx::PixelSize pixelBound(float zoom) const;

    std::shared_ptr<const gfx::PdfDocument> file_;
    std::string path_;
    std::string password_;
    int page_ = 0;
    gfx::Size pageSize_;
    base::Strong<ui::View> zoomView_;
    base::Strong<ui::ImageView> pageView_;
    std::weak_ptr<ReaderContentViewListener> listener_;
    bool rendered_ = false;
    float renderedZoom_ = 0;
    unsigned renderTicket_ = 0;
};

} // namespace pdf
