/*
 * Changes pictures by hiding one of two stacked image views, showing the other and running a
 * transition on their holder. A timer tick, a tap, a swipe and change() all lead to timerUpdate,
 * which fills the incoming view and calls playAnimation; the transition's callbacks then raise the
 * item events, advance curIndex and, during automatic play, start the next wait through
 * playHandler. curAdd carries the step from the input to animationDidStop, and isPlayAnimation
 * keeps a second change from starting meanwhile. curIndex may lie one outside the list between
 * steps, so timerUpdate and playHandler first pass it through getEnableIndex.
 */
#include "components/image/LanternSlideComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/LanternSlideEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <functional>

namespace {

// A swipe recogniser of the show that also says when its touch sequence is
// over, however it ended (a swipe, a tap, a pinch, a long press, a slow
// drag, a cancelled touch).
class ShowSwipeGestureRecognizer : public ui::SwipeGestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ShowSwipeGestureRecognizer() = default;

public:
    std::function<void()> onSequenceEnd;

    void reset() override {
        ui::SwipeGestureRecognizer::reset();
        if (onSequenceEnd) onSequenceEnd();
    }
};

constexpr const char* kChangeBegin = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_BEGIN";
constexpr const char* kChangeComplete = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE";

} // namespace

LanternSlideComponent::LanternSlideComponent() = default;
LanternSlideComponent::~LanternSlideComponent() = default;

int LanternSlideComponent::imageCount() const {
    return entity ? base::toIntSaturating(double(entity->showImgArr.size())) : 0;
}

// ---- tables ----

layer::TransitionType LanternSlideComponent::transitionType(int code) {
    // The codes are positions in LanternSlideEntity::typeCode's table, so both lists must change
    // together: "cubeEffect" is read as 4 and becomes Cube here. Code 0 has no case of its own and
    // reaches Fade through the default.
    switch (code) {
    case 1: return layer::TransitionType::Push;
    case 2: return layer::TransitionType::Reveal;
    case 3: return layer::TransitionType::MoveIn;
    case 4: return layer::TransitionType::Cube;
    case 5: return layer::TransitionType::SuckEffect;
    case 6: return layer::TransitionType::OglFlip;
    case 7: return layer::TransitionType::RippleEffect;
    case 8: return layer::TransitionType::PageCurl;
    case 9: return layer::TransitionType::PageUnCurl;
    default: return layer::TransitionType::Fade;
    }
}

// A negative step swaps the two sides, so that going back mirrors going forward: "right" is code
// 0, giving FromLeft for step 1 and FromRight for step -1.
layer::TransitionSubtype LanternSlideComponent::directionSubtype(int code, int step) {
    const bool forward = step >= 0;
    switch (code) {
    case 0: return forward ? layer::TransitionSubtype::FromLeft : layer::TransitionSubtype::FromRight;
    case 1: return forward ? layer::TransitionSubtype::FromRight : layer::TransitionSubtype::FromLeft;
    case 2: return forward ? layer::TransitionSubtype::FromTop : layer::TransitionSubtype::FromBottom;
    case 3: return forward ? layer::TransitionSubtype::FromBottom : layer::TransitionSubtype::FromTop;
    default: return layer::TransitionSubtype::None;
    }
}

layer::TransitionSubtype LanternSlideComponent::swipeSubtype(int swipeDir, layer::TransitionType type) {
    // Uncurling runs the fold back, so a sideways swipe takes the other side.
    const bool uncurl = type == layer::TransitionType::PageUnCurl;
    switch (swipeDir) {
    case 0: return uncurl ? layer::TransitionSubtype::FromLeft : layer::TransitionSubtype::FromRight;
    case 1: return uncurl ? layer::TransitionSubtype::FromRight : layer::TransitionSubtype::FromLeft;
    case 2: return layer::TransitionSubtype::FromTop;
    case 3: return layer::TransitionSubtype::FromBottom;
    default: return layer::TransitionSubtype::None;
    }
}

// ---- pictures ----

int LanternSlideComponent::getEnableIndex(int index) const {
    // Wraps to an end instead of taking a remainder: with three pictures 3 and 7 both give 0, and
    // -1 gives 2. In an empty show last is -1, so -1 comes back unchanged and callers still need
    // their own bounds check.
    const int last = imageCount() - 1;
    if (index > last) return 0;
    if (index < 0) return last;
    return index;
}

std::optional<std::string> LanternSlideComponent::getImagePath(int index) const {
    if (!entity || index < 0 || index >= imageCount()) return std::nullopt;
    return folderpicture::path(entity->rootPath, entity->dataid, entity->showImgArr[std::size_t(index)]);
}

