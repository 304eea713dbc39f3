#pragma once
// A cell of the grid strip: a button filling the cell that shows the item's
// normal picture, and its pressed picture while a finger holds it down. A
// click tells the delegate.
//
// `imageNormal` and `imagePressed` are full paths (empty: no picture); each
// `refreshInfo` decodes both and scales them to the cell. A reused cell
// keeps the pressed path of the item it showed before until it is given a
// new one.
#include "platform/ui/GridView.h"

#include <memory>
#include <string>

class SlideCell;
namespace ui { class Button; }

class SlideCellDelegate {
public:
    virtual ~SlideCellDelegate() = default;
    // The second argument is always null.
    virtual void slideCellCellClicked(SlideCell* cell, base::Object* unused) = 0;
};

class SlideCell : public ui::GridViewCell {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit SlideCell(const gfx::Rect& frame);

public:
    ~SlideCell() override;
    static base::Strong<SlideCell> initWithFrame(const gfx::Rect& frame);

    void prepareForReuse() override;
    void refreshInfo();
    void BtnClicked(ui::Button& button);

    base::Strong<ui::Button> backBtn() const { return _backBtn.lock(); }
    bool isSelected = false;
    std::weak_ptr<SlideCellDelegate> delegate;
    float cellWidth = 0;
    float cellHeight = 0;
    int index = 0;
    std::string imageNormal;
    std::string imagePressed;

    void setIsSelected(bool value) { isSelected = value; }
    void setDelegate(const std::weak_ptr<SlideCellDelegate>& value) { delegate = value; }
    void setCellWidth(float value) { cellWidth = value; }
    void setCellHeight(float value) { cellHeight = value; }
    void setIndex(int value) { index = value; }
    void setImageNormal(const std::string& value) { imageNormal = value; }
    void setImagePressed(const std::string& value) { imagePressed = value; }

protected:
    void teardown() override;

private:
    base::Weak<ui::Button> _backBtn;
};
