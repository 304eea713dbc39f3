#pragma once
// The quiz's results panel: a list of the questions' topics in a
// three-column table (columns "问题", "结果" and "分数", 167, 50 and 50
// points wide, under a numbered row header column "编号"), hanging 320
// points wide from the middle of a button and opening downwards in 0.2 s.
// Picking a row closes the panel and reports the row to its delegate.
#include "platform/ui/MultiColumnTable.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui { class Button; }

class PakoDropDown;

class PakoDropDownDelegate {
public:
    virtual ~PakoDropDownDelegate() = default;
    virtual void pakoDropDownDelegateMethod(PakoDropDown& sender) = 0;
};

class PakoDropDown : public ui::View, public ui::MultiColumnTableViewDataSource {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PakoDropDown();

public:
    ~PakoDropDown() override;

    static constexpr float kWidth = 320;
    static constexpr float kRowHeight = 40;
    static constexpr double kDuration = 0.2;

    // A new panel under `button` (in the button's superview), one row per
    // text of `list`, growing to `height` in an animation.
    static base::Strong<PakoDropDown> showDropDown(const base::Strong<ui::Button>& button, float height,
                                                   const std::vector<std::string>& list);
    // Shrinks the panel back to height 0 under the button in an animation;
    // it stays in the view tree.
    void hideDropDown(ui::Button& button);
    // Reports the pick to the delegate.
    void myDelegate();

    base::Strong<ui::MultiColumnTableView> table;
    base::Weak<ui::Button> btnSender;
    std::vector<std::string> list;
    int currentSelectIndex = 0;
    std::weak_ptr<PakoDropDownDelegate> delegate;

    // The panel's frame under a button, at a height.
    static gfx::Rect frameUnder(const ui::Button& button, float height);

    // ---- the table's data source ----
    int numberOfSections(ui::MultiColumnTableView& table) override;
    int numberOfRowsInSection(ui::MultiColumnTableView& table, int section) override;
    int numberOfColumns(ui::MultiColumnTableView& table) override;
    float widthOfColumn(ui::MultiColumnTableView& table, int column) override;
    float heightOfRow(ui::MultiColumnTableView& table, const ui::IndexPath& row) override;
    base::Strong<ui::View> cellForRow(ui::MultiColumnTableView& table, const ui::IndexPath& row, int column) override;
    void setContentForCell(ui::MultiColumnTableView& table, ui::View& cell, const ui::IndexPath& row,
                           int column) override;
    base::Strong<ui::View> headerCellForColumn(ui::MultiColumnTableView& table, int column) override;
    float heightOfColumnHeaders(ui::MultiColumnTableView& table) override;
    base::Strong<ui::View> topLeftHeaderCell(ui::MultiColumnTableView& table) override;
    float widthOfRowHeaderColumn(ui::MultiColumnTableView& table) override;
    base::Strong<ui::View> rowHeaderCell(ui::MultiColumnTableView& table, const ui::IndexPath& row) override;
    void setContentForRowHeaderCell(ui::MultiColumnTableView& table, ui::View& cell,
                                    const ui::IndexPath& row) override;
    float heightOfRowHeaderCell(ui::MultiColumnTableView& table, const ui::IndexPath& row) override;
    base::Strong<ui::View> sectionHeaderCell(ui::MultiColumnTableView& table, int section) override;
    void setContentForSectionHeaderCell(ui::MultiColumnTableView& table, ui::View& cell, int section) override;
    bool swapColumns(ui::MultiColumnTableView& table, int column, int otherColumn) override;
    void didDoubleTapRow(ui::MultiColumnTableView& table, const ui::IndexPath& row, int column) override;
    void didSelectRow(ui::MultiColumnTableView& table, const ui::IndexPath& row) override;

protected:
    void teardown() override;
};