void LanternSlideComponent::showImage(ui::ImageView& view, int index) const {
    // Stays null for an index outside the list, so that setting it clears whatever the view showed
    // before.
    gfx::ImagePtr picture;
    if (entity && index >= 0 && index < imageCount()) {
        picture = folderpicture::loadFitting(entity->rootPath, entity->dataid,
                                             entity->showImgArr[std::size_t(index)],
                                             folderpicture::slotPixels(entity->width, entity->height));
    }
    view.setImage(std::move(picture));
}

std::optional<double> LanternSlideComponent::millisecondsAt(const std::vector<std::string>& list, int index) const {
    if (index < 0 || std::size_t(index) >= list.size()) return std::nullopt;
    const double ms = base::readDouble(list[std::size_t(index)]);
    if (!std::isfinite(ms)) return std::nullopt;
    return ms / 1000.0;
}

// ---- building ----

void LanternSlideComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<LanternSlideEntity>(record);
    if (!entity) return;
    isPlaying = false;
    const float w = entity->width;
    const float h = entity->height;
    auto root = ui::View::create(gfx::Rect{entity->x, entity->y, w, h});
    root->setClipsToBounds(true);
    setUicomponent(root);
    auto holder = ui::View::create(gfx::Rect{0, 0, w, h});
    holder->setClipsToBounds(true);
    root->addSubview(holder);
    _componentView = holder;
    if (!entity->isPlayAudioOrVideoAtBegining) addGesture();

    curShowImg = ui::ImageView::create(gfx::Rect{0, 0, w, h});
    holder->addSubview(curShowImg);
    nextShowImg = ui::ImageView::create(gfx::Rect{0, 0, w, h});
    nextShowImg->setHidden(true);
    holder->addSubview(nextShowImg);

    auto self = weakSelf<LanternSlideComponent>();
    // This recogniser sits on root and serves onTapGesture; the one that switches pictures sits on
    // the holder. The weak capture keeps the component from being held alive through its own view.
    root->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    initState(0);
}

void LanternSlideComponent::addGesture() {
    // The switching gestures are attached once, however often a show
    // reaches the point where they are due.
    auto holder = componentView();
    if (!holder || !entity || _gesturesAttached) return;
    _gesturesAttached = true;
    auto self = weakSelf<LanternSlideComponent>();
    if (entity->isClickSwitch) {
        holder->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
            if (auto me = self.lock()) me->tapGesture();
        }));
    }
    if (!entity->isSlideSwitch) return;
    for (unsigned direction : {unsigned(ui::SwipeDown), unsigned(ui::SwipeUp), unsigned(ui::SwipeLeft),
                               unsigned(ui::SwipeRight)}) {
        auto swipe = base::make<ShowSwipeGestureRecognizer>();
        swipe->direction = direction;
        swipe->addTarget(self, [self, direction] {
            if (auto me = self.lock()) me->onSwipeGesture(direction);
        });
        swipe->onSequenceEnd = [self] {
            if (auto me = self.lock()) me->touchSequenceEnded();
        };
        swipe->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
        holder->addGestureRecognizer(swipe);
    }
}

// Puts the show at index, with the following picture preloaded in the hidden view when there are
// two or more, and resets the step to forward. change() passes index - 1, so the picture it wants
// lands in nextShowImg; change(0) passes -1, which empties curShowImg and loads picture 0 into
// nextShowImg.
void LanternSlideComponent::initState(int index) {
    curIndex = index;
    curAdd = 1;
    const int n = imageCount();
    if (n == 1) {
        if (curShowImg) showImage(*curShowImg, 0);
    } else if (n >= 2) {
        if (curShowImg) showImage(*curShowImg, index);
        if (nextShowImg) showImage(*nextShowImg, index + 1);
    }
    if (curShowImg) curShowImg->setHidden(false);
    if (nextShowImg) nextShowImg->setHidden(true);
}

// ---- playing ----

void LanternSlideComponent::beginView() {
    Component::beginView();
    if (imageCount() >= 2 && entity && entity->isAutoPlay) play();
}

void LanternSlideComponent::play() {
    if (isPlaying) return;
    playHandler();
}

// Starts one wait, timed by the delay of the current picture. animationDidStop comes back here
// after each change while automatic play is on, so delays can differ between pictures.
void LanternSlideComponent::playHandler() {
    if (!entity) return;
    if (auto owner = container()) owner->onPlay();
    entity->isAutoPlay = true;
    isStopAutoPlay = false;
    // After the last picture of a looping show of three, curIndex is 3 here; it has to be 0 again
    // before it selects a delay entry.
    curIndex = getEnableIndex(curIndex);
    stopTimer();
    // A picture without a delay entry (a show without pictures) has no
    // time to stay: nothing is scheduled.
    if (auto delay = millisecondsAt(entity->animationDelayArr, curIndex)) {
        auto self = weakSelf<LanternSlideComponent>();
        timer = base::Timer::schedule(*delay, true, self, [self](base::Timer&) {
            if (auto me = self.lock()) me->timerUpdate();
        });
    }
    isPlaying = true;
}

