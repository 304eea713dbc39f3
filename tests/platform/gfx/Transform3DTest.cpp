#include "platform/gfx/Transform3D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gfx;

namespace {

void expectNear(const Transform3D& a, const Transform3D& b, double eps = 1e-5) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(a.at(r, c), b.at(r, c), eps) << "m" << r << c;
}

Transform3D withM34(Transform3D t, float m34) {
    t.m34 = m34;
    return t;
}

} // namespace

TEST(Transform3D, ConstructionAndConcatOrder) {
    // Rotation about z matches the affine rotation.
    Transform3D rz = Transform3D::rotation(0.7, 0, 0, 1);
    EXPECT_TRUE(rz.isAffine());
    AffineTransform a = rz.affine();
    AffineTransform expected = AffineTransform::rotation(0.7);
    EXPECT_NEAR(a.a, expected.a, 1e-6);
    EXPECT_NEAR(a.b, expected.b, 1e-6);
    EXPECT_NEAR(a.c, expected.c, 1e-6);
    // concat(a, b): a first.
    Transform3D t = Transform3D::concat(Transform3D::translation(10, 0), Transform3D::scale(2, 2));
    EXPECT_FLOAT_EQ(t.m41, 20);
    // rotated(): the rotation applies before the transform.
    Transform3D u = Transform3D::translation(5, 0).rotated(M_PI, 0, 0, 1);
    auto p = u.apply(Point{1, 0});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 4, 1e-5);
    EXPECT_NEAR(p->y, 0, 1e-5);
    // Perspective keeps m34 out of the affine part.
    Transform3D persp = Transform3D::perspective(-0.002);
    EXPECT_FALSE(persp.isAffine());
    EXPECT_EQ(Transform3D::fromAffine(AffineTransform::scale(3, 4)).affine(), AffineTransform::scale(3, 4));
    // Inversion, and a singular matrix left unchanged.
    Transform3D m = Transform3D::rotation(0.4, 1, 1, 0).translated(3, 4, 5);
    m.m34 = -0.002f;
    expectNear(Transform3D::concat(m, m.inverted()), Transform3D::identity());
    Transform3D singular = Transform3D::scale(0, 1);
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_FALSE(singular.decompose());
    EXPECT_EQ(Transform3D::rotation(1, 0, 0, 0), Transform3D::identity());
}

TEST(Transform3D, PerspectiveProjectsAndRejectsBehindTheEye) {
    // y-axis turn then perspective: the right edge moves away and shrinks.
    Transform3D t = withM34(Transform3D::identity(), -0.002f);
    t = Transform3D::concat(Transform3D::rotation(M_PI / 4, 0, 1, 0), t);
    auto right = t.apply(Point{100, 100});
    auto left = t.apply(Point{-100, 100});
    ASSERT_TRUE(right && left);
    EXPECT_LT(std::fabs(right->y), std::fabs(left->y));
    Transform3D behind;
    behind.m14 = -1;
    EXPECT_FALSE(behind.apply(Point{2, 0}));
}

TEST(Transform3D, DecomposeRecomposeRoundTrip) {
    Transform3D cases[] = {
        Transform3D::identity(),
        Transform3D::rotation(0.3, 0, 0, 1).scaled(2, 2).translated(10, 20, 0),
        Transform3D::rotation(1.1, 1, 2, 3).scaled(1, 3, 2).translated(-4, 5, 6),
        withM34(Transform3D::rotation(0.8, 0, 0, 1), 0.002f),
        Transform3D::scale(-1, 1),  // a mirror
        Transform3D::fromAffine(AffineTransform(1, 0, 0.5f, 1, 0, 0)),  // skew
    };
    for (const auto& t : cases) {
        auto d = t.decompose();
        ASSERT_TRUE(d);
        expectNear(Transform3D::recompose(*d), t, 1e-5);
    }
}

// RotZ(r) with m34 = 0.002 decomposes to z = r and perspective 0.002, and a
// write of rotation.y keeps both.
TEST(Transform3D, RotationWriteKeepsPerspectiveAndZ) {
    const double r = 0.6;
    Transform3D t = withM34(Transform3D::rotation(r, 0, 0, 1), 0.002f);
    auto d = t.decompose();
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->euler[2], r, 1e-6);
    EXPECT_NEAR(d->perspective[2], 0.002, 1e-7);
    EXPECT_NEAR(t.component(TransformComponent::RotationZ), r, 1e-6);

    Transform3D flipped = t.withComponent(TransformComponent::RotationY, 1.0);
    auto e = flipped.decompose();
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->euler[2], r, 1e-5);
    EXPECT_NEAR(e->euler[1], 1.0, 1e-5);
    EXPECT_NEAR(e->euler[0], 0.0, 1e-5);
    EXPECT_NEAR(e->perspective[2], 0.002, 1e-7);
    // The matrix is Ry · Rz then the perspective.
    Transform3D expected =
        Transform3D::concat(Transform3D::concat(Transform3D::rotation(1.0, 0, 1, 0), Transform3D::rotation(r, 0, 0, 1)),
                            Transform3D::perspective(0.002));
    expectNear(flipped, expected, 1e-6);
    // Setting it back restores the start.
    expectNear(flipped.withComponent(TransformComponent::RotationY, 0), t, 1e-6);
}

