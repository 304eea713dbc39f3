// The shared browser: its starts and the bound on starts that show no page,
// and what its loss tells the sessions, the commands and those awaiting it.
#include "platform/web/Browser.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/web/BrowserImpl.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace web {

Browser& Browser::shared() {
    static Browser browser;
    // Each test starts with a browser that may run.
    static const bool reset = (base::onTestReset("web.Browser.givenUp",
                                                 [] {
                                                     Impl& d = *browser.impl_;
                                                     d.startsWithoutPage = 0;
                                                     d.hangsWithoutPage = 0;
                                                     d.givenUp.clear();
                                                     d.lastLoss.clear();
                                                 }),
                               true);
    (void)reset;
    return browser;
}

// The run loop is made first, so that it outlives the watcher thread at exit.
Browser::Browser() : impl_(std::make_unique<Impl>()) { base::RunLoop::main(); }

Browser::~Browser() { impl_->stop(); }

bool Browser::isRunning() const { return impl_->pid > 0; }
pid_t Browser::processId() const { return impl_->pid; }

bool Browser::ensureRunning() {
    Impl& d = *impl_;
    if (d.pid > 0) return true;
    if (!d.givenUp.empty()) return false;
    // A browser that cannot show a page with the descriptors this process
    // may have is never started: it would lose its helpers as it starts
    // them, again and again, and say nothing. (This process never raises
    // its hard limit: the browser is given up for good.)
    if (descriptorsTooFewToStart()) {
        d.givenUp = descriptorShortage();
        TRACE("web engine given up before it started: %s", d.givenUp.c_str());
        return false;
    }
    if (d.startsWithoutPage >= kStartsWithoutPage) {
        // What a person can mend comes first: a browser with too few
        // descriptors dies in ways that name no cause.
        d.givenUp = descriptorShortage();
        if (d.givenUp.empty())
            d.givenUp = std::to_string(d.startsWithoutPage) + " starts in a row showed no page (last: " +
                        (d.lastLoss.empty() ? std::string("it could not be started") : d.lastLoss) + ")";
        TRACE("web engine given up: %s", d.givenUp.c_str());
        return false;
    }
    ++d.startsWithoutPage;
    if (d.start()) {
        ++d.instance;
        d.loadedPage = false;
        return true;
    }
    d.lastLoss = std::string("it could not be started: ") + std::strerror(errno);
    return false;
}

void Browser::pageLoaded() {
    impl_->startsWithoutPage = 0;
    impl_->hangsWithoutPage = 0;
    impl_->loadedPage = true;
}

bool Browser::hasLoadedPage() const { return impl_->loadedPage.load(); }

const std::string& Browser::givenUp() const { return impl_->givenUp; }

unsigned Browser::instance() const { return impl_->instance; }

void Browser::awaitLoss(std::function<void()> then) {
    if (impl_->pid > 0) impl_->lossAwaited.push_back(std::move(then));
    else base::RunLoop::main().post(std::move(then));
}

void Browser::shutdown() {
    if (impl_->pid > 0) impl_->lose("the browser was shut down");
}


void Browser::Impl::lose(const std::string& reason) {
    TRACE("web engine: %s; it starts again on the next use", reason.c_str());
    lastLoss = reason;
    ++epoch;
    stop();
    auto lostReplies = std::move(replies);
    auto lostListeners = std::move(listeners);
    auto awaited = std::move(lossAwaited);
    replies.clear();
    listeners.clear();
    lossAwaited.clear();
    sessionTargets.clear();
    pending = 0;
    sessionPending = 0;
    probeWanted = false;
    probing = false;
    // The owners of the sessions hear first that their pages have gone, so
    // that the errors answering their commands then are known as the loss's.
    for (auto& [session, weak] : lostListeners)
        if (auto listener = weak.lock()) listener->browserLost();
    for (auto& then : awaited)
        if (then) then();
    for (auto& [id, waiting] : lostReplies)
        if (waiting.reply) waiting.reply(std::nullopt, reason);
}

} // namespace web
