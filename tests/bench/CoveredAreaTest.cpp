// The screen area damage boxes cover, as the composite benchmark reports it.
#include "bench/support/CoveredArea.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// coveredArea is called with a vector of this type, which is known only here, so it has to work
// from the box's fields rather than from one fixed box class.
struct TestBox {
    int x = 0, y = 0, width = 0, height = 0;
};

struct AreaCase {
    const char* what;
    std::vector<TestBox> boxes;
    double expected;
};

} // namespace

// A sum of the boxes' own areas would count shared pixels twice. "slid by one" covers 29 columns
// of 28 rows, 812, where the sum gives 1568; "three overlapping" takes off the three pairwise
// overlaps and adds the common 10 x 10 back: 1200 - 550 + 100 = 750.
TEST(CoveredArea, CountsEachPixelOnce) {
    // A 100 × 80 screen.
    const std::vector<AreaCase> cases = {
        {"nothing", {}, 0},
        {"one box", {{10, 10, 20, 30}}, 600},
        {"apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, 200},
        {"the same box twice", {{10, 10, 20, 20}, {10, 10, 20, 20}}, 400},
        // A panel moved by one point: old and new places overlap.
        {"slid by one", {{10, 10, 28, 28}, {11, 10, 28, 28}}, 29 * 28},
        {"one inside another", {{0, 0, 50, 50}, {10, 10, 5, 5}}, 2500},
        {"crossing", {{20, 0, 10, 80}, {0, 30, 100, 10}}, 800 + 1000 - 100},
        {"touching edges", {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 10, 20, 10}}, 400},
        {"partly off the screen", {{-10, -10, 20, 20}, {90, 70, 20, 20}}, 100 + 100},
        {"wholly off the screen", {{100, 0, 10, 10}, {0, -20, 10, 20}}, 0},
        {"empty boxes", {{5, 5, 0, 10}, {5, 5, 10, -3}}, 0},
        {"three overlapping", {{0, 0, 20, 20}, {10, 10, 20, 20}, {5, 5, 20, 20}}, 400 + 400 + 400 - 100 - 225 - 225 + 100},
    };
    for (const AreaCase& c : cases)
        EXPECT_DOUBLE_EQ(benchsupport::coveredArea(c.boxes, 100, 80), c.expected) << c.what;
}

TEST(CoveredArea, WholeScreenAtMost) {
    // The first box covers the whole screen, so clipping leaves 100 x 80 = 8000 and the others add
    // nothing.
    const std::vector<TestBox> boxes = {{-50, -50, 500, 500}, {0, 0, 100, 80}, {30, 30, 10, 10}};
    EXPECT_DOUBLE_EQ(benchsupport::coveredArea(boxes, 100, 80), 8000);
}