TEST(Transform3D, RotationWriteKeepsUniformScale) {
    Transform3D t = Transform3D::scale(1.5, 1.5);
    Transform3D r = t.withComponent(TransformComponent::RotationZ, M_PI / 6);
    EXPECT_NEAR(r.component(TransformComponent::Scale), 1.5, 1e-6);
    EXPECT_NEAR(r.component(TransformComponent::RotationZ), M_PI / 6, 1e-6);
    expectNear(r, Transform3D::scale(1.5, 1.5).rotated(M_PI / 6, 0, 0, 1), 1e-6);
    // Through a rotation, "scale" still reads the mean of x and y.
    EXPECT_NEAR(Transform3D::rotation(0.5, 0, 0, 1).scaled(2, 3).component(TransformComponent::Scale), 2.5, 1e-6);
    // Translation components are the matrix's own.
    Transform3D moved = r.withComponent(TransformComponent::TranslationX, 7);
    EXPECT_FLOAT_EQ(moved.m41, 7);
    EXPECT_NEAR(moved.component(TransformComponent::RotationZ), M_PI / 6, 1e-6);
    // Undecomposable: reads 0, writes leave it as it was.
    Transform3D flat = Transform3D::scale(0, 0);
    EXPECT_EQ(flat.component(TransformComponent::RotationZ), 0);
    EXPECT_EQ(flat.withComponent(TransformComponent::RotationZ, 1), flat);
}

TEST(Transform3D, GimbalLockPutsTheRestOnX) {
    Transform3D t = Transform3D::concat(Transform3D::rotation(0.4, 1, 0, 0),
                                        Transform3D::concat(Transform3D::rotation(M_PI / 2, 0, 1, 0),
                                                            Transform3D::rotation(0.3, 0, 0, 1)));
    auto d = t.decompose();
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->euler[1], M_PI / 2, 1e-3);
    EXPECT_EQ(d->euler[2], 0);
    DecomposedTransform fromEuler = *d;
    fromEuler.setEuler(d->euler[0], d->euler[1], d->euler[2]);
    expectNear(Transform3D::recompose(fromEuler), t, 1e-3);
}

TEST(Transform3D, ComponentNames) {
    EXPECT_EQ(Transform3D::componentNamed("rotation"), TransformComponent::RotationZ);
    EXPECT_EQ(Transform3D::componentNamed("rotation.y"), TransformComponent::RotationY);
    EXPECT_EQ(Transform3D::componentNamed("scale"), TransformComponent::Scale);
    EXPECT_EQ(Transform3D::componentNamed("translation.x"), TransformComponent::TranslationX);
    EXPECT_FALSE(Transform3D::componentNamed("rotation.w"));
}

TEST(Transform3D, InterpolationSlerpsThroughCanonicalQuaternions) {
    // Ends and the midpoint of a plain turn about z.
    Transform3D a = Transform3D::identity(), b = Transform3D::rotation(M_PI / 2, 0, 0, 1).scaled(2, 2);
    expectNear(Transform3D::interpolate(a, b, 0), a);
    expectNear(Transform3D::interpolate(a, b, 1), b, 1e-5);
    Transform3D mid = Transform3D::interpolate(a, b, 0.5);
    EXPECT_NEAR(mid.component(TransformComponent::RotationZ), M_PI / 4, 1e-5);
    EXPECT_NEAR(mid.component(TransformComponent::Scale), 1.5, 1e-5);

    // A half turn is a tie: the canonical quaternion decides, so a turn to
    // +π and a turn to −π both pass through +π/2 about y.
    for (double end : {M_PI, -M_PI}) {
        Transform3D half = Transform3D::interpolate(Transform3D::identity(), Transform3D::rotation(end, 0, 1, 0), 0.5);
        Transform3D expected = Transform3D::rotation(M_PI / 2, 0, 1, 0);
        expectNear(half, expected, 1e-5);
    }
    // Backwards from a half turn to the identity passes +π/2 as well.
    expectNear(Transform3D::interpolate(Transform3D::rotation(M_PI, 0, 1, 0), Transform3D::identity(), 0.5),
               Transform3D::rotation(M_PI / 2, 0, 1, 0), 1e-5);
    // Three quarters of a turn one way is the quarter turn the other way.
    Transform3D q = Transform3D::interpolate(Transform3D::identity(), Transform3D::rotation(1.5 * M_PI, 0, 0, 1), 0.5);
    EXPECT_NEAR(q.component(TransformComponent::RotationZ), -M_PI / 4, 1e-5);

    // Perspective is interpolated linearly.
    Transform3D p0 = Transform3D::identity(), p1 = Transform3D::perspective(-0.004);
    auto dm = Transform3D::interpolate(p0, p1, 0.5).decompose();
    ASSERT_TRUE(dm);
    EXPECT_NEAR(dm->perspective[2], -0.002, 1e-8);

    // An end that cannot be decomposed switches at the midpoint.
    Transform3D flat = Transform3D::scale(0, 0);
    EXPECT_EQ(Transform3D::interpolate(a, flat, 0.49), a);
    EXPECT_EQ(Transform3D::interpolate(a, flat, 0.5), flat);
}

TEST(Transform3D, CanonicalQuaternion) {
    double q1[4] = {0, -1, 0, 0};
    canonicalQuaternion(q1);
    EXPECT_EQ(q1[1], 1);
    double q2[4] = {0.1, 0.2, 0.3, -0.9};
    canonicalQuaternion(q2);
    EXPECT_GT(q2[3], 0);
    EXPECT_LT(q2[0], 0);
    double q3[4] = {0, 0, -1, 0};
    canonicalQuaternion(q3);
    EXPECT_EQ(q3[2], 1);
}
