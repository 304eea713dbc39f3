/*
 * Chooses an animation's class from its element, has the new object decode its own data, and holds
 * two scale factors shared by the whole process. The class path is tested first and the type name
 * only after it. Each setter calls registerReset before it stores, so the reset hook is in place
 * before a factor can differ from 1.0.
 */
#include "animation/AnimationDecoder.h"

#include "animation/Animation.h"
#include "animation/AnimationCreator.h"
#include "animation/MovementAnimation.h"

namespace {

float sx1 = 1.0f;
float sy1 = 1.0f;

void registerReset() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    base::onTestReset("animation.decoder.factors", [] {
        sx1 = 1.0f;
        sy1 = 1.0f;
    });
}

} // namespace

base::Strong<Animation> AnimationDecoder::decode(const xml::Node& animation) {
    auto classNode = animation.firstChild("ClassName");
    const std::string className = classNode ? classNode->text() : std::string();
    const std::optional<xml::Node> data = animation.firstChild("Data");

    base::Strong<Animation> result;
    if (className == kMovePathClassName) {
        result = base::make<MovementAnimation>();
    } else {
        // Without the type element the text is empty, which still yields a plain Animation, so
        // result is set on both branches before it is used.
        std::optional<xml::Node> type = data ? data->firstChild("AnimationType") : std::nullopt;
        result = AnimationCreator::createAnimation(type ? type->text() : std::string());
    }
    result->decode(data);
    return result;
}

void AnimationDecoder::setSX(float sx) {
    registerReset();
    sx1 = sx;
}

void AnimationDecoder::setSY(float sy) {
    registerReset();
    sy1 = sy;
}

float AnimationDecoder::getSX() { return sx1; }
float AnimationDecoder::getSY() { return sy1; }
