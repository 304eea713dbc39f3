#pragma once
// A row of covers in perspective: the cover at the offset faces the reader,
// the others stand turned to either side of it. A drag sideways moves the
// offset (a cover's width of drag is one cover) and settles on the nearest
// cover when the finger lifts; a tap on a cover chooses it. The delegate
// answers how many covers there are and the picture of each, and hears of
// the cover in the centre while the row moves and of a chosen cover.
//
// Only the covers near the centre have views and pictures: a long row costs
// no more than a short one.
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>

class KXCoverFlowViewDelegate {
public:
    virtual ~KXCoverFlowViewDelegate() = default;
    virtual int numberOfCoversInCoverFlow() = 0;
    virtual gfx::ImagePtr coverFlowImageAtIndex(int index) = 0;
    virtual void coverFlowChoseIndex(int index) = 0;
    // The cover now in the centre, sent while the row moves.
    virtual void refreshPageNumber(int index) = 0;
};

class KXCoverFlowView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit KXCoverFlowView(const gfx::Rect& frame) : ui::View(frame) {}

public:
    ~KXCoverFlowView() override;
    static base::Strong<KXCoverFlowView> create(const gfx::Rect& frame) { return base::make<KXCoverFlowView>(frame); }

    // Covers on each side of the centre that are shown.
    static constexpr int kSideCovers = 4;

    std::weak_ptr<KXCoverFlowViewDelegate> delegate;

    // The cover to centre (fractions stand between two covers).
    double offset() const { return offset_; }
    void setOffset(double offset);
    // Lays the covers out for the offset, asking for the pictures it lacks.
    void redraw();
    // Forgets every picture; the next redraw asks for them again.
    void clearImageCache();

    // The cover whose view holds that point (in this view's coordinates);
    // -1 for none.
    int coverAtPoint(gfx::Point p) const;
    // The width of one step between covers.
    float coverSide() const;
    // The cover views shown, by cover index.
    const std::map<int, base::Strong<ui::ImageView>>& coverViews() const { return views_; }
    std::size_t cachedImageCount() const { return images_.size(); }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    int count() const;
    void moveTo(double offset);

    double offset_ = 0;
    int centred_ = -1;
    std::map<int, gfx::ImagePtr> images_;
    std::map<int, base::Strong<ui::ImageView>> views_;
    bool tracking_ = false;
    bool dragged_ = false;
    float startX_ = 0;
    double startOffset_ = 0;
};
