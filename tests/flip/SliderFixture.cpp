/*
 * Turns book and page specs into a book folder on disk, opens that folder with a turner inside a
 * window, and gives tests ways to swipe it and read back which pages it holds. The specs become
 * page XML packed into book.dat plus a book.xml, and the decoders then read both back, so a test
 * goes through real decoding. The turner harness sets the decoder's static page settings before it
 * makes the turner, and tears everything down in a fixed order so that the next test starts
 * afresh. The slider harness adds drags run frame by frame and lookups across the three columns
 * and their three page slots. Notification logs can record what is posted meanwhile.
 */
#include "SliderFixture.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"
#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"
#include "panel/KXNavView.h"
#include "tools/bookpack/PagePack.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace slidertest {

namespace {

// The parent folders are created first because an ofstream does not create them. Binary mode keeps
// the pack's bytes unchanged, and trunc replaces a file left from an earlier write.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Ids, links and file names go into the XML unescaped, so a spec must not use characters such as &
// or < in them. Optional elements are left out entirely when their field is empty, rather than
// written as empty elements.
std::string pageXml(const PageSpec& p) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Page>\n";
    x += "  <ID>" + p.id + "</ID>\n";
    x += std::string("  <Type>") + (p.vertical ? "PAGE_TYPE_VER" : "PAGE_TYPE_HOR") + "</Type>\n";
    x += "  <Width>" + std::to_string(static_cast<int>(p.width)) + "</Width>\n";
    x += "  <Height>" + std::to_string(static_cast<int>(p.height)) + "</Height>\n";
    x += std::string("  <EnableNavigation>") + (p.navigation ? "true" : "false") + "</EnableNavigation>\n";
    x += std::string("  <EnablePageTurnByHand>") + (p.byHand ? "true" : "false") + "</EnablePageTurnByHand>\n";
    if (!p.subPages.empty()) {
        x += "  <NavePageIds>\n";
        for (const auto& s : p.subPages) x += "    <NavePageId>" + s + "</NavePageId>\n";
        x += "  </NavePageIds>\n";
    }
    if (!p.cover.empty()) x += "  <BeCoveredPageID>" + p.cover + "</BeCoveredPageID>\n";
    if (!p.effect.empty()) {
        x += "  <PageChangeEffectType>" + p.effect + "</PageChangeEffectType>\n";
        x += "  <PageChangeEffectDuration>400</PageChangeEffectDuration>\n";
    }
    if (!p.link.empty()) x += "  <LinkPageID>" + p.link + "</LinkPageID>\n";
    // The static state and the Background element below hang on the same field, so a page has
    // either both or neither. Keep the two conditions in step.
    x += std::string("  <State>") + (p.fixedBackground.empty() ? "PAGE_NORMAL_STATE" : "PAGE_STATIC_STATE") +
         "</State>\n";
    if (!p.fixedBackground.empty()) {
        x += "  <Background>\n    <Container>\n      <ID>" + p.id + "-background</ID>\n";
        x += "      <X>0</X><Y>0</Y><Width>" + std::to_string(static_cast<int>(p.width)) + "</Width><Height>" +
             std::to_string(static_cast<int>(p.height)) + "</Height><Rotation>0</Rotation>\n";
        x += "      <Component>\n        <ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent"
             "</ClassName>\n        <Data><LocalSourceID>" + p.fixedBackground +
             "</LocalSourceID></Data>\n      </Component>\n    </Container>\n  </Background>\n";
    }
    x += "  <Containers>\n";
    if (p.objects.empty()) {
        // One object, so that a loaded page has a container.
        x += "    <Container>\n      <ID>" + p.id + "-obj</ID>\n";
        x += "      <X>10</X><Y>10</Y><Width>100</Width><Height>100</Height><Rotation>0</Rotation>\n";
        x += "      <Component>\n        <ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent"
             "</ClassName>\n        <Data><LocalSourceID>none.png</LocalSourceID></Data>\n      </Component>\n";
        x += "    </Container>\n";
    }
    // Each entry is copied in as it stands, so it has to be a complete Container element. Giving
    // even one entry drops the default object above.
    for (const auto& object : p.objects) x += "    " + object + "\n";
    x += "  </Containers>\n</Page>\n";
    return x;
}

