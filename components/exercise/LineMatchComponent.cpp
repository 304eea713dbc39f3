/*
 * Lays out two facing lines of picture cells with their dots and turns a drag between them into a
 * judged pair. beginView builds the views; after that the line view on top reports moves to
 * curTouchMoving, which chooses the begin and end cells and steers the line, and the release to
 * curTouchUp, which has check judge the pair and then settles dots, sizes and line. beginImg and
 * endImg carry the state of one drag and are cleared on release, while complentArr and rightCount
 * build up over the exercise. Both touch methods do nothing until the layout has set built_.
 */
#include "components/exercise/LineMatchComponent.h"

#include "page/KXContainer.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Wiggle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kConnectSingle = "BEHAVIOR_ON_CONNECT_SIGLE";
constexpr const char* kConnectAll = "BEHAVIOR_ON_CONNECT_ALL";
constexpr const char* kConnectError = "BEHAVIOR_ON_CONNECT_SIGLE_ERROR";
constexpr double kCellAnimation = 0.2;
constexpr float kChosenScale = 1.1f;

// The entry at `index`, or none outside the list.
const std::string* entryAt(const std::vector<std::string>& list, int index) {
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number. The record's lists may differ in length, so a missing entry is an ordinary result
    // here.
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return &list[std::size_t(index)];
}

// Capped at 2^30 so that the conversion to int cannot overflow.
int countOf(std::size_t size) { return int(std::min<std::size_t>(size, std::size_t(1) << 30)); }

} // namespace

LineMatchComponent::LineMatchComponent(LineMatchAxis axis) : axis_(axis) {}
LineMatchComponent::~LineMatchComponent() = default;

void LineMatchComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    rightCount = 0;
    gfx::Rect frame;
    // A record with an infinite or undefined size keeps the default frame, so such numbers never
    // reach the layout arithmetic.
    if (entity && std::isfinite(entity->width) && std::isfinite(entity->height))
        frame = gfx::Rect{0, 0, entity->width, entity->height};
    setUicomponent(ui::View::create(frame));
    if (entity) imagePath = base::Files::appendComponent(entity->rootPath, entity->dataid);
}

void LineMatchComponent::beginView() {
    Component::beginView();
    initViewContent();
    play();
}

void LineMatchComponent::initViewContent() {
    selectTagImgArr.clear();
    complentArr.clear();
    auto view = uicomponent;
    LineMatchEntity* entity = lineEntity();
    if (!view || !entity) return;
    auto f = entity->fields();
    // The id list alone decides how many cells there are; the other lists are read through entryAt
    // and may be shorter.
    const int cells = countOf(f.idArray.size());
    // One cell alone, or rows that lack a cell, do not pair up: such an
    // exercise shows nothing and takes no touches.
    if (cells == 1 || cells % 2 != 0 || entity->hasIncompleteRow) return;

    const float w = view->bounds().size.width;
    const float h = view->bounds().size.height;
    auto area = ui::View::create(gfx::Rect{0, 0, w + 10, h + 10});
    view->addSubview(area);
    imgView = area;
    // The component holds the view and the view holds the recognizer, so a strong reference in the
    // handler would keep all three alive for good.
    auto weak = weakSelf<LineMatchComponent>();
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
    built_ = true;

    const int pairs = cells / 2;
    const bool columns = axis_ == LineMatchAxis::Columns;
    const float acrossExtent = columns ? w : h;
    const float alongExtent = columns ? h : w;
    // Cell size across the gap and along the lines of cells.
    const float cellAcross = (acrossExtent - f.lineGap) / 2;
    // Three pairs in 320 points with a rowGap of 10 give (320 - 20) / 3 = 100 points per cell, at
    // positions 0, 110 and 220. With no cells at all the division is skipped.
    const float cellAlong = pairs > 0 ? (alongExtent - float(pairs - 1) * f.rowGap) / float(pairs) : 0;
    sapce() = cellAcross + f.lineGap;
    cellSize_ = columns ? gfx::Size{cellAcross, cellAlong} : gfx::Size{cellAlong, cellAcross};
    // Columns stand 10 points outside the view on either side.
    const float outward = columns ? 10 : 0;

    for (int i = 0; i < cells; ++i) {
        const bool first = i % 2 == 0;
        // In columns 400 points wide with a lineGap of 100, cells are 150 wide and sapce() is 250.
        // The left cell spans -10 to 140 with its dot at 150 to 165; the right cell starts at 260
        // with its dot at 235 to 250. Each dot is thus 10 points from its cell.
        const float cellAcrossAt = first ? -outward : sapce() + outward;
        const float cellAlongAt = (cellAlong + f.rowGap) * float(i / 2);
        const float dotAcrossAt = first ? cellAcrossAt + cellAcross + 10 : cellAcrossAt - 25;
        const float dotAlongAt = cellAlongAt + (cellAlong - kDotSide) / 2;

        auto cell = ui::ImageView::create(columns ? gfx::Rect{cellAcrossAt, cellAlongAt, cellAcross, cellAlong}
                                                  : gfx::Rect{cellAlongAt, cellAcrossAt, cellAlong, cellAcross});
        cell->tag = i;
        cell->setContentMode(ui::ContentMode::ScaleAspectFit);
        // Pictures are looked for inside the publication folder only; a
        // missing one leaves its cell empty.
        if (const std::string* source = entryAt(f.sourceArray, i); source && !entity->rootPath.empty() &&
                                                                    !source->empty() && source->front() != '/') {
            const std::string name =
                entity->dataid.empty() ? *source : base::Files::appendComponent(entity->dataid, *source);
            if (auto path = base::Files::mediaPath(entity->rootPath, name))
                cell->setImage(gfx::Image::fromFile(*path));
        }
        area->addSubview(cell);

        auto dot = ui::ImageView::create(columns ? gfx::Rect{dotAcrossAt, dotAlongAt, kDotSide, kDotSide}
                                                 : gfx::Rect{dotAlongAt, dotAcrossAt, kDotSide, kDotSide});
        // Cell 3 has its dot at tag 103. The touch code tells cells from dots by this offset,
        // since both are image views in the same area.
        dot->tag = kDotTagBase + i;
        dot->setImage(gfx::Image::named("ConnectLinePointUp.png"));
        dot->setHighlightedImage(gfx::Image::named("ConnectLinePointDown.png"));
        area->addSubview(dot);
        // Added in cell order, because dotOf uses the cell number as the index.
        selectTagImgArr.push_back(dot);
    }
    drawLine();
}

