/*
 * Compares what the separate parts of the open book say about the page shown, and gathers the
 * answers into one summary line and a list of disagreements. read() first settles which page is
 * shown, from the slider's current column or from the turner itself, and holds the other parts
 * against it. The helpers write into a Reader, so a disagreement is noted and the reading goes on.
 * atRest() asks a narrower question and takes only the launching flag from read().
 */
#include "host/HostCheck.h"

#include "book/KXBookController.h"
#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "book/bookLoom.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXSliderCoverController.h"
#include "flip/KXSliderCoverPageController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "flip/KXsingleCoverController.h"
#include "page/KXPageController.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXIndesignControlPanelViewController.h"
#include "panel/KXIndesignSliderView.h"
#include "panel/KXMagazineViewController.h"
#include "panel/KXNavView.h"
#include "readers/EPubViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/PinchFullscreenView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// A missing page gives the empty id, so two parts that both have no page compare as equal.
std::string idOf(const std::shared_ptr<KXPageEntity>& page) { return page ? page->entityid : std::string(); }

std::string idOf(const base::Strong<KXPageController>& controller) {
    return controller ? idOf(controller->currentPageEntity) : std::string();
}

std::string shownName(const std::string& id) { return id.empty() ? std::string("none") : id; }

struct Reader {
    HostReadingState state;
    void add(const std::string& field, const std::string& value) {
        state.summary += (state.summary.empty() ? "" : " ") + field + "=" + value;
    }
    void problem(const std::string& text) { state.problems.push_back(text); }
};

// The slider: the column the strip rests on, its sub-page, the go-back
// history and the cover layer's column.
void readSlider(Reader& r, KXSliderFlipController& slider, std::shared_ptr<KXPageEntity>& shown,
                std::string& mainPage) {
    // The current column and the one the strip shows are fetched separately, so that a difference
    // can be told. Without a current column `shown` and `mainPage` stay empty, and read() compares
    // the other parts with no page.
    auto column = slider.getCurrentPageController();
    auto onScreen = slider.searchCurrentSliderPage();
    if (!column) {
        r.problem("the slider has no current column");
        return;
    }
    if (onScreen != column) r.problem("the strip shows another column than the current one");
    if (slider.scrollView && column->view()) {
        const float offset = slider.scrollView->contentOffset().x;
        const float x = column->view()->frame().origin.x;
        // Half a point of difference is allowed: an offset of 1024.3 over a column at 1024 passes,
        // one of 1023 is a problem. The message cuts both numbers to whole points.
        if (std::fabs(offset - x) > 0.5f)
            r.problem("the strip rests at x=" + std::to_string(int(offset)) + ", its column at x=" +
                      std::to_string(int(x)));
    }
    mainPage = idOf(column->currentPageEntity);
    // `mainPage` keeps the column's own page, which the reading position is compared with; `shown`
    // takes the sub-page when there is one, and decides the cover wanted.
    auto sub = column->getCurrentPageController();
    shown = sub && sub->currentPageEntity ? sub->currentPageEntity : column->currentPageEntity;

    const auto& history = slider.goBackArray();
    const std::string last = history.empty() ? std::string() : history.back();
    r.add("history", shownName(last));
    // Either the main page or its sub-page may end the history. An empty history reads as the
    // empty id and so disagrees with any page that has an id.
    if (last != mainPage && last != idOf(shown))
        r.problem("the go-back history ends with " + shownName(last) + ", not the page shown");

    if (auto cover = slider.sliderCoverController()) {
        auto coverColumn = cover->getCurrentPageController();
        // No page, or a page without a cover, wants the empty id, and a cover layer without a
        // column shows the empty id; the two then agree as cover=none.
        const std::string wanted = shown ? shown->beCoveredPageID : std::string();
        std::string showing;
        if (coverColumn) {
            if (cover->searchCurrentPage() != coverColumn)
                r.problem("the cover layer shows another column than its current one");
            showing = idOf(coverColumn->getCurrentCoverController());
        }
        r.add("cover", shownName(showing));
        if (showing != wanted)
            r.problem("the cover shown is " + shownName(showing) + ", the page's cover " + shownName(wanted));
    }
}

