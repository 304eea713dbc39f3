#pragma once
// The selectable image list: items one below the other in a column that
// scrolls up and down, each a button showing its normal picture, or its
// selected picture while it is selected or pressed. One item is selected at
// a time and the selected item scrolls (animated) to the top; the content
// runs on below the last item so that it too can reach the top.
//
// Item i (its button's tag) lies at x 0, right below item i - 1, with the
// item's own "ItemWidth" × "ItemHeight" points. Building selects item 0.
// A press on item i selects it and runs, in list order, the object's
// behaviours of "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK" whose value reads as i,
// stopping at the first that changed the page; `change:` k selects item k
// and runs those of "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE" with value
// k. An index past the items selects none and scrolls by the heights of the
// items there are, to the end of the list. A record without items has no
// view, yet `change:` still runs its behaviours.
//
// Both pictures of every item are read while the list is built, from the
// object's folder inside the publication folder; a name leaving it, or a
// missing file, leaves that state without a picture.
#include "page/Component.h"

#include <memory>

class VerSliderSelectEntity;

namespace ui { class Button; class ScrollView; }

class VerSliderSelectComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    VerSliderSelectComponent();

public:
    ~VerSliderSelectComponent() override;

    static constexpr const char* kItemClick = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK";
    static constexpr const char* kItemChange = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE";

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    void setItemSelected(int index);
    void btnClicked(ui::Button* button);
    void change(int index) override;

    // The offset that brings item `index` to the top (the items there are
    // before it; 0 for 0 or less).
    float offsetOfItem(int index) const;

    // ---- fields ----
    base::Strong<ui::ScrollView> scrollView;
    std::shared_ptr<VerSliderSelectEntity> entity;

    void setScrollView(const base::Strong<ui::ScrollView>& value) { scrollView = value; }
    void setEntity(const std::shared_ptr<VerSliderSelectEntity>& value) { entity = value; }

protected:
    void teardown() override;

private:
    // Runs the object's behaviours of `event` whose value reads as `value`
    // until one changes the page.
    void runItemBehaviors(const char* event, int value);
};
