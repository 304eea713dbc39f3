/*
 * Opens a book over the host's view controller and takes it down again. The static open makes a
 * facade, starts its observers, then loads the book, shows the launch image, sets up and presents
 * the controller's screen, opens the book and starts its view, in that order. A facade joins the
 * process-wide list of open books only after success, and closeBook takes it off. In between, host
 * calls go down to the book controller, while two notifications come up to the delegate, which is
 * held weakly and locked for each delivery.
 */
#include "book/bookLoom.h"

#include "book/KXBookController.h"
#include "book/KXBookEntity.h"
#include "book/KXBookViewController.h"
#include "book/KXStartUp.h"

#include "platform/base/EventLog.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <numbers>
#include <vector>

namespace {

// The facades whose book is open: each keeps itself here from a successful
// open until its closeBook has run to the end. The list is never destroyed:
// a book still open when the process ends is not torn down after the
// notification centre and the run loop it would reach are gone.
std::vector<base::Strong<bookLoom>>& openFacades() {
    static auto* facades = new std::vector<base::Strong<bookLoom>>();
    // A static initialiser runs once, on the first call, so the reset hook is registered a single
    // time however often the list is asked for.
    static const bool registered = [] {
        base::onTestReset("bookLoom.openFacades", [] { openFacades().clear(); });
        return true;
    }();
    (void)registered;
    return *facades;
}

bookLoom::CannotShowHandler& cannotShowHandler() {
    static bookLoom::CannotShowHandler handler;
    static const bool registered = [] {
        base::onTestReset("bookLoom.cannotShowHandler", [] { cannotShowHandler() = {}; });
        return true;
    }();
    (void)registered;
    return handler;
}

} // namespace

bookLoom::~bookLoom() = default;

void bookLoom::setCannotShowHandler(CannotShowHandler handler) { cannotShowHandler() = std::move(handler); }

void bookLoom::bookCannotBeShown(const std::string& folder, const std::string& why) {
    // A copy: the handler may set another one while it runs.
    if (CannotShowHandler handler = cannotShowHandler()) handler(folder, why);
}

// ---- for the host ----

bool bookLoom::openBookWithRootViewController(const base::Strong<ui::ViewController>& root,
                                              const std::string& bookDirectoryPath,
                                              const std::weak_ptr<bookLoomDelegate>& theDelegate,
                                              bool hiddenBackIcon, bool hiddenShareIcon) {
    // The framework's start-up (page-body walk, component factories) comes
    // before the first book; calling it again changes nothing.
    KXStartUp::run();
    auto facade = base::make<bookLoom>();
    facade->observe();
    const bool opened =
        facade->openWithRootViewController(root, bookDirectoryPath, theDelegate, hiddenBackIcon, hiddenShareIcon);
    // Registration waits for success. Until then the local reference above holds the facade, so a
    // failed open leaves nothing behind in the list.
    if (opened) openFacades().push_back(facade);
    return opened;
}

base::Strong<bookLoom> bookLoom::openedBook() {
    auto& facades = openFacades();
    return facades.empty() ? nullptr : facades.back();
}

bool bookLoom::checkOrientation(int orientation) const {
    return bookController && bookController->checkOrientation(orientation);
}

base::Strong<ui::View> bookLoom::getBookContentView() const {
    if (!bookController || !bookController->bookviewcontroller) return nullptr;
    return bookController->bookviewcontroller->view();
}

std::string bookLoom::getBookCurPageIndex() const {
    return bookController ? bookController->getCurPageIndex() : std::string();
}

int bookLoom::getBookType() const { return bookController ? bookController->getBookType() : 2; }

void bookLoom::hideBackButton() {
    if (bookController) bookController->setIsHideBackBtn(true);
}

void bookLoom::hideWeiboButton() {
    if (bookController) bookController->setIsHideWeiboBtn(true);
}

// ---- opening ----

