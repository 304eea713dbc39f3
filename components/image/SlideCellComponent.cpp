/*
 * Feeds a grid view with SlideCell items from the record and turns clicks on them into behaviours
 * of the object. initWithEntity only creates the grid; beginView configures it through initGrid
 * and connects it to this component as its data source. From then on the grid asks here for the
 * count, the size and the cells. A click comes back from the cell's button to
 * slideCellCellClicked, which compares the cell's index with the behaviour values.
 */
#include "components/image/SlideCellComponent.h"

#include "components/image/FolderPicture.h"
#include "components/image/SlideCellEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/ui/TapGestureRecognizer.h"

SlideCellComponent::SlideCellComponent() = default;
SlideCellComponent::~SlideCellComponent() = default;

void SlideCellComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    cellEntity = std::dynamic_pointer_cast<SlideCellEntity>(entity);
    if (!cellEntity) return;
    imagePath = base::Files::appendComponent(cellEntity->rootPath, cellEntity->dataid);
    gridview = ui::GridView::create(gfx::Rect{0, 0, cellEntity->width, cellEntity->height});
    setUicomponent(gridview);
    auto self = weakSelf<SlideCellComponent>();
    gridview->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
    isClean = false;
}

void SlideCellComponent::beginView() {
    Component::beginView();
    initGrid();
}

void SlideCellComponent::initGrid() {
    // No cell has the index -1, so every cell starts out unselected.
    curSelIndex = -1;
    if (!gridview || !cellEntity) return;
    ui::GridView& g = *gridview;
    g.bounces = true;
    g.setClipsToBounds(true);
    g.showsVerticalScrollIndicator = false;
    g.showsHorizontalScrollIndicator = false;
    g.style = ui::GridViewStyle::Push;
    g.itemSpacing = 0;
    g.itemVerticalSpacing = 0;
    g.minEdgeInsets = gfx::EdgeInsets{0, 0, 0, 0};
    g.centerGrid = false;
    g.ignoresLongPress = true;
    auto self = weakSelf<SlideCellComponent>();
    g.setActionDelegate(std::weak_ptr<ui::GridViewActionDelegate>(self));
    if (cellEntity->isVirtical) {
        // This branch sets no layout strategy, so the upright strip relies on the grid's default
        // one.
        cellWidth = float(base::toIntSaturating(cellEntity->width));
        cellHeight = cellEntity->cellHeight;
        g.alwaysBounceHorizontal = false;
    } else {
        g.setLayoutStrategy(ui::GridViewLayoutStrategy::Horizontal);
        cellWidth = cellEntity->cellWidth;
        cellHeight = float(base::toIntSaturating(cellEntity->height));
        g.alwaysBounceVertical = false;
    }
    // The source is handed over after the layout and the cell size are settled, because the
    // answers given to the grid depend on both.
    g.setDataSource(std::weak_ptr<ui::GridViewDataSource>(self));
    g.editing = false;
}

int SlideCellComponent::numberOfItemsInGridView(ui::GridView*) {
    if (isClean || !cellEntity) return 0;
    return base::toIntSaturating(double(cellEntity->normalImages.size()));
}

gfx::Size SlideCellComponent::sizeForItemsInInterfaceOrientation(ui::GridView*, int) {
    return gfx::Size{cellWidth, cellHeight};
}

std::string SlideCellComponent::fileOf(const std::string& name) const {
    if (!cellEntity) return {};
    return folderpicture::path(cellEntity->rootPath, cellEntity->dataid, name).value_or(std::string());
}

base::Strong<ui::GridViewCell> SlideCellComponent::cellForItemAtIndex(ui::GridView* grid, int index) {
    if (!cellEntity || index < 0 || std::size_t(index) >= cellEntity->normalImages.size()) return nullptr;
    base::Strong<SlideCell> cell;
    // An empty reuse queue, or a cell of another type, leaves this null and a new cell is made
    // below. Only new cells receive the size and the delegate; a reused one still has them from
    // when it was made.
    if (grid) cell = std::dynamic_pointer_cast<SlideCell>(grid->dequeueReusableCell());
    if (!cell) {
        cell = SlideCell::initWithFrame(gfx::Rect{});
        cell->cellWidth = cellWidth;
        cell->cellHeight = cellHeight;
        cell->setDelegate(std::weak_ptr<SlideCellDelegate>(weakSelf<SlideCellComponent>()));
    }
    cell->imageNormal = fileOf(cellEntity->normalImages[std::size_t(index)]);
    // normalImages alone decides the number of cells and selImages may be shorter, so the index is
    // checked against the second list separately.
    if (std::size_t(index) < cellEntity->selImages.size())
        cell->imagePressed = fileOf(cellEntity->selImages[std::size_t(index)]);
    cell->isSelected = index == curSelIndex;
    // Renewed on every use, since a reused cell would otherwise report its click under the item it
    // showed before.
    cell->index = index;
    cell->refreshInfo();
    return cell;
}

void SlideCellComponent::slideCellCellClicked(SlideCell* cell, base::Object*) {
    if (!cell) return;
    curSelIndex = cell->index;
    // The loop compares with a local, so it holds to the clicked cell even if a behaviour changes
    // curSelIndex on the way.
    const int index = curSelIndex;
    auto owner = container();
    if (!owner || !owner->entity) return;
    // A copy: a behaviour may clean the page and its records.
    const auto behaviors = owner->entity->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != kItemClick) continue;
        if (base::readInt(behavior->behaviorValue) != index) continue;
        // Nothing of the component is touched after a behaviour that changed the page, as the page
        // may already have been cleaned by then.
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

void SlideCellComponent::teardown() {
    // The grid is cut off from its data source and action delegate first, so it cannot ask for
    // cells while the record is being released.
    if (gridview) {
        gridview->setDataSource({});
        gridview->setActionDelegate({});
        gridview->removeFromSuperview();
    }
    gridview.reset();
    imagePath.clear();
    cellEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
