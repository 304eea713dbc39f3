/*
 * Builds what a slider panel test runs on: PNG files, a section of pages with thumbnails, stored
 * bookmarks and a laid-out panel. SetUp links the turner, the book and the navigation view and
 * points the resources root at a temporary folder, so it has to come before the other helpers. A
 * test then fills a section, opens the panel and drives it by posts, presses or slider moves. The
 * helpers share nav, pager and panel, and pass time on the virtual clock, not in real time.
 * TearDown takes the panel down and drops the cached pictures.
 */
#include "IndesignPanelFixture.h"

#include "panel/KXIndesignSliderView.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ui/Control.h"
#include "platform/ui/Slider.h"

#include <fstream>

namespace paneltest {

namespace {

// Every picture the slider panel and its slider name.
const char* const kPictures[] = {
    "Indesign_TopNavBgImg.png",
    "Indesign_NavHomeBtnUp.png",
    "Indesign_NavHomeBtnDown.png",
    "Indesign_NavBackBtnUp.png",
    "Indesign_NavBackBtnDown.png",
    "Indesign_NavCataBtnUp.png",
    "Indesign_NavCataBtnDown.png",
    "Indesign_ShowCoNorUp.png",
    "Indesign_ShowCoNorDown.png",
    "Indesign_ShowCoSeleUp.png",
    "Indesign_ShowCoSeleDown.png",
    "Indesign_SearchBtnUp.png",
    "Indesign_SearchBtnDown.png",
    "Indesign_BackBtnUp.png",
    "Indesign_BackBtnDown.png",
    "Indesign_ShareBtnUp.png",
    "Indesign_ShareBtnDown.png",
    "Indesign_BottomNavBgImg.png",
    "Indesign_BottomNavBgImgPro.png",
    "Indesign_BottomNavBgImgPro4Ver.png",
    "Indesign_BottomNavBgImgPro4Hor.png",
    "Indesign_BottomNavBgImgPro5Hor.png",
    "Indesign_TitleBgImg.png",
    "Indesign_TitleBgImgPro.png",
    "Indesign_TitleBgImg4Ver.png",
    "Indesign_TitleBgImg5Ver.png",
    "Indesign_TitleBgImg4Hor.png",
    "Indesign_TitleBgImg5Hor.png",
    "Indesign_SliderBarClearBg.png",
    "Indesign_BottonNavSliderBtnUp.png",
    "Indesign_BottonNavSliderBtnDown.png",
};

} // namespace

void writePicture(const std::string& path, int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), argb);
    // Each pixel is one 32-bit value, so a row is w * 4 bytes: an 8 by 8 picture has 64 values and
    // a row length of 32.
    auto bytes = gfx::ImageCodec::encodePng({w, h}, pixels.data(), w * 4);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void IndesignPanelTest::SetUp() {
    PanelTest::SetUp();
    // Each picture its own size, so that no two are alike.
    int side = 4;
    // The widths run from 4 to 34 over the 31 names while the height stays 4, so the width alone
    // tells which picture a view shows.
    for (const char* name : kPictures) writePicture(resources.sub(name), side++, 4);
    base::Files::setResourcesRoot(resources.path());
    // Emptied once the new root is set, so that a name looked up from now on is read from this
    // test's folder.
    gfx::Image::clearCaches();

    pager = base::make<IndesignTurner>();
    book->turner = pager;
    book->entity->name = "Slider book";
    nav = KXNavView::create();
    nav->rootpath = folder.path();
    pager->navView = nav;
}

void IndesignPanelTest::TearDown() {
    // A test that never called open has no panel, hence the null check. The view leaves the window
    // before its panel is released.
    if (panel && panel->isViewLoaded()) panel->view()->removeFromSuperview();
    panel.reset();
    pager.reset();
    nav.reset();
    PanelTest::TearDown();
    // Pictures cached from this test's temporary folders must not reach the next test.
    gfx::Image::clearCaches();
}