void bookLoom::observe() {
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    // The handlers capture a weak reference, so the closures given to the notification centre do
    // not keep the facade alive; lock gives nothing once it has gone.
    base::Weak<bookLoom> weak = weakSelf<bookLoom>();
    shareObserver_ = center.addObserver(weak, kShareToWeibo, base::Value(), [weak](const base::Notification& n) {
        if (auto self = weak.lock()) self->shareToWeibo(n);
    });
    collectObserver_ = center.addObserver(weak, kPageIsCollected, base::Value(), [weak](const base::Notification& n) {
        if (auto self = weak.lock()) self->pageIsCollected(n);
    });
}

bool bookLoom::openWithRootViewController(const base::Strong<ui::ViewController>& root,
                                          const std::string& bookDirectoryPath,
                                          const std::weak_ptr<bookLoomDelegate>& theDelegate, bool hiddenBackIcon,
                                          bool hiddenShareIcon) {
    if (bookDirectoryPath.empty()) return false;
    // A null `root` is accepted when one set earlier is still alive. The field is a weak
    // reference, so a host controller that has been released counts as none.
    if (!root && !rootViewController.lock()) return false;
    if (root) rootViewController = root;
    delegate = theDelegate;
    // Loading creates the book controller, so it must come before the two hide calls, which do
    // nothing without one. A folder that fails to load stops here, before the status bar is hidden
    // or the book screen is presented.
    if (!loadBookEntity(bookDirectoryPath)) return false;
    if (hiddenBackIcon) hideBackButton();
    if (hiddenShareIcon) hideWeiboButton();
    setup();
    openBook();
    startView();
    return true;
}

bool bookLoom::loadBookEntity(const std::string& folder) {
    // Taken before setup hides the status bar; showDefaultImgView reads this value to decide on
    // the half turn.
    statusBarOrientation = ui::Application::shared().statusBarOrientation();
    bookController = base::make<KXBookController>();
    bookController->setApBook(strongSelf<bookLoom>());
    const bool loaded = bookController->loadBookEntity(folder);
    if (loaded) showDefaultImgView();
    return loaded;
}

void bookLoom::showDefaultImgView() {
    base::Strong<ui::ViewController> root = rootViewController.lock();
    // The image view is created once and reused until startView removes it. With the host's
    // controller gone it is still created, but attached to nothing.
    if (!defaultImgView) {
        defaultImgView = ui::ImageView::create();
        if (root) root->view()->addSubview(defaultImgView);
    }
    ui::Device& device = ui::Device::current();
    device.beginGeneratingDeviceOrientationNotifications();
    const int o = device.orientation();
    const int s = statusBarOrientation;
    // Below system version 6.0 the device orientation `o` decides the half turn; from 6.0 on the
    // status-bar orientation `s` does. A book with only isVerticalMode set gets the portrait image
    // turned by pi on 5.1 when o is 4, and on 6.0 when s is 4.
    const bool before6 = ui::compareVersions(device.systemVersion(), "6.0") < 0;

    const KXBookEntity* book = bookController ? bookController->entity.get() : nullptr;
    const bool verHor = book && book->isVerHorMode;
    const bool vertical = book && book->isVerticalMode;
    std::string name;
    bool halfTurn = false;
    // isVerHorMode is tested first, so it wins when both flags are set; with neither flag, or
    // without a book, the landscape image is used. This is the one case where the version also
    // changes the image: on 6.0 with s = 2 it is the landscape one, turned.
    if (verHor) {
        name = before6 ? kLaunchPortrait : kLaunchLandscape;
        halfTurn = before6 ? (o == 2 || o == 4) : s == 2;
    } else if (vertical) {
        name = kLaunchPortrait;
        halfTurn = before6 ? o == 4 : s == 4;
    } else {
        name = kLaunchLandscape;
        halfTurn = before6 ? o == 1 : s == 1;
    }
    if (halfTurn) defaultImgView->setTransform(gfx::AffineTransform::rotation(std::numbers::pi));
    gfx::ImagePtr image = gfx::Image::named(name);
    defaultImgView->setImage(image);
    // An image that was not found counts as zero by zero, which leaves the view with an empty
    // frame instead of dereferencing null.
    const gfx::Size size = image ? image->size() : gfx::Size{};
    defaultImgView->setFrame({0, 0, size.width, size.height});
}

