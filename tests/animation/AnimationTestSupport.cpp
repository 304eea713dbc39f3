/*
 * Plays animations decoded from XML text on a real view and compares the layer's behaviour with
 * expected values. The fixture builds a small view tree, binds the animation to its object and to
 * a logging container, and moves the main run loop's clock on; the container stamps each call with
 * that clock. runCase takes one table row through the whole path: the tracks on the layer after
 * play, the values shown at sample times, the moment of the end call and the model left behind.
 * The root and the container have to exist before an object is made and an animation is bound,
 * which SetUp sees to.
 */
#include "AnimationTestSupport.h"

#include "animation/AnimationDecoder.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/KeyPath.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/xml/Document.h"

#include <algorithm>
#include <cmath>

namespace animtest {

void LogContainer::onAnimationStart(Animation& a) {
    calls.push_back({"start", base::RunLoop::main().now(), &a});
}

void LogContainer::onAnimationEnd(Animation& a) {
    // The end is logged before afterEnd runs, so a start made from that hook comes after it in the
    // log.
    calls.push_back({"end", base::RunLoop::main().now(), &a});
    if (afterEnd) afterEnd(a);
}

int LogContainer::count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c.what == what;
    return n;
}

std::vector<double> LogContainer::times(const std::string& what) const {
    std::vector<double> t;
    for (const auto& c : calls)
        if (c.what == what) t.push_back(c.time);
    return t;
}

base::Strong<Animation> decodeXml(const std::string& animationXml) {
    auto doc = xml::Document::parse(animationXml);
    EXPECT_TRUE(doc.has_value()) << animationXml;
    // The expectation above records the failure but does not leave the function, so unparsable
    // text needs this return before the document is used.
    if (!doc) return nullptr;
    return AnimationDecoder::decode(doc->root());
}

base::Strong<Animation> decodeData(const std::string& dataBody) {
    return decodeXml("<Animation><Data>" + dataBody + "</Data></Animation>");
}

std::optional<xml::Node> dataNode(const std::string& dataBody) {
    auto doc = xml::Document::parse("<Data>" + dataBody + "</Data>");
    if (!doc) return std::nullopt;
    return doc->root();
}

std::vector<Track> tracksOf(const layer::Layer& layer, const std::string& key) {
    std::vector<Track> out;
    auto top = layer.animationForKey(key);
    if (!top) return out;
    std::vector<const layer::Animation*> list;
    // A group is opened one level deep and gives one track per child, in the group's order; a
    // single animation gives a list of one.
    if (auto group = dynamic_cast<const layer::AnimationGroup*>(top.get())) {
        for (const auto& a : group->animations) list.push_back(a.get());
    } else {
        list.push_back(top.get());
    }
    for (const layer::Animation* a : list) {
        Track t;
        t.duration = a->duration;
        if (auto k = dynamic_cast<const layer::KeyframeAnimation*>(a)) {
            t.keyPath = k->keyPath;
            if (!k->values.empty()) {
                // A value that is not a number becomes NAN, which no tolerance accepts, so it
                // cannot pass for a match by accident. An animation with no values keeps the zeros
                // of Track.
                t.from = k->values.front().number().value_or(NAN);
                t.to = k->values.back().number().value_or(NAN);
            }
        } else if (auto b = dynamic_cast<const layer::BasicAnimation*>(a)) {
            t.keyPath = b->keyPath;
            t.from = b->fromValue ? b->fromValue->number().value_or(NAN) : NAN;
            t.to = b->toValue ? b->toValue->number().value_or(NAN) : NAN;
        }
        out.push_back(t);
    }
    return out;
}

namespace {

void expectClose(double actual, double expected, const std::string& what) {
    // The tolerance grows with the expected value but never falls below 0.001: an expected 200
    // allows 0.2, an expected 0.5 allows 0.001.
    EXPECT_NEAR(actual, expected, 1e-3 * std::max(1.0, std::fabs(expected))) << what;
}

} // namespace

