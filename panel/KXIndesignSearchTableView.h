#pragma once
// The page search popup of the slider panel: a search bar in a header strip
// and a table of the pages whose title or description holds the typed text
// exactly (case included). Only pages made for the orientation the reader
// holds the device in are searched. Result rows are bookmark rows with the
// term coloured; choosing one gives the page id to the delegate. The popup
// searches the page headers the panel hands it and stores nothing.
#include "platform/gfx/AttributedString.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KXPageEntity;

// What the search popup tells the panel that owns it. Optional; the
// default does nothing.
class SearchDelegate {
public:
    virtual ~SearchDelegate() = default;
    // The reader chose the result page with that id.
    virtual void searchCellDidSelected(const std::string& pageId) { (void)pageId; }
};

class KXIndesignSearchTableView : public ui::View,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::SearchBarDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit KXIndesignSearchTableView(const gfx::Rect& frame);

public:
    ~KXIndesignSearchTableView() override;
    // Builds the background, the table and the header with its search bar.
    static base::Strong<KXIndesignSearchTableView> create(const gfx::Rect& frame = {});

    // The title of the row shown when nothing was found.
    static constexpr const char* kNoResultTitle = "   暂无搜寻结果";

    // Takes the frame and lays out the header, its background, the table,
    // the background and the search bar.
    void setFrame(const gfx::Rect& frame);
    // Empties the results and reloads the table (the no-results row).
    void reloadData();
    // Builds the header strip (500 x 44) with its background and search bar.
    base::Strong<ui::View> getTableViewHeaderView();
    // The search key: lists the pages of the held orientation whose title or
    // description holds the bar's text.
    void searchBarSearchButtonClicked(ui::SearchBar* searchBar) override;

    // ---- the table ----
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

    // A size change through the plain view lays out the parts as setFrame.
    void boundsSizeDidChange(gfx::Size oldSize) override;
    // The panel adds the popup to its view only while it is open (it fades
    // out before it goes), so in a view it is an open popup: its search bar
    // then has the keys.
    bool isOpenPopup() const override { return superview() != nullptr; }

    // ---- parts and state ----
    base::Strong<ui::View> headerView;
    base::Strong<ui::TableView> tableView;
    base::Strong<ui::ImageView> bgImgView;
    base::Strong<ui::ImageView> headBgImgView;
    base::Strong<ui::SearchBar> curSearchBar;

    // The results of the last search, in search order.
    std::vector<std::shared_ptr<KXPageEntity>> showPageEntity;

    // Kept with their accessors; the rows colour their own texts.
    std::optional<gfx::AttributedString> attributedStr;
    std::optional<gfx::AttributedString> titleAttributeString;
    std::optional<gfx::AttributedString> desAttributeString;
    void setTitleAttributeString(std::optional<gfx::AttributedString> text) { titleAttributeString = std::move(text); }
    void setDesAttributeString(std::optional<gfx::AttributedString> text) { desAttributeString = std::move(text); }

    // YES while the reader holds the device upright: only portrait pages
    // are searched; landscape pages otherwise.
    bool isVerOritaiton = false;
    void setIsVerOritaiton(bool portrait) { isVerOritaiton = portrait; }

    // The page headers searched.
    std::vector<std::shared_ptr<KXPageEntity>> allPageEntityArr;
    void setAllPageEntityArr(std::vector<std::shared_ptr<KXPageEntity>> pages) {
        allPageEntityArr = std::move(pages);
    }

    // The term of the last search that reached a page of the held
    // orientation; none before.
    std::optional<std::string> searchBarText;
    void setSearchBarText(std::optional<std::string> text) { searchBarText = std::move(text); }

    base::Weak<SearchDelegate> searchDelegate;
    void setSearchDelegate(const base::Weak<SearchDelegate>& delegate) { searchDelegate = delegate; }

    // The book folder the pages' snapshots lie in.
    std::string rootPath;
    void setRootPath(const std::string& path) { rootPath = path; }

    static constexpr float kRowHeight = 95;

protected:
    void teardown() override;

private:
    void build();
    void layout();
};
