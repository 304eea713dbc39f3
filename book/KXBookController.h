#pragma once
// The open book. The facade makes one per open and drives it through its
// life: read the description (loadBookEntity), build the book screen for
// the device (setup), make and open the page turner (openBook), show the
// first page (strartView), follow rotations (checkOrientation,
// changeToOrientation) and close (close).
//
// It decides what depends on the device and the book type: the rectangle
// the book is laid out in (letterboxed on the tall phone screen for books
// made for the 320 x 480 one), the scale factors from book units to screen
// points, the control panel, the turning style, the reader screen of
// document books ("PDF", "EPUB") and the status-bar orientation.
//
// The panels, turners and readers reach it as a KXBookControllerLink.
#include "page/KXBookControllerLink.h"

#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

class KXBaseControlPanelViewController;
class KXBookEntity;
class KXBookViewController;
class KXFlipBaseController;
class KXFlipBaseViewController;
class bookLoom;
namespace ui {
class Alert;
class AlertDelegate;
class ViewController;
} // namespace ui

class KXBookController : public base::Object, public KXBookControllerLink {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXBookController() = default;

public:
    ~KXBookController() override;

    // Book types of document books, compared as exact text.
    static constexpr char kBookTypePDF[] = "PDF";
    static constexpr char kBookTypeEPUB[] = "EPUB";
    // The device type of books made for the tall phone screen.
    static constexpr char kDeviceTypeTallPhone[] = "iphone5_book";
    // The alert shown over a PDF book whose file cannot be opened (missing,
    // unreadable, not a PDF, locked by a password, no page that can be
    // shown), and over an interactive book whose page pack cannot be read
    // (missing, unreadable, cut short, a broken index); its one button
    // leaves the book.
    static constexpr char kOpenErrorTitle[] = "Error";
    static constexpr char kPdfOpenErrorMessage[] = "This document cannot be opened.";
    static constexpr char kBookOpenErrorMessage[] = "This book cannot be opened.";
    static constexpr char kOpenErrorButton[] = "OK";
    // Navigation types that choose the control panel.
    static constexpr char kNavTypeBasic[] = "threed_navigation_view";
    static constexpr char kNavTypeIndesign[] = "indesign_slider_view";

    // ---- fields ----
    // The area the book is laid out in, in the upright screen's coordinates.
    gfx::Rect frameRect;
    // The host asked to hide the exit button, the share button.
    bool isHideBackBtn = false;
    bool isHideWeiboBtn = false;
    // The book screen (owned).
    base::Strong<KXBookViewController> bookviewcontroller;
    // The publication folder.
    std::string rootPath;
    // The view controller whose view holds the pages; it owns the turner.
    base::Strong<KXFlipBaseViewController> flipBaseViewController;
    // The page turner (not owned); none for document books and when no
    // turning style matched.
    base::Weak<KXFlipBaseController> flipController;
    // The control panel (owned).
    base::Strong<KXBaseControlPanelViewController> controlPanelViewController;
    // The facade, told when the book closes (not owned).
    base::Weak<bookLoom> apBook;
    // The reader screens of EPUB and PDF books (owned). The PDF viewer is
    // made when "book.pdf" opens, the EPUB screen for every EPUB book. A
    // document book without its screen shows only its panel.
    base::Strong<ui::ViewController> ePubViewController;
    base::Strong<ui::ViewController> readerViewController;
    // The book record.
    std::shared_ptr<KXBookEntity> entity;

    // ---- accessors ----
    // The turner itself (none without one).
    base::Strong<KXFlipBaseController> turner() const { return flipController.lock(); }
    void setIsHideBackBtn(bool value) { isHideBackBtn = value; }
    void setIsHideWeiboBtn(bool value) { isHideWeiboBtn = value; }
    void setApBook(const base::Strong<bookLoom>& value) { apBook = value; }

