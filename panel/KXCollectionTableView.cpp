/*
 * Keeps a book's bookmarks in the user defaults and shows them in a popup with a table and a
 * toggle button. getLocationList() loads the stored list into collectionArr, which feeds the
 * table. A tap on the toggle changes collectionArr and the rows, notes the single change in
 * change_, tells the delegate, and then storeAndPost() applies that change to the stored list. The
 * list in memory and the stored one are thus separate copies, and the stored one may hold changes
 * made elsewhere. The book and the current page's fields must be set before the toggle is used.
 */
#include "panel/KXCollectionTableView.h"

#include "panel/KXCollectionTableViewCell.h"
#include "platform/base/EventLog.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The book name is appended, so a book called "Atlas" is stored under
// "IndesignCollectionArrayAtlas". Changing the prefix would leave the bookmarks already stored
// unread.
constexpr const char* kStorageKeyPrefix = "IndesignCollectionArray";
// The value posted with it tells whether the list holds a bookmark at all, not whether the current
// page has one.
constexpr const char* kPageIsCollected = "PageIsCollected";

// Starting size only; layout() sets the header's frame from the popup's bounds.
constexpr gfx::Rect kHeaderFrame{0, 0, 500, 44};
constexpr gfx::Rect kToggleFrame{3, 4.5f, 30, 25};

// A picture view showing the named picture at its own size (nothing when the
// picture is missing).
base::Strong<ui::ImageView> pictureView(const char* name) {
    auto image = gfx::Image::named(name);
    auto view = ui::ImageView::create(image ? gfx::Rect{0, 0, image->size().width, image->size().height} : gfx::Rect{});
    view->setImage(image);
    return view;
}

} // namespace

// ---- KXCollectionRecord ----

base::Value KXCollectionRecord::toValue() const {
    base::Value::Dict dict{{"title", title}, {"horId", horId}, {"verId", verId}, {"horPath", horPath},
                           {"verPath", verPath}};
    // The key is left out when there is no description, so fromValue() can tell a missing
    // description from an empty one.
    if (desc) dict.emplace_back("desc", *desc);
    return base::Value(std::move(dict));
}

// Only a value that is not a dictionary is refused as a whole. A bad field costs just that field:
// {"title": "Map", "horId": 7} gives a record titled "Map" with an empty horId and no description.
std::optional<KXCollectionRecord> KXCollectionRecord::fromValue(const base::Value& value) {
    if (value.kind() != base::Value::Kind::Dict) {
        TRACE("a stored bookmark is not a dictionary (%s); left out", value.debugString().c_str());
        return std::nullopt;
    }
    // A value that is not a text reads as a missing key.
    auto text = [&value](const char* key) -> std::optional<std::string> {
        const base::Value& v = value.get(key);
        if (v.isNull()) return std::nullopt;
        if (v.kind() != base::Value::Kind::String) {
            TRACE("bookmark key \"%s\" holds no text (%s); read as missing", key, v.debugString().c_str());
            return std::nullopt;
        }
        return v.asString();
    };
    KXCollectionRecord record;
    record.title = text("title").value_or(std::string());
    record.horId = text("horId").value_or(std::string());
    record.verId = text("verId").value_or(std::string());
    record.horPath = text("horPath").value_or(std::string());
    record.verPath = text("verPath").value_or(std::string());
    record.desc = text("desc");
    return record;
}

// ---- the stored list ----

std::string KXCollectionTableView::storageKey(const std::string& bookName) { return kStorageKeyPrefix + bookName; }