void bookLoom::setup() {
    ui::Application::shared().setStatusBarHidden(true, false);
    if (!bookController) return;
    const gfx::Size screen = ui::Screen::main().bounds().size;
    bookController->setup({0, 0, screen.width, screen.height});
    // Presented without animation, and only after the controller has been given its full-screen
    // frame. If the host's controller has gone in the meantime, nothing is presented.
    if (auto root = rootViewController.lock(); root && bookController->bookviewcontroller)
        root->present(bookController->bookviewcontroller, false);
}

void bookLoom::openBook() {
    if (bookController) bookController->openBook();
}

void bookLoom::startView() {
    // The launch image is taken away before the controller starts its view. Clearing the reference
    // too makes a later showDefaultImgView create and attach a new one.
    if (defaultImgView) {
        defaultImgView->removeFromSuperview();
        defaultImgView.reset();
    }
    if (bookController) bookController->strartView();
}

// ---- closing ----

void bookLoom::closeBook() {
    // The facade lives to the end of this call even when it leaves the
    // registry of open books.
    base::Strong<bookLoom> self = strongSelf<bookLoom>();
    std::shared_ptr<bookLoomDelegate> receiver = delegate.lock();
    if (receiver && receiver->onCloseingBook) {
        base::logEvent("delegate", "onCloseingBook");
        receiver->onCloseingBook();
    }
    if (bookController && bookController->bookviewcontroller) {
        // Dismissal goes through the host's controller while it is alive and presenting something;
        // otherwise the book screen is told to dismiss itself.
        if (auto root = rootViewController.lock(); root && root->presentedViewController())
            root->dismiss(false);
        else
            bookController->bookviewcontroller->dismiss(false);
    }
    // Its release puts the page decoder's scale factors back to 1.0. The
    // caller that asked to close may still hold the controller, so its
    // release steps are run here rather than left to its last owner.
    if (base::Strong<KXBookController> released = std::move(bookController)) released->releaseBook();
    // Locked afresh, because the first callback may have put another receiver in `delegate`. By
    // now the controller has run its release steps, so this callback comes after them.
    receiver = delegate.lock();
    if (receiver && receiver->onCloseBook) {
        base::logEvent("delegate", "onCloseBook");
        receiver->onCloseBook();
    }
    auto& facades = openFacades();
    // A facade that is not in the list is simply not found, and the list stays as it is.
    facades.erase(std::remove(facades.begin(), facades.end(), self), facades.end());
}

void bookLoom::shareToWeibo(const base::Notification& notification) {
    const base::Value& info = notification.object;
    // A value that yields no string becomes the empty text, so the delegate is still called when
    // the notification is incomplete.
    const std::string content = info.get("content").asString().value_or("");
    const std::string path = info.get("path").asString().value_or("");
    const int type = info.get("type").asInt();
    std::shared_ptr<bookLoomDelegate> receiver = delegate.lock();
    // Tested before logging, so the event log has a line only for shares handed to a receiver. The
    // locked pointer keeps that receiver alive until its callback returns.
    if (!receiver || !receiver->shareToWeibo) return;
    base::logEvent("delegate", "shareToWeibo type=" + std::to_string(type) + " path=" + base::logFileName(path) +
                                   " content=" + content);
    receiver->shareToWeibo(content, path, type);
}

void bookLoom::pageIsCollected(const base::Notification& notification) {
    const bool collected = notification.object.asBool();
    std::shared_ptr<bookLoomDelegate> receiver = delegate.lock();
    if (!receiver || !receiver->bookPageIsCollected) return;
    base::logEvent("delegate", std::string("bookPageIsCollected ") + (collected ? "1" : "0"));
    receiver->bookPageIsCollected(collected);
}

void bookLoom::teardown() {
    // Both observers are removed before the base class tears down, so the handlers are detached
    // first.
    shareObserver_.remove();
    collectObserver_.remove();
    base::Object::teardown();
}
