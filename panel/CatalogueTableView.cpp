/*
 * Shows the lists its owner hands in as table rows and reports a chosen row to a weakly held
 * delegate. snapshotsArray alone decides the number of rows; the other lists are matched to it by
 * index. A row's full snapshot path serves both as its picture and as the key that finds its
 * bookmark. The list setters only store, so the owner calls reloadData after changing them.
 */
#include "panel/CatalogueTableView.h"

#include "panel/CatalogueTableViewCell.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"

namespace {

constexpr const char* kCellIdentifier = "CatalogueCell";
constexpr float kSeparatorGrey = 112.0f / 255.0f;
// The scroll view's indicator style for white indicators.
constexpr int kWhiteIndicators = 2;
// The background reaches this far right of the table.
constexpr float kBackgroundOverhang = 4;

} // namespace

CatalogueTableView::CatalogueTableView(const gfx::Rect& frame) : ui::View(frame) {}

CatalogueTableView::~CatalogueTableView() = default;

base::Strong<CatalogueTableView> CatalogueTableView::create(const gfx::Rect& frame) {
    auto view = base::make<CatalogueTableView>(frame);
    // Building waits until the object has its owner, because build hands out weakSelf to the
    // table.
    view->build();
    return view;
}

void CatalogueTableView::build() {
    const gfx::Rect rect = frame();
    auto image = gfx::Image::named("Indesign_Cata_BgImg.png");
    // The image's own size is only a start, and a missing image gives an empty frame; layout later
    // stretches the view to the full bounds.
    bgImgView = ui::ImageView::create(image ? gfx::Rect{0, 0, image->size().width, image->size().height}
                                            : gfx::Rect{});
    bgImgView->setImage(image);
    addSubview(bgImgView);

    tableView = ui::TableView::create(rect, ui::TableViewStyle::Plain);
    tableView->separatorStyle = ui::TableViewSeparatorStyle::SingleLine;
    tableView->separatorColor = gfx::Color{kSeparatorGrey, kSeparatorGrey, kSeparatorGrey, 1};
    tableView->setBackgroundColor(gfx::Color::clear());
    tableView->indicatorStyle = kWhiteIndicators;
    auto self = weakSelf<CatalogueTableView>();
    tableView->setDataSource(self);
    tableView->setTableDelegate(self);
    addSubview(tableView);
}

void CatalogueTableView::setFrame(const gfx::Rect& rect) {
    ui::View::setFrame(rect);
    // layout works from the bounds alone, so running it again through boundsSizeDidChange gives
    // the same result.
    layout();
}

void CatalogueTableView::boundsSizeDidChange(gfx::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    layout();
}

void CatalogueTableView::layout() {
    if (!tableView) return;   // still being built
    const gfx::Size size = bounds().size;
    tableView->setFrame({0, 0, size.width - kBackgroundOverhang, size.height});
    gfx::Rect background = tableView->frame();
    background.size.width += kBackgroundOverhang;
    bgImgView->setFrame(background);
}

void CatalogueTableView::reloadData() { tableView->reloadData(); }

std::string CatalogueTableView::snapshotPath(std::size_t row) const {
    // An empty path stands for every failure: a row out of range, a cleared book folder or a name
    // that mediaPath refuses.
    if (row >= snapshotsArray.size() || rootPathStr.empty()) return {};
    return base::Files::mediaPath(rootPathStr, snapshotsArray[row]).value_or(std::string());
}

bool CatalogueTableView::isRowCollected(int row) const {
    if (row < 0) return false;
    auto list = collectionArr.lock();
    if (!list) return false;
    const std::string path = snapshotPath(static_cast<std::size_t>(row));
    // Without this check an empty path would match a bookmark that lacks one of its two snapshots,
    // and the row would be marked wrongly.
    if (path.empty()) return false;
    for (const KXCollectionRecord& record : *list) {
        if (record.horPath == path || record.verPath == path) return true;
    }
    return false;
}

int CatalogueTableView::numberOfRowsInSection(ui::TableView* /*table*/, int /*section*/) {
    return static_cast<int>(snapshotsArray.size());
}

std::optional<float> CatalogueTableView::heightForRowAtIndexPath(ui::TableView* /*table*/,
                                                                 const ui::IndexPath& /*indexPath*/) {
    return kRowHeight;
}

base::Strong<ui::TableViewCell> CatalogueTableView::cellForRowAtIndexPath(ui::TableView* table,
                                                                          const ui::IndexPath& indexPath) {
    base::Strong<CatalogueTableViewCell> cell;
    if (table)
        cell = std::dynamic_pointer_cast<CatalogueTableViewCell>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    // Reached when the table has no cell to reuse, or gives one of another class, which the cast
    // turns into null.
    if (!cell) {
        cell = CatalogueTableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    }
    // A negative row becomes one past the last snapshot: -1 with 5 snapshots turns into 5, for
    // which snapshotPath gives the empty path.
    const std::size_t row = indexPath.row < 0 ? snapshotsArray.size() : static_cast<std::size_t>(indexPath.row);
    // Lists shorter than the snapshot list give empty texts.
    const std::string title = row < titleArray.size() ? titleArray[row] : std::string();
    const std::string desc = row < descArray.size() ? descArray[row] : std::string();
    // All four values are set each time, empty ones included, so a reused cell is handed nothing
    // from its former row.
    cell->setCellContent(snapshotPath(row), isRowCollected(indexPath.row), title, desc);
    return cell;
}

void CatalogueTableView::didSelectRowAtIndexPath(ui::TableView* /*table*/, const ui::IndexPath& indexPath) {
    // The lists may have shrunk since the table was last loaded, so the delegate hears only of
    // rows that still exist.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= snapshotsArray.size()) return;
    if (auto delegate = catalogueDelegate.lock()) delegate->catalogueCellDidSelected(indexPath.row);
}

void CatalogueTableView::teardown() {
    snapshotsArray.clear();
    titleArray.clear();
    descArray.clear();
    ui::View::teardown();
}
