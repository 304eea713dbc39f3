#pragma once
// The bookmark list of a book and the popup that shows it.
//
// The bookmarks of a book are one list, newest first, kept in the user
// defaults under "IndesignCollectionArray" followed by the book's name. Each
// entry is a dictionary of texts: "title", "horId" and "verId" (the ids of the
// landscape and the portrait version of the page), "horPath" and "verPath"
// (full paths of their snapshots) and, when the panel gave one, "desc".
//
// The popup has a header strip with a toggle that bookmarks the page being
// read or removes its bookmark, and below it a table of the bookmarks
// (snapshot, title, description). The owning panel tells it which page is
// current, loads the stored list before each opening and keeps the toggle in
// step; the popup adds, removes, stores, posts "PageIsCollected" and tells
// its delegate. Choosing a row asks the delegate to go to that page.
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class UserDefaults;
}

// One bookmark.
struct KXCollectionRecord {
    std::string title;
    std::string horId;
    std::string verId;
    std::string horPath;
    std::string verPath;
    // Present only when the panel that added the bookmark gave a description.
    std::optional<std::string> desc;

    // The stored form: a dictionary with the keys in the order "title",
    // "horId", "verId", "horPath", "verPath", "desc".
    base::Value toValue() const;
    // Reads a stored entry. None when the entry is not a dictionary; a key
    // whose value is not a text reads as missing. Both are traced.
    static std::optional<KXCollectionRecord> fromValue(const base::Value& value);

    // The id a row shows and goes to, and its snapshot, for the orientation.
    const std::string& pageId(bool portrait) const { return portrait ? verId : horId; }
    const std::string& imagePath(bool portrait) const { return portrait ? verPath : horPath; }
    // Whether the bookmark belongs to the page with that id, in either
    // orientation.
    bool isPage(const std::string& pageId) const { return horId == pageId || verId == pageId; }

    friend bool operator==(const KXCollectionRecord&, const KXCollectionRecord&) = default;
};

using KXCollectionList = std::vector<KXCollectionRecord>;

// What the popup tells the panel that owns it. Both are optional; the
// default does nothing.
class CollectionDelegate {
public:
    virtual ~CollectionDelegate() = default;
    // The toggle has just added (YES) or removed (NO) a bookmark of the
    // current page.
    virtual void addCollection(bool collected) { (void)collected; }
    // The reader chose a bookmark: the page's portrait id while the device is
    // upright, its landscape id otherwise.
    virtual void collectionCellDidSelected(const std::string& pageId) { (void)pageId; }
};

class KXCollectionTableView : public ui::View,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit KXCollectionTableView(const gfx::Rect& frame);

public:
    ~KXCollectionTableView() override;
    // Builds the background, the table and the header with its toggle.
    static base::Strong<KXCollectionTableView> create(const gfx::Rect& frame = {});

    // ---- the stored list ----
    // The user-defaults key of a book's bookmark list.
    static std::string storageKey(const std::string& bookName);
    // The stored bookmark list of a book, newest first; empty when nothing
    // (or something that is not a bookmark list) is stored.
    static KXCollectionList storedList(const std::string& bookName);
    // Replaces the stored list of a book and writes the defaults file.
    static void storeList(const std::string& bookName, const KXCollectionList& list);
    // Puts a bookmark at the front of a book's stored list, or takes the
    // first bookmark equal to it out, and writes the defaults file. Only
    // this change is made, to the list as the file holds it when it is
    // written, so that bookmarks another host stored meanwhile stay. An
    // addition of a bookmark the list holds already adds nothing.
    static void storeAddition(const std::string& bookName, const KXCollectionRecord& record,
                              base::UserDefaults& defaults);
    static void storeRemoval(const std::string& bookName, const KXCollectionRecord& record,
                             base::UserDefaults& defaults);
    // Whether a stored bookmark of the book belongs to the page with that id
    // (in either orientation).
    static bool isPageCollected(const std::string& bookName, const std::string& pageId);

    // ---- operations ----
    // Keeps the name as `bookId` and loads that book's stored list into a new
    // `collectionArr`.
    void getLocationList(const std::string& bookName);
    // Takes the frame and lays out the header, the table and the background.
    void setFrame(const gfx::Rect& frame);
    void reloadData();
    // Builds the header strip (500 x 44) with its background and the toggle.
    base::Strong<ui::View> getTableViewHeaderView();
    // Selects the toggle (the current page is bookmarked) or not. Nothing is
    // stored or posted.
    void setCollectBtnState(bool collected);
    // Sets the toggle from the stored list: selected when a stored bookmark
    // of `bookId` belongs to the current page (`curHorPageId` or
    // `curVerPageId`, compared as removeCollection compares them), so that a
    // tap neither stores a second bookmark of the page nor removes nothing.
    // Call it after getLocationList and the current-page setters. Answers
    // the state set.
    bool refreshCollectBtnState();
    // The toggle's action: adds or removes the current page's bookmark,
    // tells the delegate, stores that change (storeAddition or storeRemoval)
    // and posts "PageIsCollected".
    void collectionBtnClicked();
    // Puts a bookmark of the current page at the front of the list.
    void addCollection();
    // Removes the first (newest) bookmark of the current page, if any.
    void removeCollection();

    // ---- the table ----
    base::Strong<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                          const ui::IndexPath& indexPath) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

    // ---- parts and state ----
    base::Strong<ui::View> headerView;
    base::Strong<ui::TableView> tableView;
    base::Strong<ui::Button> collectionBtn;
    base::Strong<ui::ImageView> bgImgView;
    base::Strong<ui::ImageView> headBgImgView;

    // YES while the reader holds the device upright: rows show and go to
    // the portrait version of a bookmark.
    bool isVerOritaiton = false;
    void setIsVerOritaiton(bool portrait) { isVerOritaiton = portrait; }

    // The loaded list; none until the first getLocationList, a new list
    // after each. The catalogue popup is handed it.
    std::shared_ptr<KXCollectionList> collectionArr;

    base::Weak<CollectionDelegate> collectionDelegate;
    void setCollectionDelegate(const base::Weak<CollectionDelegate>& delegate) { collectionDelegate = delegate; }

    // The book and the page being read; a bookmark the toggle adds is made
    // of them.
    std::string curHorImgPath;
    std::string bookId;
    std::string curVerImgPath;
    std::string curHorPageId;
    std::string curVerPageId;
    std::string curPageTitle;
    std::optional<std::string> curPageDesc;
    void setCurHorImgPath(const std::string& path) { curHorImgPath = path; }
    void setBookId(const std::string& name) { bookId = name; }
    void setCurVerImgPath(const std::string& path) { curVerImgPath = path; }
    void setCurHorPageId(const std::string& pageId) { curHorPageId = pageId; }
    void setCurVerPageId(const std::string& pageId) { curVerPageId = pageId; }
    void setCurPageTitle(const std::string& title) { curPageTitle = title; }
    void setCurPageDesc(std::optional<std::string> desc) { curPageDesc = std::move(desc); }

    // Layout numbers.
    static constexpr float kRowHeight = 95;
    static constexpr float kHeaderHeight = 33;
    static constexpr float kInset = 4;

    // A size change through the plain view lays out the parts as setFrame.
    void boundsSizeDidChange(gfx::Size oldSize) override;

protected:
    void teardown() override;

private:
    void build();
    void layout();
    void storeAndPost();
    // What the last addCollection or removeCollection did, for the store.
    struct Change {
        bool added = false;
        KXCollectionRecord record;
    };
    std::optional<Change> change_;
};
