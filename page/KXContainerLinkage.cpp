// Linked followers: objects listed in the record's `beLinkageArray` move,
// grow or scale with this object, each by its own rate, and their own
// followers follow them in turn. Every container, the one that starts the
// call included, is visited at most once per call.
#include "page/KXContainer.h"

#include "book/KXContainerEntity.h"
#include "page/Component.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

bool isVisited(const std::vector<const KXContainer*>& visited, const KXContainer* c) {
    return std::find(visited.begin(), visited.end(), c) != visited.end();
}

} // namespace

void KXContainer::runLinkageContainerXY(float dx, float dy) {
    std::vector<const KXContainer*> visited{this};
    linkMove(dx, dy, visited);
}

void KXContainer::forEachNewFollower(std::vector<const KXContainer*>& visited,
                                     const std::function<void(KXContainer&, float)>& fn) {
    auto record = entity;
    if (!record) return;
    const auto links = record->beLinkageArray;
    for (const auto& link : links) {
        auto k = containerById(link.linkID);
        if (!k || isVisited(visited, k.get())) continue;
        visited.push_back(k.get());
        fn(*k, link.rate);
    }
}

void KXContainer::linkMove(float dx, float dy, std::vector<const KXContainer*>& visited) {
    forEachNewFollower(visited, [&](KXContainer& k, float r) {
        if (auto v = k.view()) {
            const gfx::Point c = v->center();
            k.setXChange(c.x + dx * r);
            k.setYChange(c.y + dy * r);
        }
        k.linkMove(dx * r, dy * r, visited);
    });
}

void KXContainer::runLinkageContainerWidth(float w, float h) {
    std::vector<const KXContainer*> visited{this};
    linkGrow(w, h, visited);
}

void KXContainer::linkGrow(float w, float h, std::vector<const KXContainer*>& visited) {
    forEachNewFollower(visited, [&](KXContainer& k, float r) {
        if (auto v = k.view()) {
            // Only the sign of the width decides between growing and shrinking.
            const double f = w > 0 ? 1.05 : 1.0 / 1.05;
            ui::View::animate(0.5, [v, f] { v->setTransform(v->transform().scaled(f, f)); });
        }
        k.linkGrow(w * r, h * r, visited);
    });
}

void KXContainer::runLinkageContainerScale(float scale, float rate) {
    std::vector<const KXContainer*> visited{this};
    linkScale(scale, rate, visited);
}

void KXContainer::linkScale(float scale, float rate, std::vector<const KXContainer*>& visited) {
    forEachNewFollower(visited, [&](KXContainer& k, float) {
        // The followers take the pinch factor unchanged; the rate is only
        // passed along.
        if (auto v = k.view()) v->setTransform(v->transform().scaled(scale, scale));
        k.linkScale(scale, rate, visited);
    });
}

void KXContainer::runLinkageContainerScrollView() {
    auto record = entity;
    if (!record || !component) return;
    const auto q = component->linkageSizeRate();
    if (!q) return;
    std::vector<const KXContainer*> visited{this};
    forEachNewFollower(visited, [&](KXContainer& k, float rate) {
        auto inner = k.component ? k.component->innerImageView() : nullptr;
        if (inner) {
            float f = ((*q - lastImageRate) + 1.0f) * rate;
            auto scaleValue = inner->layer()->valueForKeyPath("transform.scale");
            auto number = scaleValue ? scaleValue->number() : std::nullopt;
            const float t = number ? float(*number) : 1.0f;
            if (t > 0) f = std::max(std::min(f, 2.5f / t), 1.0f / t);   // the result stays in [1, 2.5]
            inner->setTransform(inner->transform().scaled(f, f));
        }
        // Taken over after every follower: the first follower takes the
        // change of the size rate, the later ones only their rate.
        lastImageRate = *q;
    });
}