void LineMatchComponent::drawLine() {
    auto area = imgView.lock();
    LineMatchEntity* entity = lineEntity();
    if (!area || !entity) return;
    auto f = entity->fields();
    // The line view is a child of the area yet takes the area's frame. That fits only because the
    // area's origin is (0, 0); an area placed elsewhere would need its bounds here.
    auto line = DrawLineView::initWithFrame(area->frame());
    line->setLineWidth(f.lineWidth);
    line->setLineColor(f.lineColor);
    line->setLineAlpha(f.lineAlpha);
    // Passed as a weak pointer, as the component indirectly holds the line view through its own
    // view.
    line->setDelegate(std::weak_ptr<DrawLineViewDelegate>(strongSelf<LineMatchComponent>()));
    curDrawLineView = line;
    line->setBackgroundColor(gfx::Color::clear());
    area->addSubview(line);
}

base::Strong<ui::ImageView> LineMatchComponent::dotOf(int cell) const {
    if (cell < 0 || std::size_t(cell) >= selectTagImgArr.size()) return nullptr;
    return selectTagImgArr[std::size_t(cell)];
}

// With dots centred at x 157.5 and 242.5, a column line runs from 158.5 to 241.5. A cell without a
// dot gives a point outside the area, so the line does not end at some other cell.
gfx::Point LineMatchComponent::linePointOf(int cell) const {
    auto dot = dotOf(cell);
    if (!dot) return {-100, -100};
    gfx::Point p = dot->frame().center();
    if (axis_ == LineMatchAxis::Columns) p.x += cell % 2 == 0 ? 1.0f : -1.0f;
    return p;
}

bool LineMatchComponent::isJoined(int cell) const {
    return std::find(complentArr.begin(), complentArr.end(), cell) != complentArr.end();
}