// The panel's idea of the page index, and the slider panel's page slider.
void readPanel(Reader& r, const base::Strong<KXBaseControlPanelViewController>& panel, int index) {
    if (!panel) return;
    // Stays unset for a panel of a kind not listed below, so that such a panel is left out instead
    // of being read as index 0.
    std::optional<int> told;
    if (auto basic = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(panel)) {
        told = basic->curIndex;
    } else if (auto slider = std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(panel)) {
        told = slider->curIndex;
        // The page slider is placed on the page shown when the bars show; while
        // they are hidden it is not seen and may stand anywhere.
        if (slider->isPoped && slider->sliderView && slider->sliderView->slider && slider->allCount > 1) {
            const float value = slider->sliderView->slider->value();
            // A value from 0 to 1 is spread over the indexes 0 to allCount - 1 and rounded to the
            // nearest: with 5 pages, 0.7 gives 2.8 and names index 3. With one page every value
            // would name index 0.
            const int named = int(std::lround(double(value) * double(slider->allCount - 1)));
            r.add("slider", std::to_string(named));
            if (named != index)
                r.problem("the page slider names index " + std::to_string(named) + ", the page shown is " +
                          std::to_string(index));
        }
    } else if (auto magazine = std::dynamic_pointer_cast<KXMagazineViewController>(panel)) {
        told = magazine->curIndex;
    }
    if (!told) return;
    r.add("panel", std::to_string(*told));
    if (*told != index)
        r.problem("the panel was told index " + std::to_string(*told) + ", the page shown is " +
                  std::to_string(index));
}

// What lies open over the pages, frontmost window first: full-screen
// photos, popups, thumbnail views (visible ones only).
void findOpen(const ui::View& view, std::vector<std::string>& open) {
    // Returning here passes over the whole subtree: a popup inside a hidden or nearly transparent
    // parent does not count as open.
    if (view.isHidden() || view.alpha() < 0.01f) return;
    if (auto* photo = dynamic_cast<const ui::PinchFullscreenView*>(&view); photo && photo->isFullscreen())
        open.push_back("full-screen view");
    if (auto* modal = dynamic_cast<const ui::ModalContentView*>(&view); modal && modal->isShown())
        open.push_back("popup");
    if (auto* nav = dynamic_cast<const KXNavView*>(&view); nav && nav->isPoped) open.push_back("thumbnails");
    for (const auto& sub : view.subviews())
        if (sub) findOpen(*sub, open);
}

void readOpen(Reader& r, const base::Strong<KXBaseControlPanelViewController>& panel) {
    std::vector<std::string> open;
    for (const auto& window : ui::Application::shared().windowsFrontToBack())
        if (window) findOpen(*window, open);
    if (auto slider = std::dynamic_pointer_cast<KXIndesignControlPanelViewController>(panel)) {
        // The panel's lists are told by their selected buttons, not by the view tree, so they come
        // after what findOpen found.
        if (slider->catalogueButton && slider->catalogueButton->isSelected()) open.push_back("catalogue");
        if (slider->collectionButton && slider->collectionButton->isSelected()) open.push_back("bookmark list");
        if (slider->searchButton && slider->searchButton->isSelected()) open.push_back("search list");
    }
    std::string text;
    for (const std::string& what : open) text += (text.empty() ? "" : ",") + what;
    r.add("open", text.empty() ? "none" : text);
    if (!open.empty()) r.problem("still open: " + text);
}

} // namespace

