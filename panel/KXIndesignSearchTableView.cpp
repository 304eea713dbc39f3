/*
 * Filters the pages in allPageEntityArr by the typed term and lists the matches in a table. The
 * search key fills showPageEntity; the table callbacks then read that vector for the row count,
 * the cell contents and the page id a tap hands to the delegate. Whoever changes the vector must
 * therefore reload the table, or its rows no longer agree with it. create() makes the view first
 * and calls build() second, because build() gives the table and the search bar weak references to
 * the finished object.
 */
#include "panel/KXIndesignSearchTableView.h"

#include "book/KXPageEntity.h"
#include "panel/KXCollectionTableViewCell.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"

#include <string_view>

namespace {

constexpr gfx::Rect kSearchHeaderFrame{0, 0, 500, 44};
constexpr gfx::Rect kSearchBarFrame{0, 2, 500, 40};
constexpr float kInset = 4;
constexpr float kHeaderHeight = 33;
// The header's background reaches 11 points over the top of the table.
constexpr float kHeaderBackgroundHeight = 44;
constexpr float kSearchBarX = 8;
constexpr float kSearchBarY = 2;
constexpr float kSearchBarWidthLess = 20;
constexpr float kSearchBarHeight = 40;

base::Strong<ui::ImageView> searchPictureView(const char* name) {
    auto image = gfx::Image::named(name);
    // A picture that cannot be found gives an empty view of size zero, not a null one, so callers
    // can add and place it without a test.
    auto view = ui::ImageView::create(image ? gfx::Rect{0, 0, image->size().width, image->size().height} : gfx::Rect{});
    view->setImage(image);
    return view;
}

bool holds(const std::string& text, const std::string& term) {
    // Bytes are compared with no folding or normalising, so an accented letter matches only where
    // both texts encode it alike.
    return std::string_view(text).find(term) != std::string_view::npos;
}

} // namespace

KXIndesignSearchTableView::KXIndesignSearchTableView(const gfx::Rect& frame) : ui::View(frame) {}

KXIndesignSearchTableView::~KXIndesignSearchTableView() = default;

base::Strong<KXIndesignSearchTableView> KXIndesignSearchTableView::create(const gfx::Rect& frame) {
    auto view = base::make<KXIndesignSearchTableView>(frame);
    view->build();
    return view;
}

void KXIndesignSearchTableView::build() {
    const gfx::Rect rect = frame();
    bgImgView = searchPictureView("Indesign_Colle_BgImg.png");
    addSubview(bgImgView);

    tableView = KXCollectionTableViewCell::createListTable(rect);
    auto self = weakSelf<KXIndesignSearchTableView>();
    tableView->setDataSource(self);
    tableView->setTableDelegate(self);
    addSubview(tableView);

    headerView = getTableViewHeaderView();
    // Added after the table so that the part of the header's background that hangs below the
    // header lies over the first row, not under it.
    addSubview(headerView);

    showPageEntity.clear();
    reloadData();
}

// Besides returning the header this resets headBgImgView and curSearchBar. A second call would
// point both at the new header's parts, and layout() would stop moving those inside headerView.
base::Strong<ui::View> KXIndesignSearchTableView::getTableViewHeaderView() {
    auto header = ui::View::create(kSearchHeaderFrame);
    headBgImgView = searchPictureView("Indesign_Colle_HeadBgImg.png");
    header->addSubview(headBgImgView);

    curSearchBar = ui::SearchBar::create(kSearchBarFrame);
    curSearchBar->setPlaceholder("Search...");
    curSearchBar->setDelegate(weakSelf<KXIndesignSearchTableView>());
    curSearchBar->setShowsCancelButton(false, false);
    header->addSubview(curSearchBar);
    return header;
}

void KXIndesignSearchTableView::setFrame(const gfx::Rect& rect) {
    ui::View::setFrame(rect);
    layout();
}

void KXIndesignSearchTableView::boundsSizeDidChange(gfx::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    layout();
}

