/*
 * Writes small publications to disk, reads them back through the real decoder, and supplies a
 * turner that records each go-to instead of animating it. A test writes a folder with writeBook,
 * reads its record with readBook and gives both to a LandingTurner. The base then works out
 * section and index and calls confireGotoPageAnimate, which notes the prepared state before moving
 * the position. Tests compare those notes with what they expect.
 */
#include "FlipBaseFixture.h"

#include "book/KXBookDecoder.h"
#include "page/KXPageViewController.h"
#include "tools/bookpack/PagePack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fliptest {

namespace {

// Creates the parent folders first, because an output stream does not create them. Binary mode
// keeps the bytes of the page pack unchanged.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

std::string pageXml(const std::string& id, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Page><ID>" + id + "</ID>" + body + "</Page>\n";
}

std::string writeBook(const TempDir& dir, const std::string& name, const std::string& bookXml,
                      const std::vector<std::pair<std::string, std::string>>& pages) {
    std::string folder = dir.sub(name);
    writeFile(folder + "/book.xml", bookXml);
    std::vector<bookpack::PageSource> sources;
    for (const auto& [id, text] : pages) sources.push_back({id, text});
    auto pack = bookpack::PagePack::build(sources);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. If the pack fails, the test is marked failed and an empty book.dat is
    // written.
    EXPECT_TRUE(pack.has_value());
    writeFile(folder + "/book.dat", pack ? *pack : std::string());
    return folder;
}

std::shared_ptr<KXBookEntity> readBook(const std::string& folder) {
    auto book = KXBookDecoder::decode(folder);
    EXPECT_TRUE(book != nullptr) << folder;
    return book;
}

bool LandingTurner::confireGotoPageAnimate(int index, bool animate) {
    // Everything is copied before the position changes below, so pageIndexBefore and confire show
    // what the base had left for the turner. Without a navigation view the nav fields keep their
    // defaults.
    Landing l;
    l.index = index;
    l.animate = animate;
    l.pageIndexBefore = currentPageIndex;
    l.section = currentSectionIndex;
    l.preSection = preSectionIndex;
    l.nextSection = nextSectionIndex;
    l.confire = confireGotoPage;
    l.sectionPages = sectionPages;
    l.sectionSnapshots = sectionSnapshots;
    if (auto n = nav()) {
        l.navSnapshots = n->snapshots;
        l.navTitles = n->snapTitles;
        l.navRefreshes = n->refreshes;
    }
    landings.push_back(l);
    currentPageIndex = index;
    // at() throws on an index outside the section instead of reading past the end.
    currentPageid = sectionPages.at(static_cast<std::size_t>(index));
    confireGotoPage = false;
    return true;
}

// The section's pages must be in place before the search, which looks in sectionPages. The
// previous and next section indexes are left as they were, and no landing is recorded.
void LandingTurner::place(int section, const std::string& pageId) {
    auto book = getBookEntity();
    ASSERT_TRUE(book);
    currentSectionIndex = section;
    sectionPages = book->getSectionPages(section);
    sectionSnapshots = book->getSectionSnapshots(section);
    currentPageIndex = searchPageIndex(pageId);
    ASSERT_NE(currentPageIndex, -1) << pageId;
    currentPageid = pageId;
}

ShownPage showPage(const base::Strong<KXFlipBaseController>& turner, const std::shared_ptr<KXPageEntity>& record) {
    ShownPage shown;
    shown.page = base::make<KXPageController>();
    // The page view controller is used on the next line, so setup comes first. The returned struct
    // holds both controllers strongly, keeping them alive for the caller.
    shown.page->setup(gfx::Rect{0, 0, 1024, 768});
    shown.page->pageViewController->setPageEntity(record);
    shown.behavior = base::make<KXBehaviorController>();
    shown.behavior->setPageController(shown.page);
    shown.behavior->setFlipController(turner);
    turner->setBehaviorController(shown.behavior);
    return shown;
}

} // namespace fliptest