HostReadingState HostCheck::read() {
    Reader r;
    base::Strong<bookLoom> book = bookLoom::openedBook();
    base::Strong<KXFlipBaseController> turner =
        book && book->bookController ? book->bookController->turner() : nullptr;
    if (!turner) {
        r.add("page", "none");
        r.problem("no book with a page turner is open");
        return r.state;
    }

    const bool idle = !turner->isTurning() && !turner->waitingPageKey();
    std::shared_ptr<KXPageEntity> shown;
    std::string mainPage;
    // The slider's findings go to a Reader of their own: the page shown must be known first, while
    // the history and cover fields belong at the end of the line.
    Reader slider;
    if (auto s = std::dynamic_pointer_cast<KXSliderFlipController>(turner)) {
        readSlider(slider, *s, shown, mainPage);
    } else {
        shown = turner->currentPageEntity();
        mainPage = idOf(shown);
    }
    // The launch page lies in no section: while it shows, the parts that
    // follow the reading position have not started.
    auto entity = turner->getBookEntity();
    // Besides being the page the book names for its launch, the main page must have a negative
    // index. A launch page that also lies in a section is read as an ordinary page.
    if (entity && !entity->launchPage.empty() && mainPage == entity->launchPage &&
        turner->searchPageIndex(mainPage) < 0) {
        r.state.page = mainPage;
        r.state.launching = true;
        r.add("page", shownName(mainPage));
        r.add("turner", "launching");
        // The slider's fields and problems gathered above are dropped here, so the list of
        // problems stays empty during a launch.
        return r.state;
    }
    r.state.page = idOf(shown);
    r.add("page", shownName(r.state.page));
    r.add("turner", idle ? "idle" : "busy");
    if (!idle) r.problem(turner->waitingPageKey() ? "a page key waits" : "the turner is turning");

    // The reading position and the page runtime name the page shown.
    const int index = turner->getCurrentPageIndex();
    const auto& pages = turner->sectionPages;
    // An index outside the section gives the empty id instead of reading past the list, and then
    // disagrees with any main page that has an id.
    const std::string position = index >= 0 && std::size_t(index) < pages.size() ? pages[std::size_t(index)] : "";
    r.add("section", std::to_string(turner->getCurrentSectionIndex()));
    r.add("index", std::to_string(index));
    if (position != mainPage)
        r.problem("the reading position is " + shownName(position) + ", the page shown " + shownName(mainPage));
    const std::string running = idOf(turner->currentPageEntity());
    // The runtime may be on the main page or on the sub-page shown; only a third page is a
    // problem.
    if (running != mainPage && running != r.state.page)
        r.problem("the page runtime runs " + shownName(running) + ", not the page shown");

    readPanel(r, turner->getControlPanelViewController(), index);
    readOpen(r, turner->getControlPanelViewController());

    // What the turner's own parts say: the slider's history and cover
    // layer, or the single cover of the other turners.
    r.state.summary += slider.state.summary.empty() ? "" : " " + slider.state.summary;
    for (auto& p : slider.state.problems) r.problem(p);
    if (auto single = std::dynamic_pointer_cast<KXsingleCoverController>(turner->coverController)) {
        const std::string wanted = shown ? shown->beCoveredPageID : std::string();
        const std::string showing = idOf(single->pageController());
        r.add("cover", shownName(showing));
        if (showing != wanted)
            r.problem("the cover shown is " + shownName(showing) + ", the page's cover " + shownName(wanted));
    }
    return r.state;
}

// Looks at movement, not at agreement: problems found by read() do not count, so a book with a
// popup open can be at rest and still be out of step. An EPUB screen answers for itself, and a
// book without a turner counts as at rest.
bool HostCheck::atRest() {
    base::Strong<bookLoom> book = bookLoom::openedBook();
    if (!book || !book->bookController) return true;
    const KXBookController& controller = *book->bookController;
    if (auto screen = std::dynamic_pointer_cast<EPubViewController>(controller.ePubViewController))
        return screen->isAtRest();
    base::Strong<KXFlipBaseController> turner = controller.turner();
    if (!turner) return true;
    return !read().launching && !turner->isTurning() && !turner->waitingPageKey();
}
