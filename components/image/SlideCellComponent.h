#pragma once
// The grid strip: one row of cells scrolling sideways or, upright, one
// column scrolling up and down, each cell a button with the item's normal
// picture and its pressed picture, both scaled to the cell.
//
// A sideways strip's cells are `cellWidth` wide and as high as the object
// (a whole number); an upright strip's are as wide as the object and
// `cellHeight` high. No gaps, no insets, no indicators, a bounce along the
// strip only. The grid is set up and filled at page start; `stop` and
// `clean` mark it clean, after which a reload of the grid shows no items.
//
// A click on cell i runs, in list order, the object's behaviours of the
// event "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK" whose value reads as i, stopping
// at the first that changed the page. The clicked cell is not drawn
// differently.
//
// Pictures are files in the object's folder inside the publication folder;
// a name leaving it, or a missing file, leaves that state of the cell
// without a picture.
#include "components/image/SlideCell.h"

#include "page/Component.h"

#include "platform/ui/GridView.h"

#include <memory>
#include <string>

class SlideCellEntity;

class SlideCellComponent : public Component,
                           public ui::GridViewDataSource,
                           public ui::GridViewActionDelegate,
                           public SlideCellDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SlideCellComponent();

public:
    ~SlideCellComponent() override;

    static constexpr const char* kItemClick = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK";

    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // The base start, then initGrid.
    void beginView() override;
    void initGrid();
    void stop() override { isClean = true; }
    void clean() override { isClean = true; }

    // ---- the grid's questions ----
    int numberOfItemsInGridView(ui::GridView* grid) override;
    gfx::Size sizeForItemsInInterfaceOrientation(ui::GridView* grid, int orientation) override;
    base::Strong<ui::GridViewCell> cellForItemAtIndex(ui::GridView* grid, int index) override;
    bool canDeleteItemAtIndex(ui::GridView*, int) override { return false; }
    void didTapOnItemAtIndex(ui::GridView*, int) override {}
    void processDeleteActionForItemAtIndex(ui::GridView*, int) override {}

    void slideCellCellClicked(SlideCell* cell, base::Object* unused) override;

    // ---- fields ----
    base::Strong<ui::GridView> gridview;
    int curSelIndex = -1;
    float cellWidth = 0;
    float cellHeight = 0;
    bool isClean = false;
    std::shared_ptr<SlideCellEntity> cellEntity;
    std::string imagePath;

    void setCellEntity(const std::shared_ptr<SlideCellEntity>& value) { cellEntity = value; }
    void setImagePath(const std::string& value) { imagePath = value; }

protected:
    void teardown() override;

private:
    // The full path of `name` in the object's folder, or "" when it would
    // leave the publication folder.
    std::string fileOf(const std::string& name) const;
};
