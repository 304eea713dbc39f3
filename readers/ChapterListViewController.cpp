/*
 * Fills the table from the book the EPUB screen has loaded at the moment of asking and keeps no
 * copy of the chapters. The screen is held weakly and locked anew for every use, so once it is
 * gone the list counts zero rows and a tap only deselects. A row number is the chapter's index in
 * the spine array, for the count, the titles and the jump alike.
 */
#include "readers/ChapterListViewController.h"

#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"

bool ChapterListViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::OrientationPortrait;
}

int ChapterListViewController::numberOfRowsInSection(ui::TableView*, int) {
    auto screen = epubViewController.lock();
    auto book = screen ? screen->getLoadedEpub() : nullptr;
    return book ? static_cast<int>(book->spineArray().size()) : 0;
}

base::Strong<ui::TableViewCell> ChapterListViewController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                 const ui::IndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "Cell");
    auto screen = epubViewController.lock();
    auto book = screen ? screen->getLoadedEpub() : nullptr;
    // Stays empty when the book is gone, the row is past the spine's end or the chapter has no
    // title.
    std::string chapterTitle;
    if (book && indexPath.row >= 0 && indexPath.row < static_cast<int>(book->spineArray().size())) {
        const auto& chapter = book->spineArray()[static_cast<std::size_t>(indexPath.row)];
        chapterTitle = chapter->title().value_or("");
    }
    ui::Label* label = cell->textLabel();
    label->setNumberOfLines(2);
    label->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    label->setAdjustsFontSizeToFitWidth(true);
    // Set even when empty: a reused cell may still carry another row's title.
    label->setText(chapterTitle);
    return cell;
}

void ChapterListViewController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (auto screen = epubViewController.lock()) screen->loadSpine(indexPath.row, 0, nullptr);
}
