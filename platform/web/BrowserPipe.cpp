// The pipe the browser is driven over: commands out (in order, as the pipe
// takes them), answers and events in, and the sessions of its pages that
// they belong to.
#include "platform/web/Browser.h"

#include "platform/base/RunLoop.h"
#include "platform/web/BrowserImpl.h"
#include "platform/web/PipeOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace web {

void Browser::Impl::flush() {
    if (fd < 0 || output.empty()) return;
    const int to = fd;
    PipeOutput::Result result = output.write(
        [to](const char* data, std::size_t size) { return ::send(to, data, size, MSG_NOSIGNAL); }, kWriteBudget);
    // A browser that takes what is written is alive: every kProgressBytes
    // written, and every time the output is written out, count as progress,
    // while a browser that takes a few bytes now and then does not stay
    // alive by that alone.
    writtenSinceProgress += result.written;
    if (writtenSinceProgress >= kProgressBytes || (result.written > 0 && result.stop == PipeOutput::Stop::Empty)) {
        writtenSinceProgress = 0;
        lastProgress = detail::steadyNanos();
    }
    switch (result.stop) {
    case PipeOutput::Stop::Empty:
        return;
    case PipeOutput::Stop::Budget:
        // The rest goes on a later turn, so that one turn stays short.
        base::RunLoop::main().post([] { Browser::shared().drain(); });
        return;
    case PipeOutput::Stop::Full:
        // The rest goes as soon as the pipe has room, whether or not the
        // browser writes meanwhile: the watcher waits for room and wakes
        // the main loop, whose drain sends on.
        if (!wantsRoom.exchange(true) && stopPipe[1] >= 0) {
            char byte = 0;
            [[maybe_unused]] auto written = ::write(stopPipe[1], &byte, 1);
        }
        return;
    case PipeOutput::Stop::Failed:
        broken = true;
        base::RunLoop::main().post([] { Browser::shared().drain(); });
        return;
    }
}

void Browser::send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
    // A session belongs to the browser that made it: with that browser gone,
    // its command goes nowhere (and starts no new browser).
    if (!sessionId.empty() ? !isRunning() : !ensureRunning()) {
        base::RunLoop::main().post([reply = std::move(reply)] {
            if (reply) reply(std::nullopt, "the browser is not running");
        });
        return;
    }
    Impl& d = *impl_;
    int id = d.nextId++;
    Json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // A navigation waits for its server, which may be slow: it does not count
    // towards a hang. Everything else the browser answers at once, but for
    // what a page's document may hold up (see watch).
    bool counted = method != "Page.navigate";
    d.replies[id] = Impl::Waiting{std::move(reply), counted, sessionId, {}};
    if (method == "Target.attachToTarget" && params.is_object())
        d.replies[id].target = params.value("targetId", std::string());
    // The wait for an answer starts with the first command sent to a quiet
    // browser, and anew with each command to the browser itself after none.
    if (counted) {
        const bool quiet = d.pending.load() == 0 && d.sessionPending.load() == 0;
        const int before = (sessionId.empty() ? d.pending : d.sessionPending).fetch_add(1);
        if (quiet || (sessionId.empty() && before == 0)) d.lastProgress = detail::steadyNanos();
    }
    // Text from publications need not be valid UTF-8: bad bytes are replaced.
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, ">> %.300s\n", text.c_str());
    text.push_back('\0');
    d.output.append(std::move(text));
    d.flush();
}

void Browser::listen(const std::string& sessionId, const std::weak_ptr<BrowserSessionListener>& listener) {
    impl_->listeners[sessionId] = listener;
}

void Browser::forget(const std::string& sessionId) {
    Impl& d = *impl_;
    d.listeners.erase(sessionId);
}

