#pragma once
// The scroll-triggered column: the record's pictures one below the other in
// a vertical scroll view as wide as the object, each as tall as its
// picture's proportions demand. Behaviours of the object are tied to ranges
// of the scroll position: their event value "from,to" holds two whole
// numbers of points. A "BEHAVIOR_ON_TEMPLATE_SLIDER_IN" behaviour runs when
// the position moves from outside the open range (from, to) into the closed
// range [from, to]; a "BEHAVIOR_ON_TEMPLATE_SLIDER_OUT" behaviour runs when
// it moves from the closed range to outside the open range. A value that
// does not split at commas into exactly two parts never runs. A behaviour
// that changes the page ends the report at once.
//
// The position is the vertical offset cut to a whole number, a bounce above
// the top counting as 0; it starts at -1, so a range from 0 is entered at
// the first report. Ranges are compared with the position unscaled.
//
// A record without pictures builds no view. A missing, unreadable or empty
// picture (or one named outside the publication folder) gives an image view
// of height 0 that keeps its place.
#include "page/Component.h"

#include "platform/ui/ScrollView.h"

#include <memory>

class VerSliderInteractiveEntity;

class VerSliderInteractiveComponent : public Component, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    VerSliderInteractiveComponent();

public:
    ~VerSliderInteractiveComponent() override;

    static constexpr const char* kSliderIn = "BEHAVIOR_ON_TEMPLATE_SLIDER_IN";
    static constexpr const char* kSliderOut = "BEHAVIOR_ON_TEMPLATE_SLIDER_OUT";

    // Builds the column (any other record than a VerSliderInteractiveEntity,
    // or one without pictures, leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // Raises the range events.
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;

    // ---- fields ----
    base::Strong<ui::ScrollView> curScrollView() const { return _curScrollView.lock(); }
    float lastOffset = -1;
    std::shared_ptr<VerSliderInteractiveEntity> entity;   // owned

protected:
    void teardown() override;

private:
    base::Weak<ui::ScrollView> _curScrollView;
};
