// The watcher thread and the hang rule: the browser is ended when it dies,
// or leaves a command to itself unanswered for the hang time (doubled for
// each browser in a row, since a page last loaded, ended so); a command that
// only a page's document holds up has the browser itself asked instead.
#include "platform/web/Browser.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/web/BrowserImpl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace web {

namespace {

constexpr int kMostHangDoublings = 16;

// How soon the helpers a browser has lost are counted again while it has
// shown no page: at first soon, then half as often each time, down to once
// in a while (a browser that waits long for its first page, on the network,
// is not looked at all the time). How soon one that loses them is ended,
// never whether it is: a lost helper stays there until it is reaped.
constexpr std::int64_t kFirstHelperLookNanos = 250'000'000;
constexpr std::int64_t kLongestHelperLookNanos = 8'000'000'000;

std::atomic<double>& hangSetting() {
    static std::atomic<double> seconds{Browser::kHangSeconds};
    return seconds;
}

} // namespace

double Browser::Impl::hangLimit(int hangs) {
    return hangSetting().load() * static_cast<double>(1u << std::clamp(hangs, 0, kMostHangDoublings));
}

void Browser::setHangSeconds(double seconds) {
    base::onTestReset("web.Browser.hangSeconds", [] { hangSetting() = Browser::kHangSeconds; });
    hangSetting() = seconds > 0 ? seconds : Browser::kHangSeconds;
}

double Browser::hangSeconds() const { return Impl::hangLimit(impl_->hangsWithoutPage.load()); }

void Browser::Impl::watch(int readFd, int stopFd, pid_t child) {
    // The helpers this browser has lost, and when they are looked for next.
    std::set<pid_t> lost;
    std::int64_t nextLook = 0;
    std::int64_t lookEvery = kFirstHelperLookNanos;
    while (true) {
        const auto hangNanos = static_cast<std::int64_t>(hangLimit(hangsWithoutPage.load()) * 1e9);
        const short events = wantsRoom.load() ? POLLIN | POLLOUT : POLLIN;
        pollfd fds[2] = {{readFd, events, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, 200);
        // A browser that has shown no page and keeps losing its helpers as
        // it starts them (with too few descriptors, say) cannot show one,
        // however well it answers: it is ended, and counts as a start that
        // showed no page. Its children are looked at now and then, not at
        // every wake, and outside the lock the main loop takes.
        bool helpersLostNow = false;
        if (!loadedPage.load() && !helpersLost.load() && detail::steadyNanos() >= nextLook) {
            nextLook = detail::steadyNanos() + lookEvery;
            lookEvery = std::min(2 * lookEvery, kLongestHelperLookNanos);
            helpersLostNow = noteLostHelpers(child, lost) >= kHelpersLostWithoutPage;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping) return;
        // The other end wakes the poll when output starts to wait for room.
        if (ready > 0 && fds[1].revents != 0) {
            char bytes[64];
            while (::read(stopFd, bytes, sizeof bytes) > 0) {
            }
        }
        bool wake = ready > 0 && (fds[0].revents & ~POLLOUT) != 0;
        // A browser that has written is alive, even while the main loop is
        // too busy to read it.
        if (wake) lastProgress = detail::steadyNanos();
        // Room for the output: the main loop sends the rest. Room alone is no
        // sign of life (a browser that takes a byte now and then makes room
        // too): the main loop counts what it actually writes.
        if (ready > 0 && (fds[0].revents & POLLOUT) != 0 && wantsRoom.exchange(false)) wake = true;
        // A command of a page's session may wait for that page alone (its
        // document spins, or waits in a dialog), which says nothing of the
        // browser: the browser itself is then asked something it answers at
        // once, and only its not answering counts.
        // (A browser that stopped is ended by the main loop, which reaps its
        // helpers as it ends it.)
        const bool quiet = detail::steadyNanos() - lastProgress.load() > hangNanos;
        if (pending.load() > 0 && quiet && !hung.exchange(true)) {
            wake = true;
        } else if (pending.load() == 0 && sessionPending.load() > 0 && quiet && !probeWanted.exchange(true)) {
            wake = true;
        }
        if (helpersLostNow && !helpersLost.exchange(true)) wake = true;
        // The browser's helpers may keep the pipe open after it died: its
        // exit is looked at too (without reaping it).
        siginfo_t info{};
        if (!exited.load() && ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            exited = true;
            wake = true;
        }
        if (!wake) continue;
        if (!drainPosted) {
            drainPosted = true;
            base::RunLoop::main().postFromAnyThread([] { Browser::shared().drain(); });
        }
        // Wait for the main loop to read before polling again; a post lost
        // to a reset of the loop is made again after the wait.
        wakeup.wait_for(lock, std::chrono::milliseconds(200), [this] { return !drainPosted || stopping; });
        drainPosted = false;
    }
}

void Browser::Impl::probeIfWanted() {
    // The browser is asked for its version: it answers at once while it
    // runs, whatever its pages do.
    if (!probeWanted.load() || probing) return;
    probing = true;
    Browser::shared().send("Browser.getVersion", Json::object(), {}, [](const std::optional<Json>&, const std::string&) {
        Impl& again = *Browser::shared().impl_;
        again.probing = false;
        again.probeWanted = false;
    });
}

void Browser::Impl::ended() {
    const bool hungNow = hung.load();
    const bool helpersLostNow = helpersLost.load();
    // Slow is not broken: a browser that has shown no page and did not
    // answer in time does not count towards giving it up, and the next
    // one is given twice the time. One that may not open the files it
    // needs, or that loses its helpers, is broken, however long it is given.
    if (hungNow && !helpersLostNow && !loadedPage.load() && descriptorShortage().empty()) {
        if (startsWithoutPage > 0) --startsWithoutPage;
        if (hangsWithoutPage.load() < kMostHangDoublings) ++hangsWithoutPage;
    }
    lose(helpersLostNow ? "its helper processes kept ending as it started them, before it showed a page"
         : hungNow      ? "the browser stopped answering"
                        : "the browser has gone");
}

} // namespace web
