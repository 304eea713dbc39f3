#include "animation/Animation.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <limits>

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::setView(const base::Strong<ui::View>& view) { _view = view; }

void Animation::setContainer(const base::Strong<AnimationContainer>& container) {
    _container = container;
}

// ---- helpers ----

base::Strong<layer::Layer> Animation::boundLayer() const {
    auto v = _view.lock();
    return v ? v->layer() : nullptr;
}

float Animation::entityAlpha() const {
    auto c = _container.lock();
    return c ? c->animationEntityAlpha() : 0.0f;
}

float Animation::rotationOf(const layer::Layer& layer) {
    auto value = layer.valueForKeyPath("transform.rotation");
    auto number = value ? value->number() : std::nullopt;
    return number ? static_cast<float>(*number) : 0.0f;
}

void Animation::setRotation(layer::Layer& layer, double radians) {
    layer.setValueForKeyPath("transform.rotation", layer::PropertyValue(radians));
}

gfx::Rect Animation::unrotatedFrame(ui::View& view) {
    auto& layer = *view.layer();
    const float rotation = rotationOf(layer);
    setRotation(layer, 0);
    const gfx::Rect frame = view.frame();
    setRotation(layer, rotation);
    return frame;
}

void Animation::setUnrotatedFrame(ui::View& view, const gfx::Rect& frame) {
    auto& layer = *view.layer();
    const float rotation = rotationOf(layer);
    setRotation(layer, 0);
    view.setFrame(frame);
    setRotation(layer, rotation);
}

void Animation::resetTiming(layer::Layer& layer) {
    layer.setSpeed(1.0f);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
}

void Animation::clearLayer(layer::Layer& layer) {
    layer.removeAllAnimations();
    resetTiming(layer);
}

void Animation::applyRepeat(layer::Animation& run) const {
    if (times > 0) run.repeatCount = times;
    if (isLoop) run.repeatCount = std::numeric_limits<float>::infinity();
}

void Animation::configureRun(layer::Animation& run) {
    run.delegate = weakSelf<Animation>();
    run.duration = duration;
    run.fillMode = layer::FillMode::Forwards;
    run.removedOnCompletion = false;
    applyRepeat(run);
    // Begin time "now": resolved to the layer's local time when added.
    run.beginTime = 0;
}

void Animation::addRun(layer::Layer& layer, layer::Animation& run, const std::string& key) {
    if (!(duration > 0)) {
        if (auto group = dynamic_cast<layer::AnimationGroup*>(&run))
            for (auto& part : group->animations)
                if (part && !(part->duration > 0)) part->duration = kDefaultRunLength;
    }
    layer.addAnimation(run, key);
}

std::shared_ptr<layer::Animation> Animation::holdAnimation(const std::string& keyPath, float from,
                                                           float to) const {
    auto hold = layer::BasicAnimation::make(keyPath);
    hold->fromValue = layer::PropertyValue(from);
    hold->toValue = layer::PropertyValue(to);
    hold->duration = duration;
    hold->fillMode = layer::FillMode::Forwards;
    hold->removedOnCompletion = false;
    return hold;
}

