/*
 * Turns events into single text lines for one process-wide sink. logEvent returns before
 * formatting when no sink is set or the caller is off the main thread; otherwise it adds the run
 * loop's time and escapes line breaks.
 */
#include "platform/base/EventLog.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"

#include <cstdio>

namespace base {

namespace {
EventLogSink& sinkSlot() {
    static EventLogSink sink;
    return sink;
}
} // namespace

void setEventLogSink(EventLogSink sink) { sinkSlot() = std::move(sink); }

bool eventLogEnabled() { return static_cast<bool>(sinkSlot()); }

void logEvent(std::string_view kind, std::string_view text) {
    auto& sink = sinkSlot();
    if (!sink || !isMainThread()) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", RunLoop::main().now());
    std::string line = stamp;
    line.append(kind);
    line += ' ';
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    // A copy, so that a sink that removes itself while writing stays alive.
    auto keep = sink;
    keep(line);
}

std::string logFileName(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes are gone by now, so "a/b/" gives "b", and a path of slashes alone gives an
    // empty name.
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace base
