/*
 * Stacks pictures as buttons in a scrolling column and makes the column seem endless. Building
 * adds up two heights, one for the series and one for the copies below it; the content size is
 * their sum, and layoutSubviews later uses the series height as the distance to jump. Since a copy
 * looks the same as its original and carries the same tag, neither the jump nor a press on a copy
 * shows the difference.
 */
#include "components/image/RootSliderScrollView.h"

#include "components/image/FolderPicture.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"

#include <cmath>
#include <cstdlib>

namespace {

// The height of an item `width` wide showing the picture in proportion: 0
// for a picture without sides.
float itemHeight(const std::string& rootPath, const std::string& dataid, const std::string& name, float width) {
    // A picture of 600 by 400 pixels in a column 300 wide gives 300 * 400 / 600 = 200 points. The
    // side check also keeps the division away from zero.
    const auto path = folderpicture::path(rootPath, dataid, name);
    const auto pixels = path ? gfx::Image::pixelSizeOfFile(*path) : std::nullopt;
    if (!pixels || pixels->width <= 0 || pixels->height <= 0) return 0;
    const double h = double(width) * pixels->height / pixels->width;
    return std::isfinite(h) && h > 0 ? float(h) : 0.0f;
}

// The running total after an item, cut to whole points.
int addWhole(int total, float height) { return base::toIntSaturating(std::trunc(double(total) + double(height))); }

} // namespace

RootSliderScrollView::RootSliderScrollView() = default;
RootSliderScrollView::~RootSliderScrollView() = default;

base::Strong<RootSliderScrollView> RootSliderScrollView::create(const gfx::Rect& frame) {
    auto view = base::make<RootSliderScrollView>();
    view->initWithFrame(frame);
    return view;
}

void RootSliderScrollView::initWithFrame(const gfx::Rect& frame) {
    setFrame(frame);
    pagingEnabled = false;
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    isVertical = false;
    isCanClicked = true;
    lastHeight = 0;
    loopContentHeight = 0;
}

void RootSliderScrollView::addItem(const std::string& rootPath, const std::string& dataid, const std::string& name,
                                   int itemTag, float top, float height) {
    const float w = bounds().size.width;
    auto button = ui::Button::create(ui::ButtonType::Custom);
    // Held weakly, because the column owns the button as a subview and a strong capture would keep
    // both alive for ever.
    auto self = weakSelf<RootSliderScrollView>();
    button->addTarget(self,
                      [self](ui::Control& pressed) {
                          if (auto me = self.lock()) me->btnClicked(pressed);
                      },
                      ui::ControlEventTouchUpInside);
    // Read while the button is built, so setIsCanClicked has to be called before initViewContent
    // to have an effect.
    if (!isCanClicked) button->setUserInteractionEnabled(false);
    button->setContentMode(ui::ContentMode::ScaleAspectFill);
    if (height > 0)
        button->setBackgroundImage(
            folderpicture::loadFitting(rootPath, dataid, name, folderpicture::slotPixels(w, height)),
            ui::ControlStateNormal);
    button->tag = itemTag;
    button->adjustsImageWhenHighlighted = false;
    button->setFrame(gfx::Rect{0, top, w, height});
    addSubview(button);
}

// Expects a fresh column: both totals go on from the values initWithFrame set to 0, and a second
// call would add to them. With heights 60, 70 and 80 in a column 100 high, the series is 210, the
// copies stop at 60 + 70 = 130, and the content is 340.
void RootSliderScrollView::initViewContent(const std::vector<std::string>& names, const std::string& rootPath,
                                           const std::string& dataid) {
    const float w = bounds().size.width;
    const float h = bounds().size.height;
    // The series.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const float height = itemHeight(rootPath, dataid, names[i], w);
        addItem(rootPath, dataid, names[i], base::toIntSaturating(double(i)), float(loopContentHeight), height);
        loopContentHeight = addWhole(loopContentHeight, height);
    }
    // Copies of the first items, until they are taller than the column.
    if (names.size() >= 2) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const float height = itemHeight(rootPath, dataid, names[i], w);
            addItem(rootPath, dataid, names[i], base::toIntSaturating(double(i)),
                    float(double(loopContentHeight) + lastHeight), height);
            lastHeight = addWhole(lastHeight, height);
            // Strictly taller, so that a jump back from the end lands below the top and does not
            // set off the rule for offsets under 0.
            if (float(lastHeight) > h) break;
        }
    }
    setContentSize(gfx::Size{w, float(double(loopContentHeight) + lastHeight)});
    setContentOffset(gfx::Point{0, 0});
}

// The strong reference keeps the column alive through the call, as the delegate may let go of it
// and still holds it by reference.
void RootSliderScrollView::btnClicked(const ui::View& item) {
    auto keep = weakSelf<RootSliderScrollView>().lock();
    if (auto d = loopDelegate.lock()) d->clickedAtIndex(item.tag, *this);
}

bool RootSliderScrollView::wraps() const { return float(loopContentHeight) > bounds().size.height; }

void RootSliderScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    // A series the copies cannot cover would wrap back and forth for ever.
    if (!wraps()) return;
    const gfx::Point offset = contentOffset();
    const float y = offset.y;
    // With a series of 210, content of 340 and a column of 100, the limit is 240: an offset of 241
    // becomes 31, where the same pictures stand. An offset of -5 becomes 210, the first copy.
    if (y > contentSize().height - bounds().size.height) {
        setContentOffset(gfx::Point{offset.x, float(double(y) - loopContentHeight)});
    } else if (y < 0) {
        setContentOffset(gfx::Point{offset.x, float(loopContentHeight)});
    }
}