void KXIndesignSearchTableView::layout() {
    // Testing headerView covers headBgImgView and curSearchBar as well, since both are set before
    // headerView gets its value.
    if (!tableView || !headerView) return;   // still being built
    const gfx::Size size = bounds().size;
    const float w = size.width;
    const float h = size.height;
    // For a view of 320 x 480 the header is 316 wide, the table is 316 x 447 starting at y 33, and
    // the search bar is 300 wide. The bar's x counts from the header, so it has 8 points free on
    // both sides: 8 + 300 + 8 = 316.
    headerView->setFrame({kInset, 0, w - kInset, kHeaderHeight});
    headBgImgView->setFrame({0, 0, w - kInset, kHeaderBackgroundHeight});
    tableView->setFrame({kInset, kHeaderHeight, w - kInset, h - kHeaderHeight});
    bgImgView->setFrame({0, 0, w, h});
    curSearchBar->setFrame({kSearchBarX, kSearchBarY, w - kSearchBarWidthLess, kSearchBarHeight});
}

void KXIndesignSearchTableView::reloadData() {
    showPageEntity.clear();
    if (tableView) tableView->reloadData();
}

// The old results go first, so a null bar or an empty term ends with the no-results row and not
// with the previous list.
void KXIndesignSearchTableView::searchBarSearchButtonClicked(ui::SearchBar* bar) {
    showPageEntity.clear();
    if (bar) bar->resignFirstResponder();
    const std::string text = bar ? bar->text() : std::string();
    // An empty term finds nothing: it would be in every text.
    if (!text.empty()) {
        for (const auto& page : allPageEntityArr) {
            if (!page || page->isVerticalPageType != isVerOritaiton) continue;
            // Each page listed below has passed this line, so the results and the term handed to
            // their cells belong together. A search that reaches no page keeps the earlier term.
            searchBarText = text;
            if (holds(page->title, text) || holds(page->description, text)) showPageEntity.push_back(page);
        }
    }
    base::logEvent("panel", "search " + text + " results=" + std::to_string(showPageEntity.size()));
    // Without this a new list would open at the scroll position of the old one.
    tableView->setContentOffset({0, 0});
    tableView->reloadData();
}

int KXIndesignSearchTableView::numberOfRowsInSection(ui::TableView* /*table*/, int /*section*/) {
    // An empty result still counts one row, so the cell and tap callbacks must expect row 0 with
    // nothing behind it.
    return showPageEntity.empty() ? 1 : static_cast<int>(showPageEntity.size());
}

std::optional<float> KXIndesignSearchTableView::heightForRowAtIndexPath(ui::TableView* /*table*/,
                                                                        const ui::IndexPath& /*indexPath*/) {
    return kRowHeight;
}

base::Strong<ui::TableViewCell> KXIndesignSearchTableView::cellForRowAtIndexPath(ui::TableView* table,
                                                                                 const ui::IndexPath& indexPath) {
    base::Strong<KXCollectionTableViewCell> cell = KXCollectionTableViewCell::dequeueOrCreate(table);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // With no results row 0 ends here, as 0 >= 0. The sign is tested on the original int because
    // the cast turns a negative row into a huge number.
    if (indexPath.row < 0 || row >= showPageEntity.size() || !showPageEntity[row]) {
        // The no-results row leaves the row's term as it was.
        cell->setCellContent({}, kNoResultTitle, {});
        return cell;
    }
    const KXPageEntity& page = *showPageEntity[row];
    cell->setSearchBarText(searchBarText);
    // A page without a usable picture path still gets its row, with an empty path and its texts.
    const std::string picture = base::Files::mediaPath(rootPath, page.cacheImageID).value_or(std::string());
    cell->setCellContent(picture, page.title, page.description);
    return cell;
}

void KXIndesignSearchTableView::didSelectRowAtIndexPath(ui::TableView* /*table*/, const ui::IndexPath& indexPath) {
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= showPageEntity.size() || !showPageEntity[row]) return;   // no-results row
    // The id is copied because the delegate takes a reference and may clear showPageEntity, and
    // with it the page, during the call.
    const std::string pageId = showPageEntity[row]->entityid;
    if (auto delegate = searchDelegate.lock()) delegate->searchCellDidSelected(pageId);
}

void KXIndesignSearchTableView::teardown() {
    showPageEntity.clear();
    allPageEntityArr.clear();
    ui::View::teardown();
}