base::Strong<Animation> AnimationFixture::runCase(const RunCase& c) {
    SCOPED_TRACE(c.label);
    makeObject(c.frame, c.rotation);
    container->calls.clear();
    container->alpha = c.alpha;
    object->setAlpha(c.alpha);
    // Row times count from here, so a case can also follow another one in the same test.
    const double t0 = now();
    auto a = decodeData(c.data);
    start(*a);

    // An empty key skips the check of the built tracks. Otherwise the layer is inspected straight
    // after play, before the loop runs again.
    if (*c.key) {
        EXPECT_EQ(objectLayer().animationKeys(), std::vector<std::string>{c.key});
        auto built = tracksOf(objectLayer(), c.key);
        EXPECT_EQ(built.size(), c.tracks.size());
        // A wrong track count is recorded without stopping, so the loop is limited to the shorter
        // list to stay inside both.
        for (std::size_t i = 0; i < std::min(built.size(), c.tracks.size()); ++i) {
            const std::string what = "track " + std::to_string(i) + " " + c.tracks[i].keyPath;
            EXPECT_EQ(built[i].keyPath, c.tracks[i].keyPath) << what;
            expectClose(built[i].from, c.tracks[i].from, what + " from");
            expectClose(built[i].to, c.tracks[i].to, what + " to");
            if (c.tracks[i].duration >= 0) expectClose(built[i].duration, c.tracks[i].duration, what + " duration");
        }
    }
    // Samples belong in rising order and before endTime, as the clock runs on from one to the next
    // and no end may have been logged by the check after the loop.
    for (const Sample& s : c.samples) {
        runTo(t0 + s.t);
        const layer::LayerState state = shown();
        for (const Probe& p : s.shown) {
            auto v = layer::readKeyPath(state, p.keyPath);
            EXPECT_TRUE(v && v->number()) << p.keyPath;
            if (v && v->number()) expectClose(*v->number(), p.value, std::string("shown ") + p.keyPath + " at " + std::to_string(s.t));
        }
    }
    // One microsecond before the expected end nothing may have been reported; together with the
    // exact time below this fixes the end from both sides.
    runTo(t0 + c.endTime - 1e-6);
    EXPECT_EQ(container->count("end"), 0) << "ended early";
    runTo(t0 + c.endTime);
    EXPECT_EQ(container->count("start"), 1);
    EXPECT_EQ(container->times("end"), std::vector<double>{t0 + c.endTime});
    EXPECT_FALSE(objectLayer().hasAnimations());
    for (const Probe& p : c.after) {
        auto v = objectLayer().valueForKeyPath(p.keyPath);
        EXPECT_TRUE(v && v->number()) << p.keyPath;
        if (v && v->number()) expectClose(*v->number(), p.value, std::string("after ") + p.keyPath);
    }
    EXPECT_EQ(object->isHidden(), c.hiddenAfter);
    return a;
}

void AnimationFixture::SetUp() {
    root = ui::View::create({0, 0, 1024, 768});
    // The root stands in for a window: its layers get a presentation once
    // committed.
    root->layer()->setWindowRoot(true);
    container = std::make_shared<LogContainer>();
    makeObject({100, 50, 200, 100});
}

void AnimationFixture::TearDown() {
    if (object) object->removeFromSuperview();
    root->layer()->setWindowRoot(false);
}

void AnimationFixture::makeObject(const gfx::Rect& frame, double rotation) {
    // The old object leaves the tree first, so the root holds just one object at a time.
    if (object) object->removeFromSuperview();
    object = ui::View::create(frame);
    if (rotation != 0)
        object->layer()->setValueForKeyPath("transform.rotation", layer::PropertyValue(rotation));
    root->addSubview(object);
    // One turn commits the new layer, so that it has a presentation.
    loop().runOneTurn();
}

void AnimationFixture::bind(Animation& a) {
    a.setView(object);
    a.setContainer(container);
}

void AnimationFixture::start(Animation& a) {
    bind(a);
    // A paused run still lives on the layer, and clearing it would leave play nothing to resume.
    // Any other start begins on an empty layer.
    if (!a.isPaused) object->layer()->removeAllAnimations();
    a.play();
}

// Evaluates the layer at the current clock time, running animations included, whereas
// valueForKeyPath on the layer reads the model.
layer::LayerState AnimationFixture::shown() { return object->layer()->evaluate(now()); }

double AnimationFixture::shownRotation() {
    return *layer::readKeyPath(shown(), "transform.rotation")->number();
}

double AnimationFixture::modelRotation() {
    return *object->layer()->valueForKeyPath("transform.rotation")->number();
}

} // namespace animtest
