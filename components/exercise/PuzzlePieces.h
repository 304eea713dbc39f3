#pragma once
// The jigsaw puzzle's pieces: the board geometry of the puzzle screen's
// 1024 × 768 design space, the cutting of the picture into a grid of
// rectangular pieces, the shuffle, the tray layout, the snap target of a
// cell and the piece view that the reader drags out of the tray onto the
// board.
//
// A piece lying in the tray is lifted out of it by the first move of a
// touch (it moves into the screen's view and grows to the cell size in
// 0.3 s); later moves drag it along. Dropped with its centre in the middle
// 70 % of its own cell it snaps into the cell and ignores touches from then
// on; dropped anywhere else, or cancelled, it goes back to its slot in the
// tray. The screen (PuzzleMoveDelegate) answers the drop.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui { class ScrollView; }

namespace puzzle {

// The board in the design space, and its cells: whole-number sizes, so a
// grid may leave a strip of up to 3 points free at the right and bottom.
constexpr float kBoardX = 213, kBoardY = 123, kBoardWidth = 597, kBoardHeight = 441;
// The piece size and step in the tray, the tray content's top and height.
constexpr float kTrayPieceWidth = 105, kTrayPieceHeight = 90, kTrayStep = 135;
constexpr float kTrayContentY = 5, kTrayContentHeight = 90;

// (597 / columns, 441 / rows) in whole numbers; 0 along an axis with no
// cells.
gfx::Size cellSize(int rows, int columns);
// The cell of column c and row r of a rows × columns grid.
gfx::Rect cellRect(int rows, int columns, int column, int row);
// The middle of a cell a dropped piece's centre must hit: 15 % in from the
// top-left corner, 70 % of the cell wide and high.
gfx::Rect snapTarget(const gfx::Rect& cell);
// Left and top edges inside, right and bottom edges outside.
bool inSnapTarget(gfx::Point centre, const gfx::Rect& cell);

// 135 × n − 30: n pieces of 105 with 30 between them (0 for none).
float trayContentWidth(int pieces);
// The tray content's frame for n pieces in a tray this wide: centred when
// it is narrower than the tray, else from the left.
gfx::Rect trayContentFrame(int pieces, float trayWidth);

// Exchanges, for i from the last index down to 1, the item at i with the
// one at next() % (i + 1).
template <class T>
void shuffle(std::vector<T>& items, const std::function<std::uint32_t()>& next) {
    for (std::size_t i = items.size(); i-- > 1;) {
        const std::size_t j = std::size_t(next()) % (i + 1);
        std::swap(items[i], items[j]);
    }
}

} // namespace puzzle

// The puzzle picture with its cutting operations.
class UIImageCategory {
public:
    explicit UIImageCategory(gfx::ImagePtr image) : image_(std::move(image)) {}

    const gfx::ImagePtr& image() const { return image_; }

    // Columns from left to right, each holding its pieces from top to
    // bottom: pieces of (W / columns) × (H / rows), walking x and y while
    // they lie more than 0.01 inside the picture, so that a rounding
    // remainder makes no sliver. None for no picture or an empty grid.
    std::vector<std::vector<gfx::ImagePtr>> getRectangularPuzzlePiecesWithRows(unsigned rows,
                                                                                unsigned columns) const;
    // The picture's pixels inside the rectangle (grown to whole pixels),
    // with the picture's scale and orientation; none outside it.
    static gfx::ImagePtr imageByCroppingImage(const gfx::ImagePtr& image, const gfx::Rect& rect);

private:
    gfx::ImagePtr image_;
};

class MultiJigImageView;

// How a piece asks the screen about a drop.
class PuzzleMoveDelegate {
public:
    virtual ~PuzzleMoveDelegate() = default;
    // YES when the piece snapped into its cell.
    virtual bool isRightGrid(MultiJigImageView& piece) = 0;
};

class MultiJigImageView : public ui::ImageView, public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MultiJigImageView();

public:
    // Not placed, touchable, with the pan recogniser that claims a drag
    // starting on it (it does nothing itself and leaves every touch to the
    // piece's own handling).
    static base::Strong<MultiJigImageView> init();
    ~MultiJigImageView() override;

    gfx::Point p1;            // previous touch, in the screen view
    gfx::Point p2;            // current touch, in the screen view
    gfx::Point originCenter;  // centre in the tray content when lifted
    bool isRightPuted = false;
    int grid_x = 0;
    int grid_y = 0;
    base::Weak<ui::View> containerView;   // the tray content
    base::Weak<ui::View> mainView;        // the screen view with the board
    base::Weak<ui::ScrollView> scrollView;   // the tray
    std::weak_ptr<PuzzleMoveDelegate> controller;
    gfx::Size grid_size;

    // Back into the tray content in its old slot, without animation, when
    // it is not there.
    void backtoContainer();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    // The touch's position in the screen view.
    gfx::Point screenLocation(const ui::TouchSet& touches) const;
};