namespace {

// A stored bookmark list read as records; entries that are not bookmarks
// are left out, and a stored value that is no list reads as none (traced).
KXCollectionList bookmarksOfValue(const std::string& bookName, const base::Value& stored) {
    KXCollectionList list;
    // Nothing stored is the normal state of a book without bookmarks, so it is not traced.
    if (stored.isNull()) return list;
    if (stored.kind() != base::Value::Kind::Array) {
        TRACE("the bookmarks of \"%s\" are not a list (%s); read as none", bookName.c_str(),
              stored.debugString().c_str());
        return list;
    }
    for (const base::Value& entry : stored.arrayItems()) {
        if (auto record = KXCollectionRecord::fromValue(entry)) list.push_back(std::move(*record));
    }
    return list;
}

base::Value valueOfBookmarks(const KXCollectionList& list) {
    base::Value::Array array;
    array.reserve(list.size());
    for (const KXCollectionRecord& record : list) array.push_back(record.toValue());
    return base::Value(std::move(array));
}

// The stored list with one change made: `record` put at the front (unless an
// equal bookmark is there already) or its first equal entry taken out. The
// list is written back clean, as storeList writes it.
base::Value changedBookmarkList(const std::string& bookName, const base::Value& stored,
                                const KXCollectionRecord& record, bool adding) {
    // From a stored [A, B], adding C gives [C, A, B], adding B again leaves [A, B], and removing A
    // gives [B]. Removing a record that is not there changes nothing, so a bookmark already taken
    // out elsewhere does no harm.
    KXCollectionList list = bookmarksOfValue(bookName, stored);
    auto found = std::find(list.begin(), list.end(), record);
    if (adding && found == list.end()) list.insert(list.begin(), record);
    if (!adding && found != list.end()) list.erase(found);
    return valueOfBookmarks(list);
}

} // namespace

KXCollectionList KXCollectionTableView::storedList(const std::string& bookName) {
    return bookmarksOfValue(bookName, base::UserDefaults::standard().get(storageKey(bookName)));
}

// Replaces the whole stored list. A caller holding an older copy would wipe out bookmarks stored
// since, which is why the toggle goes through storeAddition() and storeRemoval() instead.
void KXCollectionTableView::storeList(const std::string& bookName, const KXCollectionList& list) {
    auto& defaults = base::UserDefaults::standard();
    defaults.set(storageKey(bookName), valueOfBookmarks(list));
    defaults.synchronize();
}

void KXCollectionTableView::storeAddition(const std::string& bookName, const KXCollectionRecord& record,
                                          base::UserDefaults& defaults) {
    // The new list is worked out from the value that update() hands over, not from a list read
    // earlier. The lambda owns copies of the name and the record, so it does not depend on the
    // caller's references.
    defaults.update(storageKey(bookName),
                    [bookName, record](const base::Value& stored) {
                        return changedBookmarkList(bookName, stored, record, true);
                    });
    defaults.synchronize();
}

void KXCollectionTableView::storeRemoval(const std::string& bookName, const KXCollectionRecord& record,
                                         base::UserDefaults& defaults) {
    defaults.update(storageKey(bookName),
                    [bookName, record](const base::Value& stored) {
                        return changedBookmarkList(bookName, stored, record, false);
                    });
    defaults.synchronize();
}

// Reads and decodes the stored list on each call, so it also sees bookmarks that a popup's
// collectionArr has not loaded.
bool KXCollectionTableView::isPageCollected(const std::string& bookName, const std::string& pageId) {
    for (const KXCollectionRecord& record : storedList(bookName)) {
        if (record.isPage(pageId)) return true;
    }
    return false;
}

// ---- the popup ----

KXCollectionTableView::KXCollectionTableView(const gfx::Rect& frame) : ui::View(frame) {}

KXCollectionTableView::~KXCollectionTableView() = default;

base::Strong<KXCollectionTableView> KXCollectionTableView::create(const gfx::Rect& frame) {
    auto view = base::make<KXCollectionTableView>(frame);
    // Kept out of the constructor because build() hands out weak references to the finished
    // object.
    view->build();
    return view;
}

void KXCollectionTableView::build() {
    const gfx::Rect rect = frame();
    // The order of adding is the stacking order: background, then table, then header on top.
    bgImgView = pictureView("Indesign_Colle_BgImg.png");
    addSubview(bgImgView);

    tableView = KXCollectionTableViewCell::createListTable(rect);
    auto self = weakSelf<KXCollectionTableView>();
    tableView->setDataSource(self);
    tableView->setTableDelegate(self);
    addSubview(tableView);

    headerView = getTableViewHeaderView();
    addSubview(headerView);
    reloadData();
}

