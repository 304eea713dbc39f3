#pragma once
// The one entry of the framework for a host application. The host hands it
// a view controller of its own, a publication folder, a delegate and two
// flags; the facade has a KXBookController open the book, presents the book
// screen over the host's view controller, passes share requests and bookmark
// changes from inside the book to the delegate, and takes the book down
// again when the book controller closes it.
//
// A facade opened with success keeps itself alive until its book is closed
// (closeBook has run to the end); one whose open failed goes at once.
#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class KXBookController;

// The host's receiver of the facade's callbacks. Every callback is
// optional: the facade sends one only when it is set.
class bookLoomDelegate {
public:
    virtual ~bookLoomDelegate() = default;

    // The book is closing, before the book screen is dismissed.
    std::function<void()> onCloseingBook;
    // The book screen is dismissed and the book controller released.
    std::function<void()> onCloseBook;
    // A page, panel or gallery asked to share: the text, the path of an
    // image file and the share target code.
    std::function<void(const std::string& text, const std::string& imagePath, int type)> shareToWeibo;
    // The book's bookmark list changed; YES when it is not empty.
    std::function<void(bool collected)> bookPageIsCollected;

protected:
    bookLoomDelegate() = default;
    bookLoomDelegate(const bookLoomDelegate&) = default;
    bookLoomDelegate& operator=(const bookLoomDelegate&) = default;
};

class bookLoom : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    bookLoom() = default;

public:
    ~bookLoom() override;

    // Notifications the facade observes from any sender.
    static constexpr char kShareToWeibo[] = "ShareToWeibo";
    static constexpr char kPageIsCollected[] = "PageIsCollected";
    // The host's launch images.
    static constexpr char kLaunchPortrait[] = "Default-Portrait~ipad.png";
    static constexpr char kLaunchLandscape[] = "Default-Landscape~ipad.png";

    // ---- fields ----
    // The launch image laid over the host's view while the book opens.
    base::Strong<ui::ImageView> defaultImgView;
    // The status-bar orientation when the book began to load.
    int statusBarOrientation = 0;
    // The host's view controller, which presents the book screen (not owned).
    base::Weak<ui::ViewController> rootViewController;
    // The host's receiver of the callbacks (not owned).
    std::weak_ptr<bookLoomDelegate> delegate;
    // The open book.
    base::Strong<KXBookController> bookController;

    // ---- for the host ----
    // Opens the book of the folder with a new facade: YES when the book is
    // open and showing. NO for a missing or empty folder, a missing host
    // view controller, or a folder without a readable book description.
    static bool openBookWithRootViewController(const base::Strong<ui::ViewController>& root,
                                               const std::string& bookDirectoryPath,
                                               const std::weak_ptr<bookLoomDelegate>& theDelegate,
                                               bool hiddenBackIcon, bool hiddenShareIcon);
    // The facade of the book opened last that is still open; none when no
    // book is open.
    static base::Strong<bookLoom> openedBook();

    // Who is told, besides the reader, that a book that opened cannot be
    // shown: its page pack or its PDF cannot be read (the book screen shows
    // an alert whose OK closes the book, and the event log has a "book"
    // line). Gets the publication folder and why, one line ("book.dat
    // cannot be read: Permission denied"). The host says it on standard
    // error and ends with a failed status. Main thread; an empty function
    // removes it.
    using CannotShowHandler = std::function<void(const std::string& folder, const std::string& why)>;
    static void setCannotShowHandler(CannotShowHandler handler);
    // Tells the handler, when there is one (the book controller).
    static void bookCannotBeShown(const std::string& folder, const std::string& why);

    bool checkOrientation(int orientation) const;
    base::Strong<ui::View> getBookContentView() const;
    std::string getBookCurPageIndex() const;
    // 1 PDF, 0 EPUB, 2 interactive book (2 also without a book).
    int getBookType() const;
    void hideBackButton();
    void hideWeiboButton();

    // ---- inside the system ----
    // The instance form of the open, run by the class operation.
    bool openWithRootViewController(const base::Strong<ui::ViewController>& root,
                                    const std::string& bookDirectoryPath,
                                    const std::weak_ptr<bookLoomDelegate>& theDelegate, bool hiddenBackIcon,
                                    bool hiddenShareIcon);
    bool loadBookEntity(const std::string& folder);
    void showDefaultImgView();
    void setup();
    void openBook();
    void startView();
    // Called by the book controller's close as its last step: tells the
    // delegate, dismisses the book screen, releases the book controller,
    // tells the delegate again; then the facade goes.
    void closeBook();
    // The two notification handlers.
    void shareToWeibo(const base::Notification& notification);
    void pageIsCollected(const base::Notification& notification);

protected:
    // Stops observing both notifications.
    void teardown() override;

private:
    // Starts observing both notifications (right after make).
    void observe();
    base::ObserverToken shareObserver_;
    base::ObserverToken collectObserver_;
};
