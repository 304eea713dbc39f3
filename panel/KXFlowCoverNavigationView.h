#pragma once
// The cover-flow navigation view: it waits just below the page area and
// slides up over the page with the current section's page snapshots as a row
// of covers in perspective, a page label under them (the page number and
// count, after the page title when there is one) that follows the cover in
// the centre while the reader flicks through them, and a close button.
// Tapping a cover slides the view away and turns to that page.
#include "panel/KXCoverFlowView.h"
#include "panel/KXNavView.h"

#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class KXFlowCoverNavigationView : public KXNavView, public KXCoverFlowViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXFlowCoverNavigationView() = default;
    explicit KXFlowCoverNavigationView(const gfx::Rect& frame) : KXNavView(frame) {}

public:
    ~KXFlowCoverNavigationView() override;
    static base::Strong<KXFlowCoverNavigationView> create(const gfx::Rect& frame = {}) {
        return base::make<KXFlowCoverNavigationView>(frame);
    }

    void popup() override;
    void popdown() override;
    void hide() override;
    void refresh() override;
    void load() override;
    void changeToVertical() override;
    void changeToHorizontal() override;
    // The close button's action: the page turner slides the view out.
    void closeSnapshot();

    // Answers to the cover flow.
    int numberOfCoversInCoverFlow() override;
    gfx::ImagePtr coverFlowImageAtIndex(int index) override;
    void coverFlowChoseIndex(int index) override;
    // Shows the label of the page at that index of the section.
    void refreshPageNumber(int index) override;

    base::Strong<ui::ImageView> backGround;
    base::Strong<ui::Button> btnClose;
    base::Strong<ui::Label> navLabel;
    // Made by the first layout.
    base::Strong<KXCoverFlowView> coverFlow;

private:
    void layout(bool portrait);
};
