#pragma once
// For tests that wait on something outside the process (the browser):
// the main loop keeps its virtual clock while real time passes.
#include <chrono>
#include <functional>

namespace testsupport {

// How long a test waits for what is bound to come (a page laid out, an
// answer of the browser) before it takes it for lost: the wait ends as soon
// as it comes, and on two busy cores under the sanitizers one page can take
// minutes, so only a test that fails waits this out.
inline constexpr std::chrono::seconds kPatience{300};

// Turns the main loop (its clock stays virtual) while the outside answers in
// real time; false when the condition is not met within the time.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = kPatience);

} // namespace testsupport
