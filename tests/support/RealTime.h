#pragma once
// For tests that wait on something outside the process (the browser):
// the main loop keeps its virtual clock while real time passes.
#include <chrono>
#include <functional>

namespace testsupport {

// Turns the main loop (its clock stays virtual) while the outside answers in
// real time; false when the condition is not met within the time.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30));

} // namespace testsupport
