/*
 * Plays an object through a list of decoded states as one group of layer animations. Decoding
 * reserves entry 0 of the list and appends the authored states; the first run fills entry 0 from
 * the view, and every reset reads it back. Each run turns neighbouring states into sampled tracks
 * plus one path for the centre, after the sample counts have been cut to a shared limit. Meanwhile
 * a repeating timer writes the shown state into the layer, and it must end with the run, on stop
 * and on teardown.
 */
#include "animation/AdvanceAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <numbers>

AdvanceAnimation::AdvanceAnimation() = default;

void AdvanceAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    std::optional<xml::Node> animationData = data ? data->firstChild("AnimationData") : std::nullopt;
    if (!animationData) return;
    models.push_back({});   // the first state, taken at the first play
    auto list = animationData->firstChild("AnimationModels");
    if (!list) return;
    for (const xml::Node& node : list->children()) {
        if (node.name() != "AnimationModel") continue;
        // A missing child reads as 0, so a state without "ObjAlpha" fades the object out
        // completely.
        auto number = [&](std::string_view name) {
            auto child = node.firstChild(name);
            return child ? base::readFloat(child->text()) : 0.0f;
        };
        AdvanceAnimationModel m;
        m.pointx = number("PointX");
        m.pointy = number("PointY");
        m.duration = number("Duration");
        m.delay = number("Delay");
        m.objx = number("ObjX");
        m.objy = number("ObjY");
        m.objwidth = number("ObjWidth");
        m.objheight = number("ObjHeight");
        m.objrotation = number("ObjRotation");
        m.objalpha = number("ObjAlpha");
        auto ease = node.firstChild("EaseType");
        m.easeType = ease ? ease->text() : std::string();
        models.push_back(std::move(m));
    }
}

// Entry 0 is only a placeholder until the first run, so two entries mean at least one authored
// state. The passage count in sampleSteps, a subtraction on an unsigned number, relies on this
// too.
bool AdvanceAnimation::beginStartStep() { return models.size() >= 2; }

void AdvanceAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    // Done once only: by a second run the timer may have written other geometry into the layer,
    // and replays must still start from the original state.
    if (isFirstTime != 0) {
        containerRotation = rotationOf(layer);
        // The frame of a turned layer is the box around it: 100 by 50 turned a quarter reads as 50
        // by 100. The rotation is therefore zeroed for the reading and set back afterwards.
        setRotation(layer, 0);
        containerRect = v.frame();
        containerOriginRect = containerRect;
        setRotation(layer, containerRotation);
        center = v.center();
        AdvanceAnimationModel& first = models[0];
        first.pointx = containerRect.midX();
        first.pointy = containerRect.midY();
        first.objx = containerRect.origin.x;
        first.objy = containerRect.origin.y;
        first.objwidth = containerRect.size.width;
        first.objheight = containerRect.size.height;
        first.objrotation = containerRotation;
        first.objalpha = layer.opacity();
        first.duration = 0;
    }

    // Key times are reckoned against the run's length; a run without a
    // duration lasts the layer's default length, so its key times stay
    // finite.
    const double runLength = duration > 0 ? static_cast<double>(duration) : kDefaultRunLength;
    auto radians = [](float degrees) {
        return static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180);
    };

    const std::vector<std::size_t> frames = sampleSteps();
    // May be less than the size of the list, as sampleSteps can drop states at the end.
    const std::size_t n = frames.size() + 1;   // the states this run passes through

    auto group = layer::AnimationGroup::make();
    std::vector<layer::PropertyValue> positions;
    std::vector<double> keyTimes;
    positions.reserve(n);
    keyTimes.reserve(n);
    double elapsed = 0;   // T_i: when state i is reached, seconds after the start
    for (std::size_t i = 0; i < n; ++i) {
        const AdvanceAnimationModel& state = models[i];
        // With a duration of 2 s and authored states of 500 and 1500 ms, elapsed takes the values
        // 0, 0.5 and 2, giving key times 0, 0.25 and 1.
        if (i > 0) elapsed += static_cast<double>(state.duration) / 1000;
        positions.emplace_back(gfx::Point(state.pointx, state.pointy));
        keyTimes.push_back(elapsed / runLength);
        // The last state ends the path but starts no passage; going on would read past the end of
        // frames.
        if (i + 1 >= n) continue;

        // Each passage is sampled over its own length.
        const AdvanceAnimationModel& next = models[i + 1];
        const double passage = static_cast<double>(next.duration) / 1000;
        auto track = [&](const char* keyPath, float from, float to) {
            // The ease function of the whole animation is applied to each passage separately.
            auto t = KeyframeBuilder::animation(keyPath, passage, from, to, easeFunction, frames[i]);
            // Offsets the track within the group, so passages over the same key path follow one
            // another.
            t->beginTime = elapsed;
            return t;
        };
        // Entry 0 holds radians already; converting it like the authored degrees would start the
        // turn at the wrong angle.
        const float fromRotation = i == 0 ? containerRotation : radians(state.objrotation);
        group->animations.push_back(track("opacity", state.objalpha, next.objalpha));
        group->animations.push_back(
            track("transform.rotation", fromRotation, radians(next.objrotation)));
        group->animations.push_back(track("bounds.size.width", state.objwidth, next.objwidth));
        group->animations.push_back(track("bounds.size.height", state.objheight, next.objheight));
    }

    // The centre gets a single animation across all states, so the cubic mode can curve through
    // the points instead of restarting at each one.
    auto path = layer::KeyframeAnimation::make("position");
    path->values = std::move(positions);
    path->keyTimes = std::move(keyTimes);
    // When this is 0, addRun replaces it with kDefaultRunLength, the same length the key times
    // were divided by.
    path->duration = duration;
    path->fillMode = layer::FillMode::Forwards;
    path->removedOnCompletion = true;
    path->calculationMode = layer::CalculationMode::Cubic;
    group->animations.push_back(path);

    configureRun(*group);
    addRun(layer, *group, kLayerKey);

    auto timer = _timer.lock();
    // A timer still valid from an earlier run is reused, so a replay never samples twice. Pausing
    // leaves it running, which matters because a resume does not come through buildRun.
    if (!timer || !timer->isValid()) {
        base::Weak<AdvanceAnimation> self = weakSelf<AdvanceAnimation>();
        _timer = base::Timer::schedule(kSamplingInterval, true, weakSelf<base::Object>(),
                                       [self](base::Timer&) {
                                           if (auto a = self.lock()) a->timerUpdate();
                                       });
    }
    isFirstTime = 0;
}