std::optional<std::string> Animation::childText(const std::optional<xml::Node>& data,
                                                std::string_view name) {
    if (!data) return std::nullopt;
    auto child = data->firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

bool Animation::isReversedType(const std::optional<xml::Node>& data, std::string_view forwardName) {
    return childText(data, "AnimationType").value_or("") != forwardName;
}

// ---- run control ----

namespace {
// The tag of the pending delayed start on the run loop.
constexpr const char* kPendingStart = "animation.start";
} // namespace

void Animation::play() {
    if (delay == 0 || isPaused) {
        playHandler();
        return;
    }
    // The pending start does not keep the animation alive (it is dropped
    // when the animation has gone), and `stop` cancels it.
    base::Weak<Animation> self = weakSelf<Animation>();
    base::RunLoop::main().performAfter(
        delay, weakSelf<base::Object>(),
        [self] {
            if (auto a = self.lock()) a->playHandler();
        },
        kPendingStart);
}

void Animation::playHandler() {
    if (!beginStartStep()) return;
    auto v = _view.lock();
    // Without a view nothing is started and nothing is marked: the object
    // has gone with its page, and the animation stays as it was for the
    // next time the page is shown.
    if (!v) return;
    auto& layer = *v->layer();
    if (isPaused) {
        // Resume: the layer runs on from the time it was frozen at; the run
        // already on it goes on.
        const double pausedTime = layer.timeOffset();
        resetTiming(layer);
        layer.setBeginTime(layer.localTime() - pausedTime);
        isPaused = false;
        isPlaying = true;
        return;
    }
    // A kept end state of the previous run is taken back first.
    if (isKeep && !isKeepEndStatus && !isFirstPlay) reset();
    isFirstPlay = false;
    animationRect = v->frame();
    isPaused = false;
    startTime = layer.localTime();
    isPlaying = true;
    buildRun(*v, layer);
    _recordedStart = true;
}

void Animation::buildRun(ui::View&, layer::Layer&) {}

void Animation::pause() {
    if (isPaused) return;
    if (auto layer = boundLayer()) {
        const double now = layer->localTime();
        layer->setSpeed(0);
        layer->setTimeOffset(now);
    }
    isPaused = true;
    isPlaying = false;
}

void Animation::stop() {
    base::RunLoop::main().cancel(this, kPendingStart);
    if (!isPlaying && !isPaused) return;
    if (auto layer = boundLayer()) clearLayer(*layer);
    isPaused = false;
    isPlaying = false;
    reset();
}

void Animation::reset() {
    if (auto v = _view.lock()) {
        auto& layer = *v->layer();
        clearLayer(layer);
        if (_recordedStart) putBack(*v, layer);
    }
    isPaused = false;
    isPlaying = false;
}

void Animation::putBack(ui::View& view, layer::Layer& layer) {
    // A plain run records no start frame: a frame never recorded is not
    // written, or the object would shrink to nothing at the page's corner.
    if (containerRect != gfx::Rect{}) {
        setRotation(layer, 0);
        view.setFrame(containerRect);
        setRotation(layer, containerRotation);
    }
    layer.setOpacity(entityAlpha());
}

void Animation::keep() {
    auto layer = boundLayer();
    if (!layer) return;
    // A layer that has never been shown has no presentation: nothing to keep.
    auto shown = layer->presentation();
    if (!shown) return;
    layer->setTransform(shown->transform);
    layer->setBounds(shown->bounds);
    if (std::isnan(shown->position.x) || std::isnan(shown->position.y)) return;
    layer->setPosition(shown->position);
}

// ---- layer callbacks ----

void Animation::animationDidStart(const layer::Animation&) {
    auto c = _container.lock();
    if (!c) return;
    if (auto v = _view.lock()) v->setHidden(false);
    if (auto root = c->animationComponentView()) root->setHidden(false);
    c->onAnimationStart(*this);
}

void Animation::animationDidStop(const layer::Animation&, bool finished) {
    if (!finished) return;
    if (isKeep)
        keep();
    else
        reset();
    // The layer's timing is reset too, so that a run after a pause and
    // resume does not inherit the shifted begin time and start late.
    if (auto layer = boundLayer()) clearLayer(*layer);
    isPaused = false;
    isPlaying = false;
    if (auto c = _container.lock()) c->onAnimationEnd(*this);
}

// ---- decoding ----

void Animation::decode(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);   // the children walked once for every field
    std::string spare;                    // a field's text when it comes in pieces
    if (auto repeat = fields.textView("Repeat", spare)) {
        times = base::readFloat(*repeat);
        if (times > -0.1f && times < 0.1f) isLoop = true;
    } else {
        times = 1.0f;
    }
    // Milliseconds and seconds; beyond a day, or not finite, reads as 0.
    duration = base::readTimeSpan(fields.textView("Duration", spare).value_or("0"), 1000.0f) / 1000.0f;
    delay = base::readTimeSpan(fields.textView("Delay", spare).value_or(""));
    easeType = fields.textView("EaseType", spare).value_or("none");
    auto flag = [&](std::string_view name, bool absent) {
        auto text = fields.textView(name, spare);
        return text ? base::platformBool(*text) : absent;
    };
    isKeep = flag("IsKeep", true);
    isReversPlay = flag("IsReverse", false);
    isKeepEndStatus = flag("IsKeepEndStatus", false);
    easeFunction = EaseFunctionCreator::animationFunctionForType(easeType);
}

// ---- release ----

void Animation::teardown() {
    if (auto layer = boundLayer()) layer->removeAllAnimations();
    _container.reset();
    base::Object::teardown();
}
