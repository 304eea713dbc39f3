#pragma once
// The line-matching exercise: pictures (cells) stand in two lines, and the
// reader joins a cell of one line with its partner in the other by drawing
// a straight line from dot to dot. A right pair keeps its line and runs the
// author's "BEHAVIOR_ON_CONNECT_SIGLE" behaviours (and, with the last pair,
// "BEHAVIOR_ON_CONNECT_ALL"); a wrong pair loses its line, runs
// "BEHAVIOR_ON_CONNECT_SIGLE_ERROR" and makes the chosen cell wiggle.
//
// This class is the exercise for both layouts; the axis tells them apart.
// Along the "across" axis (x for columns, y for rows) the two lines of cells
// stand apart by `lineGap` with their dots in the gap between them; along
// the other axis the pair positions follow each other, `rowGap` apart. Cell
// i stands in line i % 2 (0 the left or upper one) at pair position i / 2.
// What differs between the layouts:
//   - columns push their cells 10 points outward, rows do not;
//   - a column dot sits beside its cell, a row dot above or below it;
//   - a column line ends 1 point from its dot's centre toward the gap, a row
//     line at the centre itself;
//   - the value a "BEHAVIOR_ON_CONNECT_SIGLE" behaviour is compared with is
//     the row of the cell the drag began on for columns, and the pair
//     position of the pair's upper cell for rows.
// The layouts keep their band and spacing fields under their own names in
// the two subclasses (x for columns, y for rows), reached here through
// `canDrawMin()`, `canDrawMax()` and `sapce()`.
//
// Views: the component's view holds the exercise area `imgView`, which
// holds the cells (view tag = cell number), their dots (tag 100 + cell
// number) and the line views, the newest on top taking the next drag. A
// dot is highlighted while its cell begins or ends the current line and
// once its cell is joined by a right pair; a highlighted cell cannot begin
// a line.
#include "components/exercise/DrawLineView.h"
#include "components/exercise/LineMatchEntity.h"

#include "page/Component.h"

#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace layer { class Layer; }
namespace ui { class ImageView; class View; }

enum class LineMatchAxis { Columns, Rows };

class LineMatchComponent : public Component, public DrawLineViewDelegate {
public:
    ~LineMatchComponent() override;

    LineMatchAxis axis() const { return axis_; }

    // ---- fields ----
    base::Weak<ui::View> imgView;                          // held by the component view
    base::Weak<ui::ImageView> beginImg;                    // the line's first cell, or none
    base::Weak<ui::ImageView> endImg;                      // the chosen end cell, or none
    base::Weak<DrawLineView> curDrawLineView;              // held by imgView
    std::vector<base::Strong<ui::ImageView>> selectTagImgArr;   // the dot of every cell
    std::vector<int> complentArr;                          // cells joined by a right pair
    int rightCount = 0;                                    // right pairs so far
    std::string imagePath;                                 // publication folder + media id
    base::Strong<layer::Layer> wiggleLayer;                // layer of the last wrong end cell

    // The band (across the gap) in which the line's end follows the finger,
    // and the cell size across plus `lineGap`.
    virtual float& canDrawMin() = 0;
    virtual float& canDrawMax() = 0;
    virtual float& sapce() = 0;
    // The record, whichever of the two it is; none before initWithEntity.
    virtual LineMatchEntity* lineEntity() const = 0;

    // ---- operations ----
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start, then the exercise is built, then `play`.
    void beginView() override;
    // Builds the exercise area, the cells and their dots, then `drawLine`.
    void initViewContent();
    // A fresh line view over the exercise area, on top, for the next drag.
    void drawLine();
    void curTouchMoving(gfx::Point point, DrawLineView& drawView) override;
    void curTouchUp(gfx::Point point) override;
    // Judges the pair of begin and end cell and runs the behaviours.
    bool check();
    void beginImgAnimated();
    void beginImgRecovered();
    void endImgAnimated();
    void endImgRecovered();
    void endImgWrongRecovered();

    // The cell size of the last layout (zero before it).
    gfx::Size cellSize() const { return cellSize_; }

    static constexpr int kDotTagBase = 100;
    static constexpr float kDotSide = 15;

protected:
    explicit LineMatchComponent(LineMatchAxis axis);
    // The component's view goes; the exercise area leaves it.
    void teardown() override;

private:
    // The coordinate across the gap, and along the lines.
    float across(gfx::Point p) const { return axis_ == LineMatchAxis::Columns ? p.x : p.y; }
    float acrossOrigin(const gfx::Rect& r) const { return axis_ == LineMatchAxis::Columns ? r.origin.x : r.origin.y; }
    float acrossSize(const gfx::Rect& r) const {
        return axis_ == LineMatchAxis::Columns ? r.size.width : r.size.height;
    }
    // The dot of a cell (none for a number outside the list).
    base::Strong<ui::ImageView> dotOf(int cell) const;
    // Where the line meets the cell's dot.
    gfx::Point linePointOf(int cell) const;
    bool isJoined(int cell) const;
    // The end cell is let go: it shrinks back, and its dot stays lit when
    // the cell was joined before.
    void dropEndImg();
    void animateCell(const base::Strong<ui::ImageView>& cell, float scale);
    // Runs the record's behaviours of this event whose value is `value`
    // (every one for none).
    void runConnectBehaviors(const std::string& eventName, const int* value);

    const LineMatchAxis axis_;
    gfx::Size cellSize_;
    // Whether the exercise is built (an exercise whose cells do not pair up
    // is not).
    bool built_ = false;
};
