/*
 * Stacks pictures in one vertical scroll view and runs behaviours as the scroll position enters or
 * leaves their ranges. initWithEntity sizes each picture from its file's proportions and builds
 * the column; scrollViewDidScroll then compares each new position with lastOffset, the one before
 * it. Both work in whole points measured from the top of the column.
 */
#include "components/image/VerSliderInteractiveComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/VerSliderInteractiveEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The range "from,to" of a behaviour's value: exactly two parts between
// commas, each read as its leading whole number.
std::optional<std::pair<int, int>> rangeOf(std::string_view value) {
    // "100,300" gives 100 and 300; "100" and "1,2,3" give nothing. The ends are not sorted, and a
    // reversed pair such as "300,100" matches no position later on.
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    if (value.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
    return std::pair{base::readInt(value.substr(0, comma)), base::readInt(value.substr(comma + 1))};
}

} // namespace

VerSliderInteractiveComponent::VerSliderInteractiveComponent() = default;
VerSliderInteractiveComponent::~VerSliderInteractiveComponent() = default;

void VerSliderInteractiveComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<VerSliderInteractiveEntity>(record);
    if (!entity || entity->itemArray.empty()) return;

    auto column = ui::ScrollView::create();
    column->showsHorizontalScrollIndicator = false;
    column->showsVerticalScrollIndicator = false;
    auto self = weakSelf<VerSliderInteractiveComponent>();
    column->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));

    // Cut to whole points like the column's frame below, so pictures and column have the same
    // width.
    const float w = std::trunc(entity->width);
    float y = 0;
    for (const auto& name : entity->itemArray) {
        const auto path = folderpicture::path(entity->rootPath, entity->dataid, name);
        const auto pixels = path ? gfx::Image::pixelSizeOfFile(*path) : std::nullopt;
        // A picture without sides has no proportions: its view gets no height.
        float h = 0;
        if (pixels && pixels->width > 0 && pixels->height > 0) {
            // Scales the height to the column's width: at width 300, a 600 × 900 picture gets 300
            // / 600 × 900 = 450 points, and the next one starts 450 lower.
            const double e = double(w) / pixels->width * pixels->height;
            if (std::isfinite(e) && e > 0) h = float(e);
        }
        auto view = ui::ImageView::create(gfx::Rect{0, y, w, h});
        if (h > 0)
            view->setImage(folderpicture::loadFitting(entity->rootPath, entity->dataid, name,
                                                      folderpicture::slotPixels(w, h)));
        column->addSubview(view);
        y += h;
    }
    column->setFrame(gfx::Rect{entity->x, entity->y, std::trunc(entity->width), std::trunc(entity->height)});
    // The content is exactly as wide as the column, which leaves only vertical scrolling.
    column->setContentSize(gfx::Size{column->bounds().size.width, y});
    column->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    _curScrollView = column;
    setUicomponent(column);
    // Lies before any range starting at 0 or later, so a range from 0 can be entered by the very
    // first scroll. Set last, after the layout above.
    lastOffset = -1;
}

void VerSliderInteractiveComponent::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView || !entity) return;
    int p = base::toIntSaturating(std::trunc(scrollView->contentOffset().y));
    // Pulling the column down past its top counts as position 0.
    if (p < 0) p = 0;
    auto owner = container();
    if (owner && owner->entity) {
        // The list is copied: a behaviour may clean the page and its records.
        const auto behaviors = owner->entity->behaviors;
        const float last = lastOffset;
        for (const auto& behavior : behaviors) {
            if (!behavior) continue;
            const bool in = behavior->eventName == kSliderIn;
            const bool out = behavior->eventName == kSliderOut;
            if (!in && !out) continue;
            const auto range = rangeOf(behavior->behaviorValue);
            if (!range) continue;
            const float from = float(range->first);
            const float to = float(range->second);
            const float pos = float(p);
            // For the range 100 to 300, moving from 80 to 120 enters and from 120 to 80 leaves.
            // The ends count as both inside and outside, so 120 to 100 already leaves. A single
            // jump from 50 to 400 does neither, because one of the two positions must lie within
            // the range.
            const bool entering = (last <= from || last >= to) && from <= pos && pos <= to;
            const bool leaving = (pos <= from || pos >= to) && from <= last && last <= to;
            if ((in && entering) || (out && leaving)) {
                // True ends the handling at once: the remaining behaviours are skipped and
                // lastOffset is not updated.
                if (owner->runBehaviorWithEntity(*behavior)) return;
            }
        }
    }
    lastOffset = float(p);
}

void VerSliderInteractiveComponent::scrollViewWillBeginDragging(ui::ScrollView* /*scrollView*/) {}

void VerSliderInteractiveComponent::teardown() {
    // Detached first, so the column cannot report scrolling while it is taken down; there is no
    // column when the record had no pictures.
    if (auto column = curScrollView()) column->setDelegate({});
    entity.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
