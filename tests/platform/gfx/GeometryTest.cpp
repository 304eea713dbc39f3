/*
 * Checks the value types that drawing rests on: rectangles, affine transforms and colours. Inputs
 * are small enough to work out by hand, and the tests share nothing but one comparison helper.
 * Exact comparison is used where the arithmetic comes out even, and a tolerance where rotations,
 * inverses or thirds bring in rounding. The order in which transforms combine is the point most
 * easily got wrong, so it is pinned with single points before whole rectangles are mapped.
 */
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gfx;

namespace {

// Compares the four components separately, so a failure names the one that is off.
void expectRectNear(const Rect& a, const Rect& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.origin.x, b.origin.x, eps);
    EXPECT_NEAR(a.origin.y, b.origin.y, eps);
    EXPECT_NEAR(a.size.width, b.size.width, eps);
    EXPECT_NEAR(a.size.height, b.size.height, eps);
}

} // namespace

TEST(Rect, ContainsIsHalfOpen) {
    // The rectangle runs from x = 10 up to but not including 40, and from y = 20 up to but not
    // including 60. Neighbouring rectangles thus never both claim a point on their shared edge.
    Rect r(10, 20, 30, 40);
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{10, 20}, true},  {{39.99f, 59.99f}, true}, {{40, 30}, false}, {{20, 60}, false},
        {{9.99f, 30}, false}, {{25, 19.99f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // An empty rectangle does not contain even its own origin.
    EXPECT_FALSE(Rect{}.contains({0, 0}));
}

TEST(Rect, IntersectionUnionAndEdges) {
    Rect a(0, 0, 10, 10);
    EXPECT_TRUE(a.intersects(Rect(5, 5, 10, 10)));
    EXPECT_EQ(a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    // Touching edges share no area.
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
    // Without overlap the result is the zero rectangle, not one with a negative size.
    EXPECT_EQ(a.intersection(Rect(20, 20, 5, 5)), Rect{});
    // The union spans x from 0 to 25 and y from -5 to 10, hence a height of 15.
    EXPECT_EQ(a.unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    EXPECT_TRUE(a.containsRect(Rect(0, 0, 10, 10)));
    // It starts inside but reaches x = 11, past the right edge at 10.
    EXPECT_FALSE(a.containsRect(Rect(1, 1, 10, 1)));
    // Negative sizes are read from the other edge.
    EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
    // Rounding goes outwards: 0.5 to 2.5 becomes 0 to 3, and 1.2 to 3.2 becomes 1 to 4.
    EXPECT_EQ(Rect(0.5f, 1.2f, 2.0f, 2.0f).integral(), Rect(0, 1, 3, 3));
    // An inset is taken from both sides, so the width shrinks by 2 * 2 and the height by 2 * 3.
    EXPECT_EQ(a.inset(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(a.offset(1, -1), Rect(1, -1, 10, 10));
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(0, 0, 5, -1).isEmpty());
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a.midX(), 5);
    EXPECT_EQ(Rect(2, 4, 6, 8).maxY(), 12);
}

TEST(AffineTransform, RowVectorConventions) {
    // A positive angle turns clockwise on a y-down screen: x axis → y axis.
    Point p = AffineTransform::rotation(M_PI / 2).apply(Point{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // scaled: the scale applies first, then the translation already there.
    Point q = AffineTransform::translation(10, 0).scaled(2, 2).apply(Point{1, 1});
    // The point goes to (2, 2) and then to (12, 2). The opposite order would give (22, 2).
    EXPECT_EQ(q, (Point{12, 2}));
    // concat(t1, t2): t1 first.
    Point r = AffineTransform::concat(AffineTransform::translation(1, 0), AffineTransform::scale(3, 3)).apply(Point{0, 0});
    // The origin moves to (1, 0) and is then tripled. Scaling first would leave it at (1, 0).
    EXPECT_EQ(r, (Point{3, 0}));
    AffineTransform t = AffineTransform::rotation(0.3).scaled(2, 0.5).translated(4, 5);
    Point back = t.inverted().apply(t.apply(Point{7, -3}));
    EXPECT_NEAR(back.x, 7, 1e-4);
    EXPECT_NEAR(back.y, -3, 1e-4);
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse and the transform comes back
    // unchanged. Callers get no error and cannot count on a round trip.
    AffineTransform singular(1, 2, 2, 4, 5, 6);
    EXPECT_EQ(singular.inverted(), singular);
}

TEST(AffineTransform, ApplyRectGivesBoundingBox) {
    // The corners are mapped and the box around them is taken. A quarter turn sends (x, y) to (-y,
    // x), so 100 by 50 becomes x from -50 to 0 and y from 0 to 100. In the second case the
    // translation applies first, so the origin is (0 + 1) * 2 and (0 + 1) * 3. Mirroring still
    // gives a positive width, with the origin moved to -10.
    struct Case {
        AffineTransform t;
        Rect in, out;
    } cases[] = {
        {AffineTransform::rotation(M_PI / 2), Rect(0, 0, 100, 50), Rect(-50, 0, 50, 100)},
        {AffineTransform::scale(2, 3).translated(1, 1), Rect(0, 0, 10, 10), Rect(2, 3, 20, 30)},
        {AffineTransform::rotation(M_PI / 4), Rect(-1, -1, 2, 2),
         Rect(-float(M_SQRT2), -float(M_SQRT2), 2 * float(M_SQRT2), 2 * float(M_SQRT2))},
        {AffineTransform::scale(-1, 1), Rect(0, 0, 10, 5), Rect(-10, 0, 10, 5)},
    };
    for (const auto& c : cases) expectRectNear(c.t.apply(c.in), c.out);
    // Reading a frame and writing it back through the inverse gives the
    // rotated bounds: (h, w) for a quarter turn, size / s for a scale.
    Rect f = AffineTransform::rotation(M_PI / 2).inverted().apply(Rect(0, 0, 50, 100));
    EXPECT_NEAR(f.size.width, 100, 1e-4);
    EXPECT_NEAR(f.size.height, 50, 1e-4);
    Rect g = AffineTransform::scale(2, 2).inverted().apply(Rect(0, 0, 50, 100));
    EXPECT_NEAR(g.size.width, 25, 1e-4);
    EXPECT_NEAR(g.size.height, 50, 1e-4);
}

TEST(Color, NamedValuesAndUnclampedStorage) {
    EXPECT_EQ(Color::clear(), Color(0, 0, 0, 0));
    EXPECT_EQ(Color::orange(), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(Color::brown(), Color(0.6f, 0.4f, 0.2f, 1));
    // Thirds have no exact float form, so these two allow for rounding.
    EXPECT_FLOAT_EQ(Color::darkGray().r, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Color::lightGray().g, 2.0f / 3.0f);
    EXPECT_EQ(Color::fromWhite(0.5f, 0.25f), Color(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_EQ(Color::red().withAlpha(0.5f), Color(1, 0, 0, 0.5f));
    Color wild(1.5f, -0.5f, 0.5f, 2);
    EXPECT_EQ(wild.r, 1.5f);  // kept as given
    // Clamping limits the components one by one: 1.5 and the alpha of 2 drop to 1, -0.5 rises to
    // 0, and 0.5 stays.
    EXPECT_EQ(wild.clamped(), Color(1, 0, 0.5f, 1));
}
