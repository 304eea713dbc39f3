/*
 * Computes the puzzle's board and tray geometry, cuts the picture into pieces and moves a piece
 * under the finger. A piece's superview tells its state: in containerView it lies in the tray, in
 * mainView it is being dragged. The first move changes the parent, later moves add the finger's
 * steps, and the end of the touch asks the controller whether the piece snapped. If not,
 * backtoContainer restores the slot remembered in originCenter. Once isRightPuted is set, the
 * touch handlers return at once.
 */
#include "components/exercise/PuzzlePieces.h"

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace puzzle {

gfx::Size cellSize(int rows, int columns) {
    // Integer division keeps cells on whole points: 4 columns give 597 / 4 = 149 and leave 1 point
    // over. The test for zero also prevents a division by zero.
    const int w = columns > 0 ? int(kBoardWidth) / columns : 0;
    const int h = rows > 0 ? int(kBoardHeight) / rows : 0;
    return gfx::Size{float(w), float(h)};
}

// In a grid of 3 rows and 4 columns, column 1 and row 2 start at x = 213 + 149 = 362 and y = 123 +
// 2 × 147 = 417. The indices are not checked against the grid.
gfx::Rect cellRect(int rows, int columns, int column, int row) {
    const gfx::Size cell = cellSize(rows, columns);
    return gfx::Rect{kBoardX + float(column) * cell.width, kBoardY + float(row) * cell.height, cell.width,
                     cell.height};
}

gfx::Rect snapTarget(const gfx::Rect& cell) {
    return gfx::Rect{cell.origin.x + cell.size.width * 0.15f, cell.origin.y + cell.size.height * 0.15f,
                     cell.size.width * 0.7f, cell.size.height * 0.7f};
}

bool inSnapTarget(gfx::Point centre, const gfx::Rect& cell) { return snapTarget(cell).contains(centre); }

// The last piece has no gap after it, hence the 30, which is the step 135 less the piece width
// 105; these numbers must change together. Four pieces take 540 − 30 = 510.
float trayContentWidth(int pieces) { return pieces > 0 ? kTrayStep * float(pieces) - 30.0f : 0.0f; }

gfx::Rect trayContentFrame(int pieces, float trayWidth) {
    const float width = trayContentWidth(pieces);
    const float x = width < trayWidth ? (trayWidth - width) / 2 : 0.0f;
    return gfx::Rect{x, kTrayContentY, width, kTrayContentHeight};
}

} // namespace puzzle

// ---- cutting ----

std::vector<std::vector<gfx::ImagePtr>> UIImageCategory::getRectangularPuzzlePiecesWithRows(unsigned rows,
                                                                                             unsigned columns) const {
    std::vector<std::vector<gfx::ImagePtr>> result;
    if (!image_ || rows == 0 || columns == 0) return result;
    const gfx::Size size = image_->size();
    const double W = size.width, H = size.height;
    const double w = W / columns, h = H / rows;
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(w > 0) || !(h > 0)) return result;
    // Counted steps rather than summed ones, so that the walk ends after
    // exactly the cells that fit.
    for (unsigned c = 0; double(c) * w < W - 0.01; ++c) {
        // The outer index is the column although the parameters name rows first: the piece in
        // column 2, row 0 is result[2][0].
        std::vector<gfx::ImagePtr> column;
        for (unsigned r = 0; double(r) * h < H - 0.01; ++r)
            column.push_back(imageByCroppingImage(
                image_, gfx::Rect{float(c * w), float(r * h), float(w), float(h)}));
        result.push_back(std::move(column));
    }
    return result;
}

gfx::ImagePtr UIImageCategory::imageByCroppingImage(const gfx::ImagePtr& image, const gfx::Rect& rect) {
    if (!image) return nullptr;
    // The rectangle comes in the picture's points and is cropped in pixels: at scale 2, a width of
    // 50 becomes 100.
    const float s = image->scale();
    return image->cropped(gfx::Rect{rect.origin.x * s, rect.origin.y * s, rect.size.width * s,
                                    rect.size.height * s});
}

// ---- the piece ----

MultiJigImageView::MultiJigImageView() = default;
MultiJigImageView::~MultiJigImageView() = default;