// The section ids are written twice: once as a flat page list in section order, and once grouped
// by section. Sub-pages and the launch page appear in neither list; the launch page is named only
// by StartPageID, and sub-pages only by the NavePageIds of their parent page.
std::string bookXml(const BookSpec& spec) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Book>\n  <BookInfo>\n";
    x += "    <Name>Slider test</Name>\n";
    x += "    <BookType>" + spec.bookType + "</BookType>\n";
    x += "    <BookNavType>" + spec.navType + "</BookNavType>\n";
    x += "    <BookWidth>1024</BookWidth>\n    <BookHeight>768</BookHeight>\n";
    x += "    <BookFlipType>slider_flip</BookFlipType>\n";
    x += "    <HomePageID>" + spec.home + "</HomePageID>\n";
    x += "    <StartPageTime>" + spec.startTime + "</StartPageTime>\n  </BookInfo>\n  <Pages>\n";
    for (const auto& section : spec.sections)
        for (const auto& id : section) x += "    <Page><ID>" + id + "</ID></Page>\n";
    x += "  </Pages>\n  <StartPageID>" + spec.launch + "</StartPageID>\n  <Sections>\n";
    for (const auto& section : spec.sections) {
        x += "    <Section><Pages>";
        for (const auto& id : section) x += "<Page>" + id + "</Page>";
        x += "</Pages></Section>\n";
    }
    x += "  </Sections>\n</Book>\n";
    return x;
}

} // namespace

PageSpec pageSpec(const std::string& id) {
    PageSpec p;
    p.id = id;
    return p;
}

// Gives 10 section pages, 8 sub-pages and the launch page, 19 in all. The sub-page counts 1, 5 and
// 2 cover a single sub-page, more sub-pages than a column has slots, and fewer; the other section
// pages have none.
BookSpec twoSectionBook() {
    BookSpec spec;
    spec.sections = {{"a0", "a1", "a2", "a3", "a4", "a5"}, {"b0", "b1", "b2", "b3"}};
    spec.home = "a2";
    for (const auto& id : spec.sections[0]) spec.pages.push_back(pageSpec(id));
    for (const auto& id : spec.sections[1]) spec.pages.push_back(pageSpec(id));
    // The parent is found and filled in before the sub-pages are appended, because push_back may
    // reallocate spec.pages and would break a loop or reference still in use. withSubs("a4", 2)
    // adds "a4-0" and "a4-1".
    auto withSubs = [&](const std::string& id, int count) {
        std::vector<std::string> subs;
        for (int i = 0; i < count; ++i) subs.push_back(id + "-" + std::to_string(i));
        for (auto& p : spec.pages)
            if (p.id == id) p.subPages = subs;
        for (const auto& sub : subs) spec.pages.push_back(pageSpec(sub));
    };
    withSubs("a1", 1);
    withSubs("a3", 5);
    withSubs("a4", 2);
    spec.pages.push_back(pageSpec("launch"));
    return spec;
}

BookSpec oneSectionBook(const std::vector<std::string>& ids) {
    BookSpec spec;
    spec.sections = {ids};
    // Calling front() on an empty vector is undefined, so an empty id list gives an empty home id.
    spec.home = ids.empty() ? std::string() : ids.front();
    for (const auto& id : ids) spec.pages.push_back(pageSpec(id));
    spec.pages.push_back(pageSpec("launch"));
    return spec;
}

void writeBook(const BookSpec& spec, const std::string& folder) {
    std::vector<bookpack::PageSource> sources;
    for (const auto& p : spec.pages) sources.push_back({p.id, pageXml(p)});
    auto pack = bookpack::PagePack::build(sources);
    // A failed ASSERT returns from this function only: neither file is written, and the calling
    // constructor still goes on to openIn.
    ASSERT_TRUE(pack.has_value());
    writeFile(folder + "/book.dat", *pack);
    writeFile(folder + "/book.xml", bookXml(spec));
}

// ---- notifications ----

NotificationLog::NotificationLog(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        // The callback captures this, so the log must stay at one address for as long as its
        // tokens are registered. All names feed the one posts list, which therefore keeps the
        // order of arrival across different notifications.
        tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
            {}, name, {}, [this](const base::Notification& n) { posts.push_back({n.name, n.object}); }));
    }
}

