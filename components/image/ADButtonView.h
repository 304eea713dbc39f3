#pragma once
// The picture view of a two-image button: `upImg` at rest, `downImg` while a
// finger is on it. The touches stop here (they are not passed on); tap
// recognisers the owner adds to the view still see them.
//
// A picture set while the view shows one look appears at the next switch or
// `setup`.
#include "platform/ui/ImageView.h"

class ADButtonView : public ui::ImageView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit ADButtonView(const gfx::Rect& frame);

public:
    static base::Strong<ADButtonView> create(const gfx::Rect& frame) { return base::make<ADButtonView>(frame); }
    ~ADButtonView() override;

    // Shows `upImg`; the owner sets both pictures first.
    void setup();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    gfx::ImagePtr upImg;     // shown at rest
    gfx::ImagePtr downImg;   // shown while touched

    void setUpImg(gfx::ImagePtr value) { upImg = std::move(value); }
    void setDownImg(gfx::ImagePtr value) { downImg = std::move(value); }
};