// The first unjoined cell the finger meets becomes the begin cell; from then on only cells of the
// opposite line can become the end cell. The line snaps to the dot of a chosen cell and otherwise
// follows the finger within limits.
void LineMatchComponent::curTouchMoving(gfx::Point p, DrawLineView& drawView) {
    auto area = imgView.lock();
    if (!area || !built_) return;
    auto self = strongSelf<LineMatchComponent>();

    bool overCell = false;
    const auto subviews = area->subviews();
    for (const auto& sub : subviews) {
        auto cell = std::dynamic_pointer_cast<ui::ImageView>(sub);
        if (!cell || cell->tag >= kDotTagBase || !cell->frame().contains(p)) continue;
        overCell = true;
        auto begin = beginImg.lock();
        if (!begin) {
            auto dot = dotOf(cell->tag);
            // A lit dot means the cell is already joined, so no new line can start from it.
            if (dot && !dot->isHighlighted()) {
                beginImg = cell;
                auto dot0 = dotOf(0);
                auto dot1 = dotOf(1);
                if (dot0 && dot1) {
                    // All dots of one line share the same position across the gap, so the first
                    // pair stands for every pair. Dots centred at 157.5 and 242.5 give a band from
                    // 159.5 to 240.5.
                    canDrawMax() = across(dot1->frame().center()) - 2;
                    canDrawMin() = across(dot0->frame().center()) + 2;
                }
                beginImgAnimated();
                drawView.setBeginPoint(linePointOf(cell->tag));
                drawView.setEndPoint(linePointOf(cell->tag));
            }
        } else if (std::fabs(acrossOrigin(cell->frame()) - acrossOrigin(begin->frame())) >=
                   acrossSize(cell->frame())) {
            // Only a cell of the other line gets here: its origin is at least one cell size away
            // from the begin cell's, for example 270 against 150, while cells in the same line
            // differ by 0.
            auto end = endImg.lock();
            if (!end) {
                endImg = cell;
                endImgAnimated();
            } else if (end != cell) {
                // The old end cell must be released while endImg still points to it, as dropEndImg
                // works on that field.
                dropEndImg();
                endImg = cell;
                endImgAnimated();
            }
            drawView.setEndPoint(linePointOf(cell->tag));
        }
        break;
    }

    if (!overCell && endImg.lock()) {
        dropEndImg();
        endImg.reset();
    }
    if (beginImg.lock()) {
        const float a = across(p);
        // Over a cell the finger is outside the band, so the snapped end set above stays. Within 5
        // points of the area's edge, or beyond it, the line follows the finger again, even over a
        // cell.
        if (canDrawMin() <= a && a <= canDrawMax()) drawView.setEndPoint(p);
        const gfx::Rect inner = area->bounds().inset(5, 5);
        if (!inner.contains(p)) drawView.setEndPoint(p);
    }
}

// Settles the drag. Without an end cell, or with the finger off every picture, the line is
// discarded unjudged; a right pair keeps its line and a wrong one loses it.
void LineMatchComponent::curTouchUp(gfx::Point p) {
    auto area = imgView.lock();
    if (!area || !built_) return;
    // Held for the call: a behaviour run by the pair test may turn the page
    // and release this component and its views.
    auto self = strongSelf<LineMatchComponent>();
    auto begin = beginImg.lock();
    if (!begin) return;

    bool overPicture = false;
    for (const auto& sub : area->subviews())
        if (std::dynamic_pointer_cast<ui::ImageView>(sub) && sub->frame().contains(p)) overPicture = true;

    auto line = curDrawLineView.lock();
    // Has to come before check: it turns the begin dot off, and check turns it on again for a
    // right pair. The other way round, a joined cell would go dark and could begin another line.
    beginImgRecovered();
    auto end = endImg.lock();
    if (!end || !overPicture) {
        if (end) dropEndImg();
        if (line) line->removeFromSuperview();
    } else if (check()) {
        endImgRecovered();
        // endImgRecovered has just turned off the dot that check lit, so it is lit again here.
        if (auto dot = dotOf(end->tag)) dot->setHighlighted(true);
        // The kept line stops taking touches, which leaves the next drag to the fresh line view.
        if (line) line->setUserInteractionEnabled(false);
    } else {
        endImgWrongRecovered();
        if (line) line->removeFromSuperview();
    }
    // Every outcome uses up the current line view, so a new one is needed whether the old one was
    // kept or removed.
    drawLine();
    beginImg.reset();
    endImg.reset();
}