void LanternSlideComponent::stopTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

// Both flags are read in animationDidStop, so a transition already running ends normally but
// starts no further wait.
void LanternSlideComponent::stopAutoPlay() {
    isStopAutoPlay = true;
    if (entity) entity->isAutoPlay = false;
}

void LanternSlideComponent::pause() {
    stopAutoPlay();
    stopTimer();
}

// Returns to the first picture. The two image views trade places in the holder with each change,
// so either can be in front; both are therefore given picture 0 and left visible.
void LanternSlideComponent::stop() {
    stopAutoPlay();
    stopTimer();
    initState(0);
    if (nextShowImg) {
        showImage(*nextShowImg, 0);
        nextShowImg->setHidden(false);
    }
}

void LanternSlideComponent::change(int index) {
    // A behaviour's value that names no picture changes nothing.
    if (index < 0 || index >= imageCount()) return;
    initState(index - 1);
    timerUpdate();
}

void LanternSlideComponent::show() {
    if (uicomponent && uicomponent->isHidden()) uicomponent->setHidden(false);
}

void LanternSlideComponent::hide() {
    if (uicomponent && !uicomponent->isHidden()) uicomponent->setHidden(true);
}

// Turns the step into a change of views. nextShowImg is the incoming view and stays the one on
// screen once the change is over; the roles are traded only when the following change begins. With
// three pictures, the first tick reveals picture 1 in nextShowImg; the second makes that view
// curShowImg and loads picture 2 into the other one.
void LanternSlideComponent::timerUpdate() {
    curIndex = getEnableIndex(curIndex);
    if (isPlayAnimation || !curShowImg || !nextShowImg) return;
    isPlayAnimation = true;
    const int target = getEnableIndex(curIndex + curAdd);
    if (!tmpShowImg) {
        // The first change: the forward picture is already in place.
        tmpShowImg = curShowImg;
        if (curAdd < 0) showImage(*nextShowImg, target);
    } else {
        tmpShowImg = curShowImg;
        curShowImg = nextShowImg;
        nextShowImg = tmpShowImg;
        showImage(*nextShowImg, target);
    }
    curShowImg->setHidden(true);
    nextShowImg->setHidden(false);
    playAnimation();
}

void LanternSlideComponent::playAnimation() {
    auto holder = componentView();
    if (!holder || !entity) return;
    const int i = curAdd < 0 ? getEnableIndex(curIndex) : curIndex;
    const bool known = i >= 0 && i < imageCount();
    auto transition = layer::Transition::make();
    transition->delegate = std::shared_ptr<layer::AnimationDelegate>(strongSelf<LanternSlideComponent>(), this);
    if (auto seconds = millisecondsAt(entity->animationDurationArr, i)) transition->duration = *seconds;
    if (known && std::size_t(i) < entity->animationTypeArr.size())
        transition->type = transitionType(entity->animationTypeArr[std::size_t(i)]);
    // A swipe's own direction takes precedence over the record's. The flag is cleared at once, so
    // that a later timer or tap change uses the record's direction again.
    if (entity->isSwipe) {
        transition->subtype = swipeSubtype(entity->swipeDir, transition->type);
        entity->isSwipe = false;
    } else if (known && std::size_t(i) < entity->animationDirArr.size()) {
        transition->subtype = directionSubtype(entity->animationDirArr[std::size_t(i)], curAdd);
    }
    // The view that now shows goes where the one that showed was.
    const auto& views = holder->subviews();
    std::optional<std::size_t> a, b;
    for (std::size_t k = 0; k < views.size(); ++k) {
        if (views[k] == curShowImg) a = k;
        if (views[k] == nextShowImg) b = k;
    }
    if (a && b) holder->exchangeSubviews(*a, *b);
    holder->layer()->addAnimation(*transition, kTransitionKey);
}

void LanternSlideComponent::animationDidStart(const layer::Animation&) {
    beginChangeTo(getEnableIndex(curIndex + curAdd));
}

