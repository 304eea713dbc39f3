#pragma once
// Debug trace. TRACE(fmt, ...) formats printf-style (C locale) and, under one
// mutex, writes "<file : line> function\n" to stderr, the message to the
// system log, and "-------\n" to stderr. It is on in debug builds and
// whenever a test sink is set; off in release builds otherwise.
#include <functional>
#include <string>

namespace base {

struct TraceRecord {
    std::string file;       // base name of the source file
    int line = 0;
    std::string function;
    std::string message;
};

using TraceSink = std::function<void(const TraceRecord&)>;

// Captures every trace (an empty function removes the sink). Thread-safe.
void setTraceSink(TraceSink sink);
bool traceEnabled();

void traceMessage(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace base

#define TRACE(...)                                                              \
    do {                                                                        \
        if (::base::traceEnabled())                                             \
            ::base::traceMessage(__FILE__, __LINE__, __func__, __VA_ARGS__);   \
    } while (0)
