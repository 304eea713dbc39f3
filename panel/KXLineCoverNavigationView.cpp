/*
 * Shows page thumbnails in a sideways strip made from a turned table. load() builds the parts and
 * ends in layout(), which parks the strip under the bottom edge of the screen; popup() and
 * popdown() then slide it by its own height, with isPoped keeping the two in turn. Rows come from
 * snapshots and snapTitles, and isVertical picks the cell frames and the row pitch. The page
 * turner, reached through flipView, supplies the page to mark, receives taps and is told when the
 * strip closes.
 */
#include "panel/KXLineCoverNavigationView.h"

#include "page/KXPageTurner.h"
#include "platform/base/Files.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <numbers>
#include <utility>

namespace {

constexpr const char* kLineCellIdentifier = "Line";
constexpr double kLineSlideSeconds = 0.2;

// Frames of a cell's pieces: frame picture, snapshot, title.
struct CellLayout {
    gfx::Rect frame, snapshot, title;
};
// Snapshot and title are centred across the frame picture: 10 + 110 + 10 = 130 here, and 19 + 212
// + 19 = 250 in the landscape cell. A change to one width needs the matching x.
constexpr CellLayout kPortraitCell{{0, 5, 130, 180}, {10, 14, 110, 140}, {10, 154, 110, 20}};
constexpr CellLayout kLandscapeCell{{0, 5, 250, 180}, {19, 14, 212, 140}, {19, 157, 212, 20}};

// Distance from one thumbnail to the next along the strip.
constexpr float kPortraitPitch = 150;
// Both pitches are the width of the frame picture plus a gap of 20 points: 130 + 20 = 150 and 250
// + 20 = 270.
constexpr float kLandscapePitch = 270;

// Height of the strip's background and of the band the table starts in.
constexpr float kBackgroundHeight = 191;

// Moves the view by dy from wherever it stands, a negative dy being upwards. The target is not
// absolute, so two calls in the same direction move it twice; callers guard against that with
// isPoped.
void slideLine(const base::Strong<ui::View>& view, float dy) {
    ui::View::beginAnimations("Move");
    ui::View::setAnimationDuration(kLineSlideSeconds);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    gfx::Rect frame = view->frame();
    frame.origin.y += dy;
    view->setFrame(frame);
    ui::View::commitAnimations();
}

} // namespace

// ---- KXLineCoverCell ----

KXLineCoverCell::KXLineCoverCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color{});
    bgImg = ui::ImageView::create(kPortraitCell.frame);
    bgImg->setImage(gfx::Image::named("lc_bg_n.png"));
    // This frame, and the title's missing one, last only until changeToVertical() or
    // changeToHorizontal() runs, which the strip does for each cell it hands out.
    snapImg = ui::ImageView::create({0, 14, 100, 100});
    title = ui::Label::create();
    title->setTextColor(gfx::Color{1, 1, 1, 1});
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setBackgroundColor(gfx::Color{});
    addSubview(bgImg);
    addSubview(snapImg);
    addSubview(title);
}

KXLineCoverCell::~KXLineCoverCell() = default;

void KXLineCoverCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
    bgImg->setImage(gfx::Image::named(selected ? "lc_bg_h.png" : "lc_bg_n.png"));
}

void KXLineCoverCell::changeToVertical() {
    bgImg->setFrame(kPortraitCell.frame);
    snapImg->setFrame(kPortraitCell.snapshot);
    title->setFrame(kPortraitCell.title);
}

void KXLineCoverCell::changeToHorizontal() {
    bgImg->setFrame(kLandscapeCell.frame);
    snapImg->setFrame(kLandscapeCell.snapshot);
    title->setFrame(kLandscapeCell.title);
}

void KXLineCoverCell::setSnapshot(const std::string& path) {
    // An empty path removes the picture, so a reused cell does not go on showing the page it had
    // before.
    snapImg->setImage(path.empty() ? nullptr : gfx::Image::fromFile(path));
}

// ---- KXLineCoverNavigationView ----

KXLineCoverNavigationView::~KXLineCoverNavigationView() = default;