    // ---- KXBookControllerLink ----
    base::Strong<KXBookEntity> getEntity() const override { return entity; }
    std::string getRootPath() const override { return rootPath; }
    base::Strong<KXPageTurner> getFlipController() const override;
    base::Strong<ui::ViewController> getFlipBaseViewController() const override;
    base::Strong<KXBaseControlPanelViewController> getControlPanelViewController() const override {
        return controlPanelViewController;
    }
    bool getIsHideBackBtn() const override { return isHideBackBtn; }
    bool getIsHideWeiboBtn() const override { return isHideWeiboBtn; }
    // An EPUB book whose archive cannot be opened (missing, unreadable, not
    // a zip archive, without a chapter to show): its screen has shown its
    // alert; the event log ("book cannot be shown: ...") and the facade's
    // handler of books that cannot be shown are told why, once.
    void documentCannotBeOpened() override;

    // ---- operations ----
    // Reads the book of the folder; NO when no record came back (rootPath
    // stays set, nothing else is made). An interactive book's page pack is
    // read here, its index built for the pages to come; a pack or a PDF
    // that cannot be read leaves the book open, to say so (strartView).
    bool loadBookEntity(const std::string& folder);
    // Sets the status-bar orientation the book opens in.
    void setupOrientation();
    // Makes (once) and lays out the book screen, the cover background, the
    // flip view controller and the panel; sets the scale factors.
    void setup(const gfx::Rect& rect);
    // Lays the views out, makes the turner for the book's turning style and
    // opens it.
    void openBook();
    // Shows the launch page, then the first page. A book whose PDF or page
    // pack cannot be read shows none: the alert that says so, whose answer
    // closes the book, and the same in the event log ("book cannot be
    // shown: ...") and to the facade's handler of books that cannot be
    // shown. (An EPUB book's archive is read later, by its screen:
    // documentCannotBeOpened.)
    void strartView();
    // Why the book cannot be shown ("book.dat is missing"), "" when it can.
    const std::string& cannotShowReason() const { return cannotShow_; }
    // YES when the book accepts the interface orientation.
    bool checkOrientation(int orientation);
    // Follows a rotation the book accepts.
    void changeToOrientation(int orientation);
    // 1 for "PDF", 0 for "EPUB", 2 for an interactive book.
    int getBookType() const;
    // "section.page" of an interactive book ("0.3"); the page number of a
    // document book.
    std::string getCurPageIndex() const;
    // Ends the book: clears the shared tilt delegate, forgets the text size
    // and the saved page offsets, drops the page pack, closes the turner and
    // tells the facade, which releases this controller.
    void close() override;

    // ---- the device and book tables ----
    // YES for "PDF" and "EPUB" books.
    bool isDocumentBook() const;
    // The main screen's current mode is 640 x 1136 pixels.
    static bool isTallScreen();
    // A phone whose main screen is the tall one.
    static bool isTallPhone();
    static bool isPhone();
    // The frame of a document book's reader screen and book screen.
    static gfx::Rect documentFrame();
    // The book's size in book units, with the default of its mode in place
    // of a size of 0 or less.
    float bookWidth() const;
    float bookHeight() const;

    // The release steps, in order: the reader screens, the page decoder's
    // factors back to 1.0, the book screen, the folder and record, the
    // panel, the flip view controller with the turner. The facade runs them
    // when it lets the controller go, so that they take effect at that
    // point even while the caller that asked to close (the panel's exit
    // button) still holds the controller. They run once; the controller's
    // own release runs them when they have not run yet.
    void releaseBook();

protected:
    void teardown() override;

private:
    // Makes the panel for the book's navigation type (interactive books).
    base::Strong<KXBaseControlPanelViewController> makePanel() const;
    // Sets the scale factors on the panel and the page decoder.
    void setFactors();
    // The book is an EPUB book (read by the EPUB screen).
    bool isEpubBook() const;
    // Tells the event log and the facade's handler why the book cannot be
    // shown (cannotShow_).
    void tellCannotBeShown();
    bool releasedBook_ = false;
    // Why the book cannot be shown: its PDF, its page pack or its EPUB
    // archive cannot be read.
    std::string cannotShow_;
    // The alert of a book that cannot be shown, while it may show, and its
    // answer (closes the book); the book's release takes it down.
    base::Strong<ui::Alert> openFailureAlert_;
    std::shared_ptr<ui::AlertDelegate> openFailureAnswer_;
};
