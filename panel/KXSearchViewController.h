#pragma once
// The page search of the basic control panel: a white 500 x 500 view with a
// search bar at the top. Submitting a text lists, as a grid of snapshots,
// every page of the section whose description holds the text in any case;
// a tap on a result turns to that page and closes the search.
#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KXBookControllerLink;
class KXPageEntity;

class KXSearchViewController : public ui::ViewController, public ui::SearchBarDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSearchViewController() = default;

public:
    ~KXSearchViewController() override;
    static base::Strong<KXSearchViewController> create() { return base::make<KXSearchViewController>(); }

    // The pages found by the last search, in the order found.
    std::vector<std::shared_ptr<KXPageEntity>> showPageEntity;
    // The pages searched, and the book folder their snapshots lie in.
    std::vector<std::shared_ptr<KXPageEntity>> allPageEntityArr;
    std::string rootPath;
    void setAllPageEntityArr(std::vector<std::shared_ptr<KXPageEntity>> pages) { allPageEntityArr = std::move(pages); }
    void setRootPath(const std::string& path) { rootPath = path; }

    // Where a result turns the page and who closes the search (not owned).
    base::Weak<KXBookControllerLink> bookController;
    // Called after a result was chosen, to close the view.
    std::function<void()> onClose;

    void loadView() override;

    base::Strong<ui::SearchBar> searchBar() { view(); return searchBar_; }
    // The result buttons of the last search, in the order found.
    const std::vector<base::Strong<ui::Button>>& resultButtons() const { return results_; }

    void searchBarSearchButtonClicked(ui::SearchBar* searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar* searchBar) override;
    // A result button's action: to the page at its grid place.
    void btnClicked(std::size_t place);

private:
    base::Strong<ui::SearchBar> searchBar_;
    std::vector<base::Strong<ui::Button>> results_;
};