void Browser::drain() {
    Impl& d = *impl_;
    if (d.fd < 0) return;
    bool ended = d.broken || d.hung.load() || d.exited.load() || d.helpersLost.load();
    char buffer[65536];
    std::size_t budget = 32u * 1024u * 1024u;   // per turn, so that one turn stays short
    while (!ended && budget > 0) {
        ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n > 0) {
            d.input.append(buffer, static_cast<std::size_t>(n));
            budget -= std::min(budget, static_cast<std::size_t>(n));
            d.lastProgress = detail::steadyNanos();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;   // end of file or a read error: the browser has gone
    }
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.drainPosted = false;
    }
    d.wakeup.notify_all();

    // Only what came since the last look is searched for message ends: a
    // large message read over many turns is looked at once.
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = d.input.find('\0', std::max(start, d.inputScanned))) != std::string::npos;
         start = end + 1) {
        messages.push_back(d.input.substr(start, end - start));
        d.inputScanned = 0;
    }
    d.input.erase(0, start);
    d.inputScanned = d.input.size();
    if (d.input.size() > kMaxMessageBytes) ended = true;
    if (budget == 0 && !ended) base::RunLoop::main().post([] { Browser::shared().drain(); });

    unsigned epoch = d.epoch;
    for (const std::string& text : messages) {
        if (d.epoch != epoch) return;   // lost and perhaps started again while dispatching
        d.dispatch(text, epoch);
    }
    if (d.epoch != epoch) return;
    if (!ended) d.probeIfWanted();
    d.flush();
    if (ended) d.ended();
}

void Browser::Impl::dispatch(const std::string& text, unsigned atEpoch) {
    if (std::getenv("BOOKLOOM_WEB_DEBUG")) std::fprintf(stderr, "<< %.300s\n", text.c_str());
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        auto it = replies.find(id->get<int>());
        if (it == replies.end()) return;
        Reply reply = std::move(it->second.reply);
        if (it->second.counted) (it->second.session.empty() ? pending : sessionPending).fetch_sub(1);
        if (!it->second.target.empty() && message.contains("result") && message["result"].is_object())
            if (std::string joined = message["result"].value("sessionId", std::string()); !joined.empty())
                sessionTargets[joined] = it->second.target;
        replies.erase(it);
        if (!reply) return;
        if (auto error = message.find("error"); error != message.end()) {
            std::string why = error->is_object() ? error->value("message", std::string("error")) : "error";
            reply(std::nullopt, why);
        } else {
            reply(message.value("result", Json::object()), {});
        }
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    Json params = message.value("params", Json::object());
    std::string session = message.value("sessionId", std::string());
    if (*method == "Target.attachedToTarget" && params.is_object() && params["targetInfo"].is_object()) {
        std::string joined = params.value("sessionId", std::string());
        if (!joined.empty()) sessionTargets[joined] = params["targetInfo"].value("targetId", std::string());
    }
    // A page closed or crashed: its sessions have gone with it.
    if ((*method == "Target.targetDestroyed" || *method == "Target.targetCrashed") && params.is_object()) {
        const std::string target = params.value("targetId", std::string());
        std::vector<std::string> gone;
        for (const auto& [joined, page] : sessionTargets)
            if (page == target && !target.empty()) gone.push_back(joined);
        for (const std::string& joined : gone) {
            if (epoch != atEpoch) return;
            // Its owner hears first (see lose).
            if (auto it = listeners.find(joined); it != listeners.end()) {
                auto listener = it->second.lock();
                listeners.erase(it);
                if (listener) listener->pageLost();
                if (epoch != atEpoch) return;
            }
            endSession(joined, "the page has gone");
        }
        return;
    }
    if (*method == "Target.detachedFromTarget" && params.is_object()) {
        std::string gone = params.value("sessionId", std::string());
        if (gone.empty()) return;
        // Its owner hears first (see lose).
        if (auto it = listeners.find(gone); it != listeners.end()) {
            auto listener = it->second.lock();
            listeners.erase(it);
            if (listener) listener->pageLost();
        }
        if (epoch == atEpoch) endSession(gone, "the page's session has gone");
        return;
    }
    auto it = listeners.find(session);
    if (it == listeners.end()) return;
    if (auto listener = it->second.lock()) {
        if (epoch == atEpoch) listener->browserEvent(*method, params);
    } else {
        listeners.erase(it);
    }
}

void Browser::Impl::endSession(const std::string& session, const std::string& reason) {
    sessionTargets.erase(session);
    std::vector<Reply> ended;
    for (auto it = replies.begin(); it != replies.end();) {
        if (it->second.session != session) {
            ++it;
            continue;
        }
        if (it->second.counted) sessionPending.fetch_sub(1);
        ended.push_back(std::move(it->second.reply));
        it = replies.erase(it);
    }
    // (An answer may lose the browser, or send on: the replies were taken
    // out first, and each is answered once.)
    for (Reply& reply : ended)
        if (reply) reply(std::nullopt, reason);
}

} // namespace web