// Clears the lists first, so a test may call it again for another section. The lists run in
// parallel by page index: makeSection(2, {0, 2}) gives page 1 the ids p1, p1-0, p1-1 and the files
// t1-0.png, t1-1.png, t1-2.png.
void IndesignPanelTest::makeSection(int count, const std::vector<int>& subPages) {
    nav->snapshots.clear();
    nav->snapTitles.clear();
    nav->allPageIdArr.clear();
    nav->snapshotsIndesign.clear();
    pager->pages.clear();
    for (int i = 0; i < count; ++i) {
        const std::string id = "p" + std::to_string(i);
        pager->pages.push_back(id);
        nav->snapshots.push_back("t" + std::to_string(i) + "-0.png");
        nav->snapTitles.push_back("Page " + std::to_string(i));
        std::vector<std::string> ids{id};
        std::vector<std::string> files{"t" + std::to_string(i) + "-0.png"};
        const int subs = static_cast<std::size_t>(i) < subPages.size() ? subPages[static_cast<std::size_t>(i)] : 0;
        for (int k = 0; k < subs; ++k) {
            ids.push_back(id + "-" + std::to_string(k));
            // File numbers run one ahead of sub-page numbers, because number 0 is the page itself.
            files.push_back("t" + std::to_string(i) + "-" + std::to_string(k + 1) + ".png");
        }
        for (const auto& file : files) writePicture(folder.sub(file), 8, 8);
        nav->allPageIdArr.push_back(ids);
        nav->snapshotsIndesign.push_back(files);
    }
    nav->allSectionPageId = {nav->allPageIdArr};
}

void IndesignPanelTest::open(float w, float h, bool hideBack, bool hideWeibo) {
    panel = Panel::create();
    // The flags and the book are set before view() is first called, so they are in place for
    // whatever it builds.
    panel->setIsHideBackBtn(hideBack);
    panel->setIsHideWeiboBtn(hideWeibo);
    panel->setBookController(book);
    book->panel = panel;
    content().addSubview(panel->view());
    panel->view()->setFrame({0, 0, w, h});
    panel->setup({0, 0, w, h});
    settle();
}

void IndesignPanelTest::post(const std::string& name, const base::Value& object) {
    base::NotificationCenter::defaultCenter().post(name, object);
}

void IndesignPanelTest::storeBookmarks(const std::vector<std::string>& pageIds,
                                       const std::vector<std::string>& portraitIds) {
    base::Value list;
    for (const auto& id : pageIds) list.push(bookmarkRecord(id, id));
    // A portrait page bookmarked together with a landscape twin of another id.
    for (const auto& id : portraitIds) list.push(bookmarkRecord(id + "-twin", id));
    base::UserDefaults::standard().set("IndesignCollectionArray" + book->entity->name, list);
}

base::Value IndesignPanelTest::bookmarkRecord(const std::string& horId, const std::string& verId) {
    base::Value record;
    record.set("title", "T " + verId);
    record.set("horId", horId);
    record.set("verId", verId);
    record.set("horPath", "");
    record.set("verPath", "");
    return record;
}

void IndesignPanelTest::openMiniView() {
    // The first move only opens the mini view on the turner's page, so 0.5 picks no column. The
    // extra 0.1 second carries the clock past the end of the opening.
    panel->sliderValueChanged(0.5f);
    settle(Panel::kMiniOpenDuration + 0.1);
}

void IndesignPanelTest::moveThumb(float value) {
    panel->sliderView->slider->setValue(value);
    panel->sliderView->slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
}

std::vector<int> IndesignPanelTest::columnsWithPictures() const {
    std::vector<int> columns;
    for (std::size_t i = 0; i < panel->minImgArray.size(); ++i)
        for (const auto& thumb : panel->minImgArray[i])
            if (thumb->backgroundImageForState(ui::ControlStateNormal)) {
                // One loaded row is enough; the break keeps a column with several pictures from
                // being listed twice. The result is in rising order.
                columns.push_back(static_cast<int>(i));
                break;
            }
    return columns;
}

} // namespace paneltest
