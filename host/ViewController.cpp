#include "host/ViewController.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/ui/View.h"

base::Strong<ViewController> ViewController::create(std::string bookFolder, bool reopen, std::function<void()> quit) {
    auto screen = base::make<ViewController>();
    screen->bookFolder_ = bookFolder.empty() ? base::Files::appendComponent(base::Files::resources(), demoBookDirName)
                                             : std::move(bookFolder);
    screen->reopen_ = reopen;
    screen->quit_ = std::move(quit);
    base::Weak<ViewController> weak = screen;
    screen->onCloseBook = [weak] {
        base::logEvent("host", "close");
        auto self = weak.lock();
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
    opened_ = true;
    base::logEvent("host", "open " + base::logFileName(bookFolder_));
    auto self = strongSelf<ViewController>();
    if (bookLoom::openBookWithRootViewController(self, bookFolder_, std::weak_ptr<bookLoomDelegate>(self), false,
                                                 true))
        ++opens_;
}