NotificationLog::~NotificationLog() {
    // Removing the tokens here keeps a later post from calling into a destroyed log.
    for (auto& token : tokens_) token.remove();
}

std::vector<std::string> NotificationLog::texts(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& p : posts)
        if (p.name == name) out.push_back(p.object.asString().value_or(std::string("<none>")));
    return out;
}

std::vector<int> NotificationLog::ints(const std::string& name) const {
    std::vector<int> out;
    for (const auto& p : posts)
        if (p.name == name) out.push_back(p.object.asInt());
    return out;
}

// ---- harness ----

TurnerInWindow::TurnerInWindow(const BookSpec& spec, const std::string& strategy) : folder(dir.sub("book")) {
    // The decoder is used through static calls and outlives a single fixture, so it is closed
    // before another book folder is put to use.
    KXPageDecoder::close();
    writeBook(spec, folder);
    openIn(strategy);
}

TurnerInWindow::TurnerInWindow(const std::string& bookFolder, const std::string& strategy) : folder(bookFolder) {
    KXPageDecoder::close();
    openIn(strategy);
}

// Failures are recorded with EXPECT, which does not stop the function, hence the null checks on
// book and madeTurner further down. The page size and mode are set before initStrategy, so they
// already hold when the turner is made and later decodes pages.
void TurnerInWindow::openIn(const std::string& strategy) {
    book = KXBookDecoder::decode(folder);
    EXPECT_TRUE(book);
    // Page sizes as the book screen sets them up: factors 1, the book's size
    // and its portrait-and-landscape mode.
    KXPageDecoder::setBookWidth(kW);
    KXPageDecoder::setBookHeight(kH);
    KXPageDecoder::setHorVerMode(book && book->isVerHorMode);
    flipViewController = base::make<KXFlipBaseViewController>();
    // The view gets its full size before initStrategy, so a turner that reads its bounds while
    // being built finds W x H.
    flipViewController->view()->setFrame(gfx::Rect{0, 0, kW, kH});
    flipViewController->setBookEntity(book);
    madeTurner = flipViewController->initStrategy(strategy);
    EXPECT_TRUE(madeTurner);
    if (madeTurner) madeTurner->setRootPath(folder);
    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(flipViewController->view());
}

// The turner is closed while its view is still in the window, then the view is taken out and the
// owners are released. The run loop is drained after that, so work already queued runs before the
// decoder is closed under it.
TurnerInWindow::~TurnerInWindow() {
    if (madeTurner) madeTurner->close();
    if (flipViewController) flipViewController->view()->removeFromSuperview();
    window.reset();
    root.reset();
    madeTurner.reset();
    flipViewController.reset();
    base::RunLoop::main().runUntilIdle();
    KXPageDecoder::close();
}

// No time is run here, so a test can look at the state before the start delay has passed.
void TurnerInWindow::openToLaunch() {
    madeTurner->openBook();
    madeTurner->strartView();
}

void TurnerInWindow::open() {
    openToLaunch();
    // The extra 0.01 carries the run just past the book's own start delay. The 0.6 is used only
    // when the book did not decode.
    run(book ? book->startDelay + 0.01 : 0.6);
}

SliderHarness::SliderHarness(const BookSpec& spec) : TurnerInWindow(spec, "FLIP_SLIDE") { takeTurner(); }

SliderHarness::SliderHarness(const std::string& bookFolder) : TurnerInWindow(bookFolder, "FLIP_SLIDE") {
    takeTurner();
}

// If the turner is of another type, the cast gives null and the EXPECT records it, but the harness
// is still constructed. The lookups and swipes below use turner without checking it.
void SliderHarness::takeTurner() {
    turner = std::dynamic_pointer_cast<KXSliderFlipController>(madeTurner);
    EXPECT_TRUE(turner);
    panel = base::make<RecordingPanel>();
    if (turner) turner->setControlPanelViewController(panel);
}

base::Strong<KXSliderPageController> SliderHarness::current() const { return turner->getCurrentPageController(); }

// Reads the page entity of the column itself, while shownId reads that of the column's current
// slot. The two can differ when the slot shows a sub-page.
std::string SliderHarness::currentMainId() const {
    auto column = current();
    return column && column->currentPageEntity ? column->currentPageEntity->entityid : std::string();
}

