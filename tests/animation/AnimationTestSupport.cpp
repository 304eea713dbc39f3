#include "AnimationTestSupport.h"

#include "animation/AnimationDecoder.h"

#include "platform/layer/KeyPath.h"
#include "platform/xml/Document.h"

namespace animtest {

void LogContainer::onAnimationStart(Animation& a) {
    calls.push_back({"start", base::RunLoop::main().now(), &a});
}

void LogContainer::onAnimationEnd(Animation& a) {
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
    if (!a.isPaused) object->layer()->removeAllAnimations();
    a.play();
}

layer::LayerState AnimationFixture::shown() { return object->layer()->evaluate(now()); }

double AnimationFixture::shownRotation() {
    return *layer::readKeyPath(shown(), "transform.rotation")->number();
}

double AnimationFixture::modelRotation() {
    return *object->layer()->valueForKeyPath("transform.rotation")->number();
}

} // namespace animtest