base::Strong<MultiJigImageView> MultiJigImageView::init() {
    auto piece = base::make<MultiJigImageView>();
    piece->isRightPuted = false;
    piece->setUserInteractionEnabled(true);
    auto pan = ui::PanGestureRecognizer::create(piece, [] {});
    pan->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(piece));
    // If the pan cancelled touches on recognition, the piece would get touchesCancelled in
    // mid-drag and jump back to the tray.
    pan->cancelsTouchesInView = false;
    piece->addGestureRecognizer(pan);
    return piece;
}

// Measured in the screen view because the piece itself moves during the drag, which would shift
// positions taken in its own coordinates. Without a touch the answer is (0, 0).
gfx::Point MultiJigImageView::screenLocation(const ui::TouchSet& touches) const {
    auto main = mainView.lock();
    if (touches.empty() || !touches.front()) return gfx::Point{};
    return touches.front()->location(main.get());
}

void MultiJigImageView::touchesBegan(const ui::TouchSet& touches, const ui::Event*) {
    if (isRightPuted) return;
    p1 = screenLocation(touches);
}

void MultiJigImageView::touchesMoved(const ui::TouchSet& touches, const ui::Event*) {
    if (isRightPuted) return;
    auto main = mainView.lock();
    if (!main) return;
    auto container = containerView.lock();
    if (container && superview() == container.get()) {
        // Lifted out of the tray: into the screen view where it lies now,
        // growing to the cell size; this move does not follow the finger.
        originCenter = center();
        auto tray = scrollView.lock();
        const float offset = tray ? tray->contentOffset().x : 0.0f;
        const float top = tray ? tray->frame().origin.y : 0.0f;
        // Turns tray content coordinates into screen ones: a centre at 187.5 in a container at x
        // 0, scrolled by 100, lies at 87.5.
        const gfx::Point lifted{originCenter.x + container->frame().origin.x - offset, originCenter.y + top};
        auto self = strongSelf<MultiJigImageView>();
        setCenter(lifted);
        main->addSubview(self);
        ui::View::beginAnimations("Scale");
        ui::View::setAnimationDuration(0.3);
        ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
        // Built around the same centre, so the piece grows in place.
        setFrame(gfx::Rect{lifted.x - grid_size.width / 2, lifted.y - grid_size.height / 2, grid_size.width,
                           grid_size.height});
        ui::View::commitAnimations();
        // p1 still holds the touch-down position, so the next move also makes up the distance
        // covered during this one.
        return;
    }
    if (superview() != main.get()) return;
    p2 = screenLocation(touches);
    const gfx::Point c = center();
    // Adds the step since the last move, so the piece keeps its offset from the finger: from (300,
    // 200) to (304, 197) it shifts by (4, −3).
    setCenter(gfx::Point{c.x + p2.x - p1.x, c.y + p2.y - p1.y});
    p1 = p2;
}

void MultiJigImageView::touchesEnded(const ui::TouchSet&, const ui::Event*) {
    if (isRightPuted) return;
    // The screen may finish the puzzle inside this call and let every piece
    // go, this one included: nothing of the piece is used after a snap.
    bool snapped = false;
    if (auto screen = controller.lock()) snapped = screen->isRightGrid(*this);
    // Also reached when the controller has gone. After a mere tap the piece is still in the tray
    // and backtoContainer returns at once.
    if (!snapped) backtoContainer();
}

void MultiJigImageView::touchesCancelled(const ui::TouchSet&, const ui::Event*) {
    if (isRightPuted) return;
    backtoContainer();
}

void MultiJigImageView::backtoContainer() {
    auto container = containerView.lock();
    if (!container || superview() == container.get()) return;
    // The superview may hold the last reference, so this one keeps the piece alive between the two
    // parents.
    auto self = strongSelf<MultiJigImageView>();
    removeFromSuperview();
    // A quick drop can come before the 0.3 s growth has finished; it is stopped so that it does
    // not run on in the tray.
    layer()->removeAllAnimations();
    setCenter(originCenter);
    // Lifting grew the piece to grid_size, so its size has to be restored as well as its place.
    setFrame(gfx::Rect{originCenter.x - 52, originCenter.y - 45, puzzle::kTrayPieceWidth, puzzle::kTrayPieceHeight});
    container->addSubview(self);
}
