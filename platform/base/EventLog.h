#pragma once
// The event log: one line per observable event of an open book (a
// notification posted, a behaviour run, a turner request, a page change, a
// panel refresh, a user-defaults write, a sound started or stopped, a call to
// the host's delegate), for end-to-end tests and for people who ask why
// something happened.
//
// Nothing is written until a sink is set; logEvent then stamps the line with
// the main run loop's time (virtual in tests and scripted runs, so a scripted
// session logs the same lines every run) and hands the sink
//   "<seconds, 3 decimals> <kind> <text>"
// Kinds in use: notification, behavior, turner, page, panel, defaults, sound,
// delegate, host, book. Texts hold no absolute paths: a file is named by its
// last path component, so logs compare across machines.
#include <functional>
#include <string>
#include <string_view>

namespace base {

using EventLogSink = std::function<void(const std::string& line)>;

// Sets the sink (an empty function removes it). Main thread only.
void setEventLogSink(EventLogSink sink);
bool eventLogEnabled();

// Writes one line when a sink is set (events of other threads are not
// logged). Line breaks in the text are written as
// "\n" so that an event stays one line.
void logEvent(std::string_view kind, std::string_view text);

// The last path component of a path ("a/b/c.mp3" -> "c.mp3").
std::string logFileName(std::string_view path);

} // namespace base
