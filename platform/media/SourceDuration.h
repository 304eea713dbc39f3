#pragma once
// The length of a sound source for a screen that must know it before it
// plays: a file of the publication or an http/https address. The container
// or the packets give it without decoding; an online source that has not
// answered within `timeoutSeconds` gives none, as does a source that cannot
// be read. While the FakeAudio backend is installed the answer is the
// stand-in sound's duration (its table or sidecar file), recorded as an
// open. Blocks the caller for at most about the timeout; main thread.
#include <optional>
#include <string>

namespace media {

std::optional<double> sourceDuration(const std::string& url, double timeoutSeconds = 10.0);

} // namespace media