base::Strong<ui::View> KXCollectionTableView::getTableViewHeaderView() {
    auto header = ui::View::create(kHeaderFrame);
    headBgImgView = pictureView("Indesign_Colle_HeadBgImg.png");
    header->addSubview(headBgImgView);

    collectionBtn = ui::Button::create(ui::ButtonType::Custom);
    collectionBtn->setFrame(kToggleFrame);
    collectionBtn->setImage(gfx::Image::named("Indesign_CollectionBtnUp.png"), ui::ControlStateNormal);
    collectionBtn->setImage(gfx::Image::named("Indesign_CollectionBtnDown.png"), ui::ControlStateSelected);
    collectionBtn->addTarget(weakSelf<base::Object>(), [this] { collectionBtnClicked(); },
                             ui::ControlEventTouchUpInside);
    header->addSubview(collectionBtn);
    return header;
}

void KXCollectionTableView::setFrame(const gfx::Rect& rect) {
    ui::View::setFrame(rect);
    // The frames come from the bounds alone, so it does no harm when layout() also runs from
    // boundsSizeDidChange().
    layout();
}

void KXCollectionTableView::boundsSizeDidChange(gfx::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    layout();
}

void KXCollectionTableView::layout() {
    if (!tableView) return;   // still being built
    const gfx::Size size = bounds().size;
    const float w = size.width;
    const float h = size.height;
    // Header and table both start at kInset and reach the right edge, which leaves a strip of the
    // background showing on the left.
    headerView->setFrame({kInset, 0, w - kInset, kHeaderHeight});
    // This frame is in the header's own coordinates, so it starts at 0 and not at kInset.
    headBgImgView->setFrame({0, 0, w - kInset, kHeaderHeight});
    tableView->setFrame({kInset, kHeaderHeight, w - kInset, h - kHeaderHeight});
    bgImgView->setFrame({0, 0, w, h});
}

void KXCollectionTableView::reloadData() {
    if (tableView) tableView->reloadData();
}

// Loads the book's bookmarks and makes it the book that later changes are stored under. The table
// is not reloaded here, so the new rows show only after reloadData().
void KXCollectionTableView::getLocationList(const std::string& bookName) {
    bookId = bookName;
    collectionArr = std::make_shared<KXCollectionList>(storedList(bookName));
}

void KXCollectionTableView::setCollectBtnState(bool collected) { collectionBtn->setSelected(collected); }

// Looks in the stored list of bookId, not in collectionArr. A match on either orientation's id is
// enough, so the button stays selected when the reader turns the device.
bool KXCollectionTableView::refreshCollectBtnState() {
    bool collected = false;
    for (const KXCollectionRecord& record : storedList(bookId)) {
        if (record.horId == curHorPageId || record.verId == curVerPageId) {
            collected = true;
            break;
        }
    }
    setCollectBtnState(collected);
    return collected;
}

void KXCollectionTableView::collectionBtnClicked() {
    // The button flips first and its new state picks the action: unselected becomes selected and
    // adds, selected becomes unselected and removes.
    collectionBtn->setSelected(!collectionBtn->isSelected());
    const std::string& pageId = isVerOritaiton ? curVerPageId : curHorPageId;
    const bool adding = collectionBtn->isSelected();
    if (adding) addCollection();
    else removeCollection();
    base::logEvent("panel", std::string("bookmark ") + (adding ? "add " : "remove ") + pageId);
    // The delegate is called before storeAndPost(), so at this point the stored list does not yet
    // hold the change.
    if (auto delegate = collectionDelegate.lock()) delegate->addCollection(adding);
    storeAndPost();
}

void KXCollectionTableView::storeAndPost() {
    if (!collectionArr) collectionArr = std::make_shared<KXCollectionList>();
    // Only this change is stored: another host on the same book may have
    // stored bookmarks since this list was loaded.
    if (change_) {
        // change_ is empty when removeCollection() found no match; then nothing is written and
        // only the notification goes out.
        auto& defaults = base::UserDefaults::standard();
        if (change_->added) storeAddition(bookId, change_->record, defaults);
        else storeRemoval(bookId, change_->record, defaults);
        // Cleared so that a later call cannot store the same change again.
        change_.reset();
    }
    const bool any = !collectionArr->empty();
    base::NotificationCenter::defaultCenter().post(kPageIsCollected, base::Value(any));
    if (!any) reloadData();
}

