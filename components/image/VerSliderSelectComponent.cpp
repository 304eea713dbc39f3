/*
 * Turns the item dictionaries of its record into a column of buttons in a scroll view and keeps
 * selection, scroll position and behaviours in step. A button's tag is its item's index, and that
 * one number links a press to the selection, the offset and the behaviour value. Presses and
 * `change` both go through setItemSelected first and runItemBehaviors second, so the new selection
 * stands before a behaviour can change the page. The layout and the offsets sum the same item
 * heights, so they agree.
 */
#include "components/image/VerSliderSelectComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/VerSliderSelectEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/TextReaders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

// A size read from an item: a number that is not finite, or negative, takes
// no room.
float itemSize(const VerSliderSelectEntity::Item& item, const char* key) {
    auto it = item.find(key);
    const float v = it == item.end() ? 0.0f : base::readFloat(it->second);
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

std::string textOf(const VerSliderSelectEntity::Item& item, const char* key) {
    auto it = item.find(key);
    return it == item.end() ? std::string() : it->second;
}

} // namespace

VerSliderSelectComponent::VerSliderSelectComponent() = default;
VerSliderSelectComponent::~VerSliderSelectComponent() = default;

void VerSliderSelectComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<VerSliderSelectEntity>(record);
    if (!entity || entity->itemArray.empty()) return;
    const VerSliderSelectEntity& e = *entity;

    scrollView = ui::ScrollView::create();
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;

    // The actions below hold the component weakly, because the component itself owns the scroll
    // view that they hang on.
    auto self = weakSelf<VerSliderSelectComponent>();
    // Running top edge: items of heights 100 and 50 get the tops 0 and 100, and y ends at 150.
    float y = 0;
    for (std::size_t i = 0; i < e.itemArray.size(); ++i) {
        const auto& item = e.itemArray[i];
        const float w = itemSize(item, "ItemWidth");
        const float h = itemSize(item, "ItemHeight");
        auto button = ui::Button::create(ui::ButtonType::Custom);
        button->tag = base::toIntSaturating(double(i));
        button->setContentMode(ui::ContentMode::ScaleToFill);
        button->setFrame(gfx::Rect{0, y, w, h});
        button->setBackgroundImage(folderpicture::load(e.rootPath, e.dataid, textOf(item, "SourceID")),
                                   ui::ControlStateNormal);
        const auto selected = folderpicture::load(e.rootPath, e.dataid, textOf(item, "SelectedSourceID"));
        // A selected button that is being pressed is in both states at once, so the combination
        // gets the selected picture as well.
        for (unsigned state : {unsigned(ui::ControlStateHighlighted), unsigned(ui::ControlStateSelected),
                               unsigned(ui::ControlStateHighlighted) | unsigned(ui::ControlStateSelected)})
            button->setBackgroundImage(selected, state);
        base::Weak<ui::Button> pressed = button;
        button->addTarget(self, [self, pressed] {
            auto me = self.lock();
            auto b = pressed.lock();
            if (me && b) me->btnClicked(b.get());
        }, ui::ControlEventTouchUpInside);
        scrollView->addSubview(button);
        y += h;
    }

    const float width = float(base::toIntSaturating(e.width));
    const float height = float(base::toIntSaturating(e.height));
    scrollView->setFrame(gfx::Rect{e.x, e.y, width, height});
    const float last = itemSize(e.itemArray.back(), "ItemHeight");
    // Makes the largest offset equal to the top of the last item. With heights 100, 100 and 50 in
    // a view 300 high, the content is 250 + 300 - 50 = 500 high, and 500 - 300 = 200 is where the
    // last item begins.
    scrollView->setContentSize(gfx::Size{scrollView->bounds().size.width, y + scrollView->bounds().size.height - last});

    setUicomponent(scrollView);
    scrollView->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    // Comes after the buttons and the content size, which it works on. It does not go through
    // `change`, so building the list runs no behaviours.
    setItemSelected(0);
}

float VerSliderSelectComponent::offsetOfItem(int index) const {
    if (!entity || index <= 0) return 0;
    float y = 0;
    // With heights 100, 50 and 80, index 2 gives 150 and index 9 gives the whole 230. Heights pass
    // through itemSize as in the layout, so an unreadable one counts as 0 in both places.
    for (std::size_t i = 0; i < entity->itemArray.size() && i < std::size_t(index); ++i)
        y += itemSize(entity->itemArray[i], "ItemHeight");
    return y;
}

void VerSliderSelectComponent::setItemSelected(int index) {
    if (!scrollView) return;
    // Setting every button by comparison also clears the previous selection, so no selected index
    // has to be stored.
    for (const auto& view : scrollView->subviews())
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) button->setSelected(button->tag == index);
    scrollView->setContentOffset(gfx::Point{0, offsetOfItem(index)}, true);
}

void VerSliderSelectComponent::btnClicked(ui::Button* button) {
    if (!button) return;
    const int index = button->tag;
    setItemSelected(index);
    runItemBehaviors(kItemClick, index);
}

void VerSliderSelectComponent::change(int index) {
    setItemSelected(index);
    runItemBehaviors(kItemChange, index);
}

void VerSliderSelectComponent::runItemBehaviors(const char* event, int value) {
    auto owner = container();
    if (!owner || !owner->entity) return;
    // A copy: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != event) continue;
        if (base::readInt(behavior->behaviorValue) != value) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

// Once the view and the record are gone, setItemSelected returns at its first check and
// offsetOfItem gives 0.
void VerSliderSelectComponent::teardown() {
    if (scrollView) scrollView->removeFromSuperview();
    scrollView.reset();
    entity.reset();
    uicomponent.reset();
    Component::teardown();
}
