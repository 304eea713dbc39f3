// Linked followers: moves, presses and pinches cascade along the linkages,
// each follower by its rate, each container once per call.
#include "ContainerFixture.h"

#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace containertest;

namespace {

// In a transform without rotation, a is the horizontal scale, 1 meaning unscaled. This is the
// value set on the view, not the one an animation shows on the way.
float scaleOf(const base::Strong<KXContainer>& k) { return k->view()->transform().a; }

} // namespace

TEST(ContainerLinkage, MovesCascadeWithRatesMultiplyingAlongTheChain) {
    Harness h;
    auto a = h.object("a", 0, 0);
    auto b = h.object("b", 200, 0);
    auto c = h.object("c", 400, 0);
    auto d = h.object("d", 600, 0);
    // No object has the id "nobody", so the cascade must pass over a follower it cannot find.
    a->entity->beLinkageArray = {{"b", 0.5f}, {"nobody", 1.0f}};
    b->entity->beLinkageArray = {{"c", 2.0f}};
    a->runLinkageContainerXY(10, -4);
    EXPECT_EQ(a->view()->center(), (gfx::Point{50, 50})) << "the dragged object moves itself";
    // From (250, 50), b moves by half the step, (5, -2). That step times 2.0 moves c by (10, -4)
    // from (450, 50). Nothing links to d.
    EXPECT_EQ(b->view()->center(), (gfx::Point{255, 48}));
    EXPECT_EQ(c->view()->center(), (gfx::Point{460, 46}));
    EXPECT_EQ(d->view()->center(), (gfx::Point{650, 50}));

    d->runLinkageContainerXY(10, 10);   // no followers
    EXPECT_EQ(d->view()->center(), (gfx::Point{650, 50}));
}

TEST(ContainerLinkage, ObjectsFollowingEachOtherMoveOncePerStep) {
    Harness h;
    auto a = h.object("a", 0, 0);
    auto b = h.object("b", 200, 0);
    a->entity->beLinkageArray = {{"b", 1.0f}};
    b->entity->beLinkageArray = {{"a", 1.0f}};
    // The links form a ring. The caller counts as visited from the start, so the cascade ends at b
    // and a stays put.
    a->runLinkageContainerXY(10, 0);
    EXPECT_EQ(a->view()->center(), (gfx::Point{50, 50}));
    EXPECT_EQ(b->view()->center(), (gfx::Point{260, 50}));
}

TEST(ContainerLinkage, APressGrowsFollowersByFivePercentOverHalfASecondAndTheReleaseShrinksThem) {
    Harness h;
    auto a = h.object("a");
    auto b = h.object("b");
    auto c = h.object("c");
    a->entity->beLinkageArray = {{"b", 1.0f}, {"c", 1.0f}};
    a->runLinkageContainerWidth(5, 5);
    EXPECT_FLOAT_EQ(scaleOf(b), 1.05f);
    EXPECT_FLOAT_EQ(scaleOf(c), 1.05f);
    EXPECT_FLOAT_EQ(scaleOf(a), 1.0f);
    h.run(0.25);
    // The view's own transform already holds 1.05, so growth in progress shows only when the layer
    // is evaluated at a time.
    const float halfway = b->view()->layer()->evaluate(h.now()).transform.m11;
    EXPECT_GT(halfway, 1.0f);
    EXPECT_LT(halfway, 1.05f);
    h.run(0.3);
    // A negative size divides by the same 1.05, which leads back to exactly 1. Taking five percent
    // off 1.05 would leave 0.9975.
    a->runLinkageContainerWidth(-5, -5);
    EXPECT_NEAR(scaleOf(b), 1.0f, 1e-6);
    EXPECT_NEAR(scaleOf(c), 1.0f, 1e-6);
}

TEST(ContainerLinkage, ARateOfZeroTurnsAPressIntoAShrinkFurtherDown) {
    Harness h;
    auto a = h.object("a");
    auto b = h.object("b");
    auto c = h.object("c");
    a->entity->beLinkageArray = {{"b", 0.0f}};
    b->entity->beLinkageArray = {{"c", 1.0f}};
    // b receives the full 5 and grows. Its link then hands c 5 * 0 = 0, which is not above zero
    // and so counts as a release.
    a->runLinkageContainerWidth(5, 5);
    EXPECT_FLOAT_EQ(scaleOf(b), 1.05f);
    EXPECT_FLOAT_EQ(scaleOf(c), 1.0f / 1.05f);
}

TEST(ContainerLinkage, APinchScalesFollowersByTheStepFactorWhateverTheirRate) {
    Harness h;
    auto a = h.object("a");
    auto b = h.object("b");
    auto c = h.object("c");
    a->entity->beLinkageArray = {{"b", 0.3f}};
    b->entity->beLinkageArray = {{"c", 0.3f}};
    a->runLinkageContainerScale(1.1f, 0.3f);
    // Weighted by its rate, b would only reach 1.03.
    EXPECT_FLOAT_EQ(scaleOf(b), 1.1f);
    EXPECT_FLOAT_EQ(scaleOf(c), 1.1f);
    EXPECT_FALSE(b->view()->layer()->hasAnimations()) << "at once, without animation";
}