// Commits the step, unlocks the show and either ends automatic play or starts the next wait. In a
// non-looping show of three, the change from 1 to 2 makes curIndex + 1 equal 3, so the container
// is told of the end and no timer follows.
void LanternSlideComponent::animationDidStop(const layer::Animation&, bool finished) {
    if (!entity) return;
    const int n = imageCount();
    curIndex += curAdd;
    // Gestures held back at building become due when the second to last picture is reached; with
    // four pictures that is index 2. addGesture ignores repeated calls.
    if (curIndex == n - 2 && entity->isPlayAtBegining && !entity->isLoop) addGesture();
    stopTimer();
    // A transition cut short frees the show for the next change too; only
    // one that finished goes on with automatic play.
    isPlayAnimation = false;
    if (finished) {
        if (curShowImg) {
            // nextShowImg now carries the visible picture. The outgoing view is emptied before it
            // is unhidden, or the old picture would reappear.
            curShowImg->setImage(nullptr);
            curShowImg->setHidden(false);
        }
        if (entity->isAutoPlay) {
            if (curIndex + 1 == n && !entity->isLoop) {
                if (auto owner = container()) owner->onPlayEnd();
                stopAutoPlay();
                return;
            }
            if (!isStopAutoPlay) {
                curAdd = 1;
                playHandler();
            }
        }
        curIndex = getEnableIndex(curIndex);
        changeCompelete(getEnableIndex(curIndex + curAdd));
    }
    isPlaying = false;
}

// ---- reader input ----

void LanternSlideComponent::tapGesture() {
    const int n = imageCount();
    if (curIndex >= n) curIndex = 0;
    curAdd = 1;
    if ((entity && entity->isEndToStart) || curIndex < n - 1) {
        stopTimer();
        timerUpdate();
    }
    postScrollEnabled(true);
}

void LanternSlideComponent::onSwipeGesture(unsigned direction) {
    if (!entity) return;
    entity->isSwipe = true;
    // animationDidStop still has to add the curAdd of the running change, so a swipe arriving
    // meanwhile must not alter it. Page scrolling is then given back by touchSequenceEnded.
    if (isPlayAnimation) return;
    switch (direction) {
    case ui::SwipeRight:
        curAdd = -1;
        changeCompeleteAdd = -1;
        entity->swipeDir = 1;
        break;
    case ui::SwipeLeft:
        curAdd = 1;
        changeCompeleteAdd = 1;
        entity->swipeDir = 0;
        break;
    case ui::SwipeUp:
        curAdd = 1;
        changeCompeleteAdd = 1;
        entity->swipeDir = 2;
        break;
    case ui::SwipeDown:
        curAdd = -1;
        changeCompeleteAdd = -1;
        entity->swipeDir = 3;
        break;
    default: break;
    }
    const int last = imageCount() - 1;
    // Without wrapping, the end pictures accept one way only: of three pictures, index 0 takes
    // forward swipes, index 2 backward ones and index 1 both.
    bool changes = entity->isEndToStart;
    if (!changes) {
        if (curIndex > 0 && curIndex < last)
            changes = true;
        else if (last <= 0)
            changes = true;
        else if (curIndex <= 0)
            changes = curAdd > 0;
        else
            changes = curAdd < 0;
    }
    if (changes) {
        stopTimer();
        timerUpdate();
    }
    postScrollEnabled(true);
}

bool LanternSlideComponent::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer*, ui::Touch*) {
    postScrollEnabled(false);
    return true;
}

// Several recognisers can report the end of one touch; the first call that finds the hold posts
// YES and clears it, so later ones post nothing.
void LanternSlideComponent::touchSequenceEnded() {
    // A touch that held the page and was neither a tap nor a handled swipe
    // (a pinch, a long press, a slow drag, a swipe during a transition, a
    // cancelled touch) gives page scrolling back as it ends.
    if (_holdingPageScroll) postScrollEnabled(true);
}

void LanternSlideComponent::postScrollEnabled(bool enabled) {
    _holdingPageScroll = !enabled;
    base::NotificationCenter::defaultCenter().post(kNotificationScrollEnabled, base::Value(enabled));
}

// ---- events ----

void LanternSlideComponent::beginChangeTo(int index) { raiseItemEvent(kChangeBegin, getEnableIndex(index)); }

// After a swipe, index is one step beyond the picture reached, and taking the swipe's step off
// gives that picture: of three pictures, a leftward swipe from 0 to 1 passes 2 here and raises 1.
void LanternSlideComponent::changeCompelete(int index) {
    raiseItemEvent(kChangeComplete, getEnableIndex(index - changeCompeleteAdd));
}

void LanternSlideComponent::raiseItemEvent(const char* eventName, int value) {
    auto owner = container();
    if (!owner || !owner->entity) return;
    // The list is copied: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != eventName) continue;
        if (base::readInt(behavior->behaviorValue) != value) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

// The timer is stopped first so that no tick starts a change while the views go. The holder is
// held only weakly, so its layer is cleared of animations before uicomponent, which keeps it
// alive, is released.
void LanternSlideComponent::teardown() {
    stopTimer();
    base::RunLoop::main().cancel(this);
    if (auto holder = componentView()) holder->layer()->removeAllAnimations();
    curShowImg.reset();
    nextShowImg.reset();
    tmpShowImg.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    entity.reset();
    Component::teardown();
}