bool LineMatchComponent::check() {
    auto begin = beginImg.lock();
    auto end = endImg.lock();
    LineMatchEntity* entity = lineEntity();
    if (!begin || !end || !entity) return false;
    auto f = entity->fields();
    const int b = begin->tag;
    const int e = end->tag;
    // The test goes one way: the begin cell's link against the end cell's id. A pair can be drawn
    // from either side only if each cell's link names the other.
    const std::string* link = entryAt(f.answerArray, b);
    const std::string* id = entryAt(f.idArray, e);
    auto beginDot = dotOf(b);
    auto endDot = dotOf(e);

    auto owner = container();
    // A copy: a behaviour that changes the page may clean the record's list.
    std::vector<std::shared_ptr<KXBehaviorEntity>> behaviors;
    if (owner && owner->entity) behaviors = owner->entity->behaviors;

    if (link && id && *link == *id) {
        ++rightCount;
        if (beginDot) beginDot->setHighlighted(true);
        if (endDot) endDot->setHighlighted(true);
        // Both cells are noted, so dropEndImg and endImgWrongRecovered can light their dots again
        // if a later drag passes over them or ends on them wrongly.
        complentArr.push_back(b);
        complentArr.push_back(e);
        // Columns compare the row the drag began on; rows the pair position
        // of the pair's upper cell.
        const int value = axis_ == LineMatchAxis::Columns || b % 2 == 0 ? b / 2 : e / 2;
        // Six pictures make three rows, so the behaviours for a finished exercise run with the
        // third right pair, in list order among the single-pair ones.
        const int rows = countOf(f.sourceArray.size()) / 2;
        for (const auto& behavior : behaviors) {
            if (!behavior || !owner) continue;
            if (behavior->eventName == kConnectSingle && base::readInt(behavior->behaviorValue) == value)
                owner->runBehaviorWithEntity(*behavior);
            if (behavior->eventName == kConnectAll && rightCount == rows) owner->runBehaviorWithEntity(*behavior);
        }
        return true;
    }

    if (beginDot) beginDot->setHighlighted(false);
    if (endDot) endDot->setHighlighted(false);
    for (const auto& behavior : behaviors)
        if (behavior && owner && behavior->eventName == kConnectError) owner->runBehaviorWithEntity(*behavior);
    return false;
}

// The transform is absolute, not added to the current one, so repeated calls do not make a cell
// grow further, and scale 1 restores the exact original size.
void LineMatchComponent::animateCell(const base::Strong<ui::ImageView>& cell, float scale) {
    if (!cell) return;
    const auto transform =
        scale == 1.0f ? gfx::AffineTransform::identity() : gfx::AffineTransform::scale(scale, scale);
    ui::View::animate(kCellAnimation, 0, ui::AnimationOptionCurveEaseOut, [&] { cell->setTransform(transform); });
}

void LineMatchComponent::beginImgAnimated() {
    auto begin = beginImg.lock();
    if (!begin) return;
    if (auto dot = dotOf(begin->tag)) dot->setHighlighted(true);
    animateCell(begin, kChosenScale);
}

// Needs beginImg still set, so curTouchUp clears that field only at the end.
void LineMatchComponent::beginImgRecovered() {
    auto begin = beginImg.lock();
    if (!begin) return;
    if (auto dot = dotOf(begin->tag)) dot->setHighlighted(false);
    animateCell(begin, 1.0f);
}

void LineMatchComponent::endImgAnimated() {
    auto end = endImg.lock();
    if (!end) return;
    if (auto dot = dotOf(end->tag)) dot->setHighlighted(true);
    animateCell(end, kChosenScale);
}

void LineMatchComponent::endImgRecovered() {
    auto end = endImg.lock();
    if (!end) return;
    if (auto dot = dotOf(end->tag)) dot->setHighlighted(false);
    animateCell(end, 1.0f);
}

void LineMatchComponent::dropEndImg() {
    auto end = endImg.lock();
    if (!end) return;
    endImgRecovered();
    // endImgRecovered turns the dot off regardless, so a cell joined earlier needs its light back;
    // otherwise it would look free and could begin a line.
    if (isJoined(end->tag))
        if (auto dot = dotOf(end->tag)) dot->setHighlighted(true);
}

void LineMatchComponent::endImgWrongRecovered() {
    auto end = endImg.lock();
    if (!end) return;
    // Back to its size at once: the scale animation still running is
    // dropped with it.
    for (const auto& key : end->layer()->animationKeys())
        if (key.find("transform") != std::string::npos) end->layer()->removeAnimation(key);
    end->setTransform(gfx::AffineTransform::identity());
    // check has turned this dot off for the wrong pair; a cell that belongs to an earlier right
    // pair gets it back.
    if (auto dot = dotOf(end->tag)) dot->setHighlighted(isJoined(end->tag));
    ui::View::animate(kCellAnimation, 0, ui::AnimationOptionCurveEaseOut, [] {});
    wiggleLayer = end->layer();
    if (wiggleLayer) layer::wiggle(*wiggleLayer);
}

void LineMatchComponent::teardown() {
    // The area is detached first, while the base teardown has not yet run; a weak pointer that is
    // already empty is simply skipped.
    if (auto area = imgView.lock()) area->removeFromSuperview();
    Component::teardown();
}
