/*
 * Hosts one book: the screen is configured once by create, and the book is opened each time the
 * platform reports that the view has appeared, unless one opening is all that was asked for.
 * Closing comes back through a callback set in create, which either ends the host or leaves the
 * next appearance to open the book again.
 */
#include "host/ViewController.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/ui/View.h"

#include <cstdio>

base::Strong<ViewController> ViewController::create(std::string bookFolder, bool reopen, std::function<void()> quit,
                                                   bool share) {
    auto screen = base::make<ViewController>();
    screen->bookFolder_ = bookFolder.empty() ? base::Files::appendComponent(base::Files::resources(), demoBookDirName)
                                             : std::move(bookFolder);
    screen->reopen_ = reopen;
    screen->quit_ = std::move(quit);
    screen->share_ = share;
    if (share) {
        screen->shareToWeibo = [](const std::string& text, const std::string& imagePath, int type) {
            std::printf("share request: type %d, picture %s, text \"%s\"\n", type, imagePath.c_str(), text.c_str());
            std::fflush(stdout);
        };
    }
    // The callback is stored in the screen itself, so a strong capture would form a cycle that
    // keeps the screen alive for good.
    base::Weak<ViewController> weak = screen;
    screen->onCloseBook = [weak] {
        base::logEvent("host", "close");
        auto self = weak.lock();
        // An empty std::function throws when called, so quit_ is tested first; with reopen_ set,
        // closing only logs.
        if (self && !self->reopen_ && self->quit_) self->quit_();
    };
    return screen;
}

void ViewController::loadView() {
    ui::ViewController::loadView();
    if (isViewLoaded()) view()->setBackgroundColor(gfx::Color::white());
}

void ViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (opened_ && !reopen_) return;
    // Set before the attempt, so with reopen_ off a failed opening is not tried again; opens_
    // counts successes only.
    opened_ = true;
    base::logEvent("host", "open " + base::logFileName(bookFolder_));
    auto self = strongSelf<ViewController>();
    if (bookLoom::openBookWithRootViewController(self, bookFolder_, std::weak_ptr<bookLoomDelegate>(self), false,
                                                 !share_))
        ++opens_;
}