void KXLineCoverNavigationView::load() {
    tableViewCover = ui::TableView::create({});
    auto self = weakSelf<KXLineCoverNavigationView>();
    tableViewCover->setDataSource(self);
    tableViewCover->setTableDelegate(self);
    // Three quarter turns make the table's downward axis point right, so higher rows lie further
    // right. Each cell adds the fourth quarter turn, which brings its content upright again.
    tableViewCover->setTransform(gfx::AffineTransform::rotation(3 * std::numbers::pi / 2));
    tableViewCover->setBackgroundColor(gfx::Color{});
    tableViewCover->showsHorizontalScrollIndicator = false;
    tableViewCover->showsVerticalScrollIndicator = false;
    tableViewCover->separatorStyle = ui::TableViewSeparatorStyle::None;
    tableViewCover->setClipsToBounds(true);

    // Must be reset before the layout call at the end, which gives the new table its frame only
    // while this is false.
    isTableViewInit = false;
    setUserInteractionEnabled(true);

    bgImg = ui::ImageView::create();
    bgImg->setImage(gfx::Image::named("lc_bg.png"));
    addSubview(bgImg);

    btnClose = ui::Button::create(ui::ButtonType::Custom);
    auto closeImage = gfx::Image::named("pop_btn_n.png");
    btnClose->setImage(closeImage, ui::ControlStateNormal);
    if (closeImage) btnClose->setFrame({0, 0, closeImage->size().width, closeImage->size().height});
    addSubview(btnClose);
    btnClose->addTarget(weakSelf<base::Object>(), [this] { popdown(); }, ui::ControlEventTouchUpInside);

    setBackgroundColor(gfx::Color{});
    isPoped = false;
    addSubview(tableViewCover);

    // The value isVertical has before load() decides the first layout. Either call also places the
    // strip and reloads the table, so the parts must all exist by now.
    if (isVertical) changeToVertical();
    else changeToHorizontal();
}

// Puts the strip in its closed place, its top on the bottom edge of the screen, without looking at
// isPoped.
void KXLineCoverNavigationView::layout(bool portrait) {
    gfx::Rect f;
    if (ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone) {
        gfx::Size s = ui::Screen::main().bounds().size;
        const int o = ui::Application::shared().statusBarOrientation();
        const bool wrongWay = portrait ? s.width > s.height : s.height > s.width;
        // The reported size can be the wrong way round for the wanted layout. Asked for portrait
        // with a screen of 568 x 320, the swap gives 320 x 568 and the strip goes to y 568, 320
        // wide.
        if ((o == 1 || o == 3) && wrongWay) std::swap(s.width, s.height);
        f = {0, s.height, s.width, kStripHeight};
    } else {
        // Other devices get fixed sizes; the screen is not asked.
        f = portrait ? gfx::Rect{0, 1024, 768, kStripHeight} : gfx::Rect{0, 768, 1024, kStripHeight};
    }
    setFrame(f);
    // The background starts at 220 - 191 = 29, so it ends level with the strip and leaves the
    // space above it to the close button.
    if (bgImg) bgImg->setFrame({0, f.size.height - kBackgroundHeight, f.size.width, kBackgroundHeight});
    if (btnClose) {
        const gfx::Size b = btnClose->frame().size;
        // The button keeps its size and is centred: 40 points wide in a strip of 768, it goes to x
        // 384 - 20 = 364.
        btnClose->setFrame({f.size.width / 2 - b.width / 2, 10, b.width, b.height});
    }
    if (tableViewCover && !isTableViewInit) {
        tableViewCover->setFrame({0, f.size.height - kBackgroundHeight, f.size.width, kStripHeight});
        isTableViewInit = true;
    }
    // Set before the reload, because the row height and the cell frames the table asks for depend
    // on it.
    isVertical = portrait;
    if (tableViewCover) tableViewCover->reloadData();
}

void KXLineCoverNavigationView::changeToHorizontal() { layout(false); }

void KXLineCoverNavigationView::changeToVertical() { layout(true); }