void KXCollectionTableView::addCollection() {
    if (!collectionArr) collectionArr = std::make_shared<KXCollectionList>();
    KXCollectionRecord record;
    record.title = curPageTitle;
    // Both orientations' ids and pictures are kept, so the bookmark can be found and drawn
    // whichever way the device is held.
    record.horId = curHorPageId;
    record.verId = curVerPageId;
    record.horPath = curHorImgPath;
    record.verPath = curVerImgPath;
    record.desc = curPageDesc;
    // The copy for storing must be taken before the record is moved into the list on the next
    // line.
    change_ = Change{true, record};
    collectionArr->insert(collectionArr->begin(), std::move(record));
    // An empty list already shows one blank row. The first bookmark takes the count from 1 to 1,
    // which an inserted row would contradict, so the table is reloaded. From the second on, the
    // count really grows by one and the row can fade in.
    if (collectionArr->size() < 2) reloadData();
    else tableView->insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Fade);
}

void KXCollectionTableView::removeCollection() {
    if (!collectionArr) return;
    for (std::size_t i = 0; i < collectionArr->size(); ++i) {
        const KXCollectionRecord& record = (*collectionArr)[i];
        // Either id is enough to match, as in refreshCollectBtnState(). Only the first match is
        // removed.
        if (record.horId != curHorPageId && record.verId != curVerPageId) continue;
        // Copied before the erase, which would leave the reference dangling. It is the list's own
        // entry, not one rebuilt from the current page, so a title or picture path that has
        // changed since does not stop it from equalling the stored record.
        change_ = Change{false, record};
        collectionArr->erase(collectionArr->begin() + static_cast<std::ptrdiff_t>(i));
        // Removing the last bookmark brings the blank row back, so the count stays at 1 and a row
        // deletion would not fit.
        if (collectionArr->empty()) reloadData();
        else tableView->deleteRowsAtIndexPaths({{0, static_cast<int>(i)}}, ui::TableViewRowAnimation::Fade);
        return;
    }
}

// ---- the table ----

int KXCollectionTableView::numberOfRowsInSection(ui::TableView* /*table*/, int /*section*/) {
    // An empty list shows one empty row.
    if (!collectionArr || collectionArr->empty()) return 1;
    return static_cast<int>(collectionArr->size());
}

std::optional<float> KXCollectionTableView::heightForRowAtIndexPath(ui::TableView* /*table*/,
                                                                    const ui::IndexPath& /*indexPath*/) {
    return kRowHeight;
}

base::Strong<ui::TableViewCell> KXCollectionTableView::cellForRowAtIndexPath(ui::TableView* table,
                                                                             const ui::IndexPath& indexPath) {
    base::Strong<KXCollectionTableViewCell> cell = KXCollectionTableViewCell::dequeueOrCreate(table);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (!collectionArr || indexPath.row < 0 || row >= collectionArr->size()) {
        // A reused cell may still show another bookmark, so the blank row is cleared explicitly.
        cell->setCellContent({}, {}, {});
        return cell;
    }
    const KXCollectionRecord& record = (*collectionArr)[row];
    // The picture follows the current orientation, and a missing description shows as empty text.
    cell->setCellContent(record.imagePath(isVerOritaiton), record.title, record.desc.value_or(std::string()));
    return cell;
}

void KXCollectionTableView::didSelectRowAtIndexPath(ui::TableView* /*table*/, const ui::IndexPath& indexPath) {
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (!collectionArr || indexPath.row < 0 || row >= collectionArr->size()) return;   // the empty row
    // Held in a local string, so the id stays valid even if the delegate loads another list while
    // handling the call.
    const std::string pageId = (*collectionArr)[row].pageId(isVerOritaiton);
    if (auto delegate = collectionDelegate.lock()) delegate->collectionCellDidSelected(pageId);
}

void KXCollectionTableView::teardown() {
    // With the list gone, the table methods above fall back to one blank row and ignore
    // selections, so a late call from the table finds nothing to index.
    collectionArr.reset();
    ui::View::teardown();
}
