#pragma once
// Helpers of the media object tests: a page shown in a window over a fresh
// publication folder with the stand-in sound backend installed, page XML
// for sound, frame-sequence and media-group objects, and a log of the start
// and end reports the objects give their containers, with the loop's time.
#include "tests/support/PageObjectFixture.h"

#include "platform/base/RunLoop.h"

#include <string>
#include <vector>

class GifComponent;
class KXAudioComponent;

namespace mediatest {

// A behaviour element.
std::string behavior(const std::string& event, const std::string& function, const std::string& target = "",
                     const std::string& value = "");
// Behaviours that note the object's start and end reports in the page's
// log as "<id> play" and "<id> end".
std::string reports(const std::string& id);

// Objects as "Container" elements: `data` goes inside the "Data" element,
// `container` inside the element itself (flags, behaviours).
std::string audioObject(const std::string& id, const std::string& data, const std::string& container = "");
std::string gifObject(const std::string& id, const std::string& data, const std::string& container = "",
                      const std::string& className = "com.kx.flex.components.objects.kxImage::KXGIFComponent");
std::string caseObject(const std::string& id, const std::vector<std::string>& members);

// The "Data" children of a sound: its file, delay and flags.
std::string audioData(const std::string& file, const std::string& delay, bool loop, bool bar = false);
// The "Data" children of a frame sequence of these frame files.
std::string gifData(const std::vector<std::string>& frames, const std::string& duration, const std::string& once);

// The start flag of an object that plays as its page begins.
extern const char* const kPlayAtStart;

struct Report {
    std::string what;   // "<id> play" or "<id> end"
    double time = 0;    // seconds since the page was loaded
    bool operator==(const Report&) const = default;
};

// A 768 × 1024 page in a window; FakeAudio is installed while it lives.
struct MediaPage : testsupport::ShownPage {
    MediaPage();
    ~MediaPage();

    // Loads a page of these objects (cleaning the page shown before);
    // `begin` also starts it. The report log and the time start again.
    void load(const std::vector<std::string>& objects, bool begin = true);
    // The full path of a file of the publication folder.
    std::string file(const std::string& name) const;
    // Gives a stand-in sound of the folder this many seconds.
    void sound(const std::string& name, double seconds) const;
    KXAudioComponent& audio(const std::string& id) const;
    GifComponent& gif(const std::string& id) const;
    // Runs a behaviour of object `caller` on the object `target`.
    void runFunction(const std::string& caller, const std::string& function, const std::string& target);
    // The reports so far, and just their texts.
    std::vector<Report> log;
    std::vector<std::string> said() const;
    double now() const { return base::RunLoop::main().now() - start; }

    double start = 0;
};

} // namespace mediatest