std::vector<std::size_t> AdvanceAnimation::sampleSteps() const {
    // Each passage makes four tracks of (steps + 2) values, and each state
    // one value of the centre path. At the least a passage needs 4 × 2
    // values and a state 1: states past what the bound allows for that are
    // left out of the run.
    constexpr std::size_t kMax = KeyframeBuilder::kMaxRunValues;
    constexpr std::size_t kPerPassage = 4;
    std::size_t states = models.size();
    // S states need at least 8(S - 1) + S = 9S - 8 values, hence the test of 9S against kMax + 8.
    if (states * (2 * kPerPassage + 1) > kMax + 2 * kPerPassage)
        states = (kMax + 2 * kPerPassage) / (2 * kPerPassage + 1);
    const std::size_t passages = states - 1;

    std::vector<std::size_t> steps(passages);
    std::size_t asked = 0;
    for (std::size_t i = 0; i < passages; ++i) {
        steps[i] = KeyframeBuilder::frameCount(static_cast<double>(models[i + 1].duration) / 1000);
        asked += kPerPassage * steps[i];
    }
    // Three states make two passages: 2 × 8 end values and 3 centres, 19 in all.
    const std::size_t fixed = passages * 2 * kPerPassage + states;
    if (states == models.size() && fixed + asked <= kMax) return steps;

    // Share what the bound leaves among the passages, in proportion to
    // their lengths.
    TRACE("key-frame sequence of %zu states asks for %zu key-frame values; sampled within %zu",
          models.size(), fixed + asked, kMax);
    // Cannot wrap below zero, because the cut above keeps the fixed part within kMax.
    const std::size_t room = kMax - fixed;
    if (asked > room) {
        const double share = static_cast<double>(room) / static_cast<double>(asked);
        // Rounding down keeps the sum within the room. With room for 100 and 400 asked, passages
        // of 60 and 40 steps get 15 and 10, which is 4 × 25 = 100 values.
        for (std::size_t& s : steps) s = static_cast<std::size_t>(std::floor(static_cast<double>(s) * share));
    }
    return steps;
}

void AdvanceAnimation::timerUpdate() {
    auto layer = boundLayer();
    if (!layer) return;
    auto shown = layer->presentation();
    if (!shown) return;
    layer->setTransform(shown->transform);
    layer->setBounds(shown->bounds);
    // A position that is not a number is skipped, while the opacity below is still copied.
    if (!std::isnan(shown->position.x) && !std::isnan(shown->position.y))
        layer->setPosition(shown->position);
    layer->setOpacity(shown->opacity);
}

void AdvanceAnimation::keep() {
    auto v = view();
    if (v && !v->isHidden()) {
        if (auto c = container())
            if (auto root = c->animationComponentView())
                root->layer()->setOpacity(c->animationEntityAlpha());
    }
    // Takes the final state, which the last timer tick may have missed. The base class calls keep
    // before it clears the layer, so the run is still shown here.
    timerUpdate();
}

void AdvanceAnimation::putBack(ui::View& v, layer::Layer& layer) {
    // The first state has been taken: a start was recorded only by a run
    // that took it.
    const AdvanceAnimationModel& first = models[0];
    setRotation(layer, first.objrotation);
    // Bounds, unlike the frame, do not depend on the rotation, so the size can be written after
    // the turn is restored.
    layer.setBounds(gfx::Rect(0, 0, first.objwidth, first.objheight));
    layer.setOpacity(first.objalpha);
    if (auto c = container())
        if (auto root = c->animationComponentView()) root->layer()->setOpacity(first.objalpha);
    v.setCenter(center);
}

void AdvanceAnimation::stop() {
    // Comes before the base call, which returns early when nothing is playing or paused.
    stopTimer();
    Animation::stop();
}

void AdvanceAnimation::animationDidStop(const layer::Animation& animation, bool finished) {
    // Must run before the check below: for a finished run it clears the layer, so the key is found
    // only if another run has been added.
    Animation::animationDidStop(animation, finished);
    // A run started again from the container's end call, or one that
    // replaced the reporting run, keeps its timer.
    auto layer = boundLayer();
    if (!layer || !layer->animationForKey(kLayerKey)) stopTimer();
}

void AdvanceAnimation::stopTimer() {
    // An expired or already invalidated timer is passed over, so repeated calls do no harm.
    if (auto timer = _timer.lock(); timer && timer->isValid()) timer->invalidate();
    _timer.reset();
}

void AdvanceAnimation::teardown() {
    // The run loop holds the timer, so without this it would keep ticking after the animation has
    // gone.
    stopTimer();
    Animation::teardown();
}