std::string SliderHarness::shownId() const {
    auto column = current();
    if (!column) return {};
    auto shownPage = column->getCurrentPageController();
    return shownPage && shownPage->currentPageEntity ? shownPage->currentPageEntity->entityid : std::string();
}

// The comparison is exact, so x must equal a column's origin to the bit. An empty result means
// either that no column stands there or that the one there has no page.
std::string SliderHarness::idAtX(float x) const {
    for (const auto& column : {turner->page1Controller, turner->page2Controller, turner->page3Controller}) {
        if (column && column->view()->frame().origin.x == x)
            return column->currentPageEntity ? column->currentPageEntity->entityid : std::string();
    }
    return {};
}

// A slot counts as loaded only if its controller has objects, which is why pageXml gives every
// page at least one. Sorting makes the result independent of which slot holds which page after
// recycling; a page held by two slots is listed twice.
std::vector<std::string> SliderHarness::loadedPages(const base::Strong<KXSliderPageController>& column) {
    std::vector<std::string> ids;
    if (!column) return ids;
    for (const auto& pc : {column->page1Controller, column->page2Controller, column->page3Controller})
        if (pc && !pc->objects.empty() && pc->currentPageEntity) ids.push_back(pc->currentPageEntity->entityid);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> SliderHarness::loadedPages() const {
    std::vector<std::string> ids;
    for (const auto& column : {turner->page1Controller, turner->page2Controller, turner->page3Controller}) {
        auto more = loadedPages(column);
        ids.insert(ids.end(), more.begin(), more.end());
    }
    // Each column's ids arrive sorted, but joining three sorted lists does not give a sorted one.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Runs at least one frame before looking, then stops as soon as the scroll view is at rest. The
// cap of 200 frames, about 3.3 seconds, keeps a scroll that never rests from hanging the test. The
// final 0.1 leaves time for work that follows the end of the scroll.
void SliderHarness::settle() {
    for (int i = 0; i < 200; ++i) {
        run(1.0 / 60);
        if (!turner->scrollView->isDecelerating() && !turner->scrollView->isDragging()) break;
    }
    run(0.1);
}

// The drag is split in two with a frame between, so the turner gets to run while the finger is
// still down: a dx of -600 becomes two steps of -300. The velocity is handed over only on release.
void SliderHarness::swipe(float dx, float velocity) {
    auto sv = turner->scrollView;
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    sv->dragBy(gfx::Point{dx / 2, 0});
    run(1.0 / 60);
    sv->dragBy(gfx::Point{dx / 2, 0});
    sv->endDrag(gfx::Point{velocity, 0});
    settle();
}

void SliderHarness::swipeColumn(float dy, float velocity) {
    auto column = current();
    ASSERT_TRUE(column);
    auto sv = column->pageScrollView;
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    sv->dragBy(gfx::Point{0, dy / 2});
    run(1.0 / 60);
    sv->dragBy(gfx::Point{0, dy / 2});
    sv->endDrag(gfx::Point{0, velocity});
    // The wait is repeated here because settle watches the turner's own scroll view, not the
    // column's. It keeps watching the column that was dragged, even if another became current
    // meanwhile.
    for (int i = 0; i < 200; ++i) {
        run(1.0 / 60);
        if (!sv->isDecelerating() && !sv->isDragging()) break;
    }
    run(0.1);
}

// Both casts are checked, so the view must be of the wanted kind and not of the other. The ASSERT
// comes first because the checks after it dereference nav.
void expectNavViewMadeFor(const std::shared_ptr<KXNavView>& nav, const std::shared_ptr<KXPageTurner>& turner,
                          const std::string& folder, bool flow, bool vertical) {
    ASSERT_TRUE(nav);
    EXPECT_EQ(dynamic_cast<KXFlowCoverNavigationView*>(nav.get()) != nullptr, flow);
    EXPECT_EQ(dynamic_cast<KXLineCoverNavigationView*>(nav.get()) != nullptr, !flow);
    EXPECT_EQ(nav->flipView.lock(), turner);
    EXPECT_EQ(nav->rootpath, folder);
    EXPECT_EQ(nav->isVertical, vertical);
    EXPECT_TRUE(nav->isHidden());
}

} // namespace slidertest
