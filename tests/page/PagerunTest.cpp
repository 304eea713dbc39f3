// End to end: the pagerun tool on a packed fixture publication prints the
// timeline of a page that plays its objects in two groups, with auto-play.
#include "PageControllerFixture.h"
#include "PagerunLauncher.h"

#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace pagetest;

namespace {

bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

} // namespace

TEST(Pagerun, PrintsTheTimelineOfAPageWithTwoGroupsAndAutoPlay) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    const std::string shot = dir.sub("groups.png");
    const PagerunResult r = pagerun(root + " groups --for 6 --autoplay --at 1.2 --tap 500 700 --tap 500 700 --shot " + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "   0.000  objects: paper A B C caption")) << r.out;
    EXPECT_TRUE(has(r.out, "   0.000  group 0: A B (after 0.500 s)")) << r.out;
    EXPECT_TRUE(has(r.out, "   0.000  group 1: C (after 1.000 s)")) << r.out;
    EXPECT_TRUE(has(r.out, "   0.500  group 0 plays: A B")) << r.out;
    // The first tap starts the second group at once (the tap is recognised
    // when the finger lifts, 0.05 s later); the second, on the last group,
    // turns the page.
    EXPECT_TRUE(has(r.out, "   1.250  group 1 plays: C")) << r.out;
    EXPECT_TRUE(has(r.out, "   2.250  turn: next page requested")) << r.out;
    EXPECT_TRUE(has(r.out, "   6.000  end")) << r.out;
    auto image = gfx::Image::fromFile(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize().width, 1024);
    EXPECT_EQ(image->pixelSize().height, 768);
    EXPECT_EQ(image->pixelAt(10, 10), 0xffffffffu) << "the page's white cover background";
}

TEST(Pagerun, PrintsGoToRequestsOfBehaviours) {
    // The sample book's cover picture goes to page 2 when tapped.
    const std::string book = std::string(BOOKLOOM_BINARY_DIR) + "/resources/book";
    const PagerunResult r = pagerun(book + " page1 --for 1 --at 0.5 --tap 500 300");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "   0.550  turn: go to page page2 requested")) << r.out;
    EXPECT_EQ(r.out.find("turn: next page"), std::string::npos) << r.out;
}

TEST(Pagerun, WithoutTapsOrAutoPlayOnlyTheFirstGroupPlays) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    const PagerunResult r = pagerun(root + " groups --for 10");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "   0.500  group 0 plays: A B")) << r.out;
    EXPECT_EQ(r.out.find("group 1 plays"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("turn:"), std::string::npos) << r.out;
}

TEST(Pagerun, RefusesBadArgumentsAndMissingPages) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    EXPECT_EQ(pagerun(root).status, 2);
    EXPECT_EQ(pagerun(root + " groups --for").status, 2);
    EXPECT_EQ(pagerun(root + " groups --tap 1").status, 2);
    EXPECT_EQ(pagerun(root + " groups --at 3 --tap 1 1 --at 2 --tap 1 1").status, 2) << "taps in time order";
    EXPECT_EQ(pagerun(root + " nowhere").status, 1);
    EXPECT_EQ(pagerun(dir.sub("nothing") + " groups").status, 1);
}
