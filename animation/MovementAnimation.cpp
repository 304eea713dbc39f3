#include "animation/MovementAnimation.h"

#include "animation/AnimationDecoder.h"
#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <cmath>

MovementAnimation::MovementAnimation() = default;

void MovementAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const float sx = AnimationDecoder::getSX();
    const float sy = AnimationDecoder::getSY();
    auto playTimes = childText(data, "PlayTimes");
    if (!playTimes) {
        times = 1;
        return;
    }
    if (auto text = childText(data, "Aspect")) aspect = base::platformBool(*text);
    times = base::readFloat(*playTimes) + 1;
    if (times > -0.1f && times < 0.1f) isLoop = true;
    auto list = data->firstChild("Points");
    if (!list) return;
    for (const xml::Node& point : list->children()) {
        if (point.name() != "Point") continue;
        auto coordinate = [&](std::string_view name) {
            auto child = point.firstChild(name);
            return child ? base::readFloat(child->text()) : 0.0f;
        };
        points.emplace_back(coordinate("X") * sx, coordinate("Y") * sy);
    }
}

std::vector<double> MovementAnimation::keyTimes() const { return keyTimesOf(points); }

std::vector<double> MovementAnimation::keyTimesOf(const std::vector<gfx::Point>& path) {
    std::vector<double> keys{0.0};
    const std::size_t n = path.size();
    if (n < 2) return keys;
    std::vector<float> lengths;
    float total = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const float dx = path[k + 1].x - path[k].x;
        const float dy = path[k + 1].y - path[k].y;
        const float s = std::sqrt(dx * dx + dy * dy);
        lengths.push_back(s);
        total += s;
    }
    if (!(total > 0) || !std::isfinite(total)) {
        // Points that all coincide have no length to share out.
        for (std::size_t k = 1; k < n; ++k)
            keys.push_back(static_cast<double>(k) / static_cast<double>(n - 1));
        return keys;
    }
    float running = 0;
    for (float s : lengths) {
        running += s / total;
        keys.push_back(running);
    }
    return keys;
}

void MovementAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    // The start frame is read upright, as reset writes it, so a turned
    // object gets back its own size rather than the box around its turn.
    containerRect = unrotatedFrame(v);
    containerRotation = rotationOf(layer);

    // A path with more points than a run may hold values is thinned to
    // evenly chosen points, its first and last kept.
    std::vector<gfx::Point> thinned;
    const std::size_t most = KeyframeBuilder::kMaxRunValues;
    if (points.size() > most) {
        TRACE("path of %zu points; run through %zu of them", points.size(), most);
        thinned.reserve(most);
        const double stride = static_cast<double>(points.size() - 1) / static_cast<double>(most - 1);
        for (std::size_t k = 0; k < most; ++k)
            thinned.push_back(points[static_cast<std::size_t>(std::llround(static_cast<double>(k) * stride))]);
    }
    const std::vector<gfx::Point>& route = thinned.empty() ? points : thinned;

    auto move = layer::KeyframeAnimation::make("position");
    move->keyTimes = keyTimesOf(route);
    configureRun(*move);
    if (!aspect) {
        std::vector<layer::PropertyValue> values(route.begin(), route.end());
        move->values = std::move(values);
        move->calculationMode = layer::CalculationMode::Cubic;
        addRun(layer, *move, kMoveKey);
    } else {
        // Through the even points, bending towards the odd ones, ending at
        // the last point.
        layer::BezierPath path;
        const std::size_t n = route.size();
        for (std::size_t i = 0; i < n; i += 2) {
            path.moveTo(route[i]);
            if (i + 1 >= n) break;
            if (i + 2 >= n) {
                path.curveTo(route[i], route[i + 1], route[i + 1]);
                break;
            }
            path.curveTo(route[i], route[i + 1], route[i + 2]);
        }
        move->path = std::move(path);
        move->rotationMode = layer::RotationMode::Auto;
    }

    const float a = entityAlpha();
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {move, holdAnimation("opacity", a, a)};
    addRun(layer, *group, kGroupKey);
}

void MovementAnimation::animationDidStart(const layer::Animation& animation) {
    if (dynamic_cast<const layer::KeyframeAnimation*>(&animation)) return;
    Animation::animationDidStart(animation);
}

void MovementAnimation::animationDidStop(const layer::Animation& animation, bool finished) {
    const bool isMove = dynamic_cast<const layer::KeyframeAnimation*>(&animation) != nullptr;
    // In the spline shape the move by itself and the group both report;
    // only the group's report ends the run, so the container hears of each
    // run once.
    if (!isMove) Animation::animationDidStop(animation, finished);
    if (!finished || !isMove || points.empty()) return;
    auto v = view();
    if (!v) return;
    v->setCenter(points.back());
    v->layer()->removeAnimation(kGroupKey);
    if (!aspect) v->layer()->removeAnimation(kMoveKey);
}

void MovementAnimation::putBack(ui::View& v, layer::Layer& layer) {
    setUnrotatedFrame(v, containerRect);
    setRotation(layer, containerRotation);
    layer.setOpacity(entityAlpha());
}
