#pragma once
// The page bar of the PDF reader: a strip along the bottom of the reader
// with the page number ("n of N") and a thumbnail of the page. A drag along
// the strip runs through the pages; where the finger lifts, the delegate is
// told the picked page. It is shown and hidden with a fade; showing reads
// the page number and thumbnail from the document again, and the viewer
// has it read them again at every page turn.
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui { class ImageView; class Label; }

namespace pdf {

class ReaderDocument;
class ReaderMainPagebar;

class ReaderMainPagebarDelegate {
public:
    virtual ~ReaderMainPagebarDelegate() = default;
    virtual void pagebarGotoPage(ReaderMainPagebar* pagebar, int page) = 0;
};

class ReaderMainPagebar : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ReaderMainPagebar(const gfx::Rect& frame, base::Strong<ReaderDocument> document);

public:
    ~ReaderMainPagebar() override;

    static constexpr double kFadeDuration = 0.25;
    static constexpr float kThumbSize = 40;

    static base::Strong<ReaderMainPagebar> create(const gfx::Rect& frame, const base::Strong<ReaderDocument>& document);

    void setDelegate(const std::weak_ptr<ReaderMainPagebarDelegate>& delegate) { delegate_ = delegate; }

    // Fades in (refreshing from the document) or out; isHidden answers at
    // once.
    void showPagebar();
    void hidePagebar();
    bool isPagebarHidden() const { return hidden_; }
    // Reads the page number and the thumbnail from the document again
    // (not while a finger runs along the bar).
    void updatePagebar();

    // The page shown on the bar and its label text.
    int shownPage() const { return shownPage_; }
    std::string labelText() const;

    // The page under a point of the bar (1 ... page count; 0 without pages).
    int pageAtX(float x) const;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

protected:
    void teardown() override;

private:
    void showPage(int page);
    void trackTo(const ui::TouchSet& touches);

    base::Strong<ReaderDocument> document_;
    std::weak_ptr<ReaderMainPagebarDelegate> delegate_;
    base::Strong<ui::Label> label_;
    base::Strong<ui::ImageView> thumb_;
    bool hidden_ = false;
    bool tracking_ = false;
    int shownPage_ = 0;
};

} // namespace pdf
