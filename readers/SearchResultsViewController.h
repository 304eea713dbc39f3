#pragma once
// The EPUB search and its results list. A search looks in each chapter's
// plain text first and lays out, off screen, only the chapters that contain
// the query, one after another, with the window and text size of their last
// pagination; the marked hits' positions give their pages. A chapter's
// scripts go out together, and one answer brings all its hits. Results of
// earlier chapters show while later ones are searched. A row picked jumps
// to the hit's page with the query marked. A chapter the engine has not laid
// out and marked within the chapters' time limit is passed over, so that a
// document the engine never reports loaded does not hold the search.
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class EPubViewController;
class SearchResult;

class SearchResultsViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public web::WebViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SearchResultsViewController() = default;

public:
    void setEpubViewController(const base::Weak<EPubViewController>& screen) { epubViewController = screen; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    void searchString(const std::string& query);
    void searchString(const std::string& query, int chapterIndex);

    const std::vector<std::shared_ptr<SearchResult>>& getResults() const { return results; }
    base::Strong<ui::TableView> getResultsTableView() { view(); return resultsTableView; }
    const std::string& getCurrentQuery() const { return currentQuery; }

    // One hit of the marked chapter: its top, its position along the pages
    // (across them, or down them for a document written vertically) and the
    // text around it, as the document writes it.
    struct HitRecord {
        int top = 0;
        int left = 0;
        std::string text;
    };
    // The hits the search script answers, in the order of the text: a JSON
    // list of [top, position, text]. An answer that is no such list gives
    // none; an entry of another form is left out.
    static std::vector<HitRecord> parseHits(const std::string& answer);
    // The hits with their pages within the chapter (position over the page
    // extent, truncated; all on the first page for an extent of 0), listed
    // page by page and, within a page, in the order of the text.
    static std::vector<std::pair<int, HitRecord>> hitsByPage(std::vector<HitRecord> hits, float pageExtent);
    // "Chapter %d - page %d" for a result.
    static std::string detailText(const SearchResult& result);

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

    void webViewDidStartLoad(web::WebView& view) override;
    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override;
    // The off-screen view the chapter being searched is loaded in (none
    // while no search runs).
    base::Strong<web::WebView> getSearchWebView() const { return searchWebView; }

    void loadView() override;

protected:
    void teardown() override;

private:
    void takeHits(const std::optional<std::string>& answer, unsigned generation);
    void chapterDone(unsigned generation);
    // The chapter being searched is loading: while its scripts run, it is
    // given kLoadTimeLimit before it is searched again with them off.
    void awaitChapter();
    void chapterTimedOut(unsigned generation);
    void endSearch();
    void dropWebView();

    std::vector<std::shared_ptr<SearchResult>> results;
    base::Weak<EPubViewController> epubViewController;
    base::Strong<ui::TableView> resultsTableView;
    int currentChapterIndex = 0;
    std::string currentQuery;
    base::Strong<web::WebView> searchWebView;
    // The chapter being searched has loaded (its marking has been asked).
    bool searchLoaded_ = false;
    // The chapter being searched did not load in time with its scripts on
    // and is searched again with them off (its scripts may hold its page).
    bool searchScriptsOff_ = false;
    unsigned generation_ = 0;
    // The layout script's answer for the chapter being searched: it is
    // written vertically, paged top to bottom, or it is one fixed page.
    bool vertical_ = false;
    bool fixedPage_ = false;
};