void KXLineCoverNavigationView::popup() {
    if (isPoped) return;
    setHidden(false);
    // The closed strip begins at the screen's bottom edge, so moving up by its height shows all of
    // it: from y 1024 to 804 in the fixed portrait layout.
    slideLine(strongSelf<ui::View>(), -frame().size.height);
    // Set before the early returns below, so the strip counts as open, and can be closed, even
    // when no page can be marked.
    isPoped = true;
    auto turner = flipView.lock();
    if (!turner || !tableViewCover) return;
    const int index = turner->getCurrentPageIndex();
    // A page without a row (more pages than thumbnails) marks nothing.
    if (index < 0 || index >= tableViewCover->numberOfRowsInSection(0)) return;
    const ui::IndexPath row{0, index};
    // The table marks the row's cell (its frame turns "lc_bg_h.png") as it
    // shows it.
    tableViewCover->selectRowAtIndexPath(row, false, ui::TableViewScrollPosition::Middle);
}

void KXLineCoverNavigationView::popdown() {
    if (!isPoped) return;
    slideLine(strongSelf<ui::View>(), frame().size.height);
    // Cleared before the turner is told, so if folding the panel calls popdown() again, that call
    // returns at once and the strip does not slide twice.
    isPoped = false;
    if (auto turner = flipView.lock()) turner->popDownControlPanel();
}

void KXLineCoverNavigationView::refresh() {
    if (tableViewCover) tableViewCover->reloadData();
}

base::Strong<ui::TableViewCell> KXLineCoverNavigationView::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                const ui::IndexPath& indexPath) {
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; either way a new one is made.
    base::Strong<KXLineCoverCell> cell =
        std::dynamic_pointer_cast<KXLineCoverCell>(tableView->dequeueReusableCellWithIdentifier(kLineCellIdentifier));
    if (!cell) cell = KXLineCoverCell::create(ui::TableViewCellStyle::Default, kLineCellIdentifier);
    cell->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 2));
    const auto i = std::size_t(indexPath.row);
    // There may be fewer titles than snapshots. A row without a title gets an empty text, which
    // also wipes the one a reused cell still carries.
    cell->title->setText(i < snapTitles.size() ? snapTitles[i] : std::string());
    // The table's own highlight is off; selection shows through the frame picture that
    // setSelected() swaps.
    cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
    // A snapshot is read only from inside the book folder: a name that is
    // empty or leaves it shows an empty thumbnail.
    std::optional<std::string> path;
    if (i < snapshots.size()) path = base::Files::mediaPath(rootpath, snapshots[i]);
    cell->setSnapshot(path ? *path : std::string());
    // Done for reused cells too, as they may still have the frames of the other orientation.
    if (isVertical) cell->changeToVertical();
    else cell->changeToHorizontal();
    return cell;
}

std::optional<float> KXLineCoverNavigationView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
    // Because the table is turned, a row's height is its extent from left to right on the screen.
    return isVertical ? kPortraitPitch : kLandscapePitch;
}

void KXLineCoverNavigationView::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    // Row numbers are used as page indexes, the same numbering popup() relies on to mark the
    // current page. The strip does not close itself here.
    if (auto turner = flipView.lock()) turner->gotoPage(indexPath.row, true);
}

// The snapshots alone decide the count; extra titles are never shown.
int KXLineCoverNavigationView::numberOfRowsInSection(ui::TableView*, int) { return int(snapshots.size()); }

int KXLineCoverNavigationView::numberOfSectionsInTableView(ui::TableView*) { return 1; }

base::Strong<ui::View> KXLineCoverNavigationView::viewForHeaderInSection(ui::TableView*, int) {
    auto v = ui::View::create();
    v->setBackgroundColor(gfx::Color{});
    return v;
}

base::Strong<ui::View> KXLineCoverNavigationView::viewForFooterInSection(ui::TableView*, int) {
    auto v = ui::View::create();
    v->setBackgroundColor(gfx::Color{});
    return v;
}

bool KXLineCoverNavigationView::pointInside(gfx::Point p, const ui::Event* event) {
    // The point is converted for each subview because the turned table has its own axes. The
    // strip's bounds are not tested, so the table counts down to 29 + 220 = 249, below the strip's
    // 220.
    for (const auto& sub : subviews())
        if (sub->pointInside(convertPointTo(p, sub.get()), event)) return true;
    return false;
}
