/*
 * Formats trace messages independently of the locale and sends them to stderr, syslog and an
 * optional sink. traceMessage formats first, writes under one mutex, then calls a copy of the sink
 * after unlocking. An atomic flag mirrors whether a sink is set, so traceEnabled needs no lock.
 */
#include "platform/base/Trace.h"

#include "platform/base/TextReaders.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <syslog.h>
#include <vector>

namespace base {

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

std::mutex& traceMutex() {
    // Allocated once and never deleted, so tracing still works while other static objects are
    // being destroyed.
    static auto* m = new std::mutex;
    return *m;
}
TraceSink& sink() {
    static auto* s = new TraceSink;
    return *s;
}
std::atomic<bool> gHasSink{false};

const char* baseName(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string vformatC(const char* format, va_list args) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Switches the locale of the calling thread only; it must be restored before returning.
    locale_t previous = uselocale(cLocale);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and uses up its argument list, hence the copy; the second pass
    // writes.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    uselocale(previous);
    return out;
}

} // namespace

std::string formatC(const char* format, ...) {
    if (!format) return {};
    va_list args;
    va_start(args, format);
    std::string out = vformatC(format, args);
    va_end(args);
    return out;
}

void setTraceSink(TraceSink s) {
    std::lock_guard lock(traceMutex());
    // Set before the move, which leaves s in an unspecified state.
    gHasSink = static_cast<bool>(s);
    sink() = std::move(s);
}

bool traceEnabled() { return kDebugBuild || gHasSink.load(); }

void traceMessage(const char* file, int line, const char* function, const char* format, ...) {
    if (!traceEnabled()) return;
    std::string message;
    if (format) {
        va_list args;
        va_start(args, format);
        message = vformatC(format, args);
        va_end(args);
    }
    TraceRecord record{baseName(file), line, function ? function : "", message};
    TraceSink copy;
    {
        std::lock_guard lock(traceMutex());
        std::fprintf(stderr, "<%s : %d> %s\n", record.file.c_str(), record.line, record.function.c_str());
        static bool opened = false;
        if (!opened) {
            openlog("bookloom", LOG_PID, LOG_USER);
            opened = true;
        }
        // Passed as an argument, not as the format, so percent signs in the message are not
        // interpreted again.
        syslog(LOG_DEBUG, "%s", record.message.c_str());
        std::fputs("-------\n", stderr);
        std::fflush(stderr);
        copy = sink();
    }
    // The sink runs outside the lock so that it may trace or set a sink.
    if (copy) copy(record);
}

} // namespace base
