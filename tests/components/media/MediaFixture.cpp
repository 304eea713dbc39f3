/*
 * Builds page XML from small pieces and runs it as a shown page whose objects' start and end
 * reports land in a log. The object builders wrap a class name, data and flags into one Container
 * element, and MediaPage::load() hands the list to the page controller and begins the page. The
 * objects then report through go-to behaviours marked with kMark; the turner's callback, set in
 * the constructor, strips the mark and stores the rest with the time since the load.
 */
#include "tests/components/media/MediaFixture.h"

#include "components/media/GifComponent.h"
#include "components/media/KXAudioComponent.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXBehaviorController.h"

#include "platform/base/Files.h"
#include "platform/media/FakeAudio.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mediatest {

const char* const kPlayAtStart = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";

namespace {

// The report behaviours go to the turner as go-to requests of this prefix.
const std::string kMark = "report:";

std::string object(const std::string& className, const std::string& id, const std::string& data,
                   const std::string& container) {
    std::string rest = container;
    std::string behaviors;
    // Flags and behaviours arrive mixed in one string; the loop moves the behaviours out in their
    // order and leaves the flags in rest. Erasing shifts the text, so the next search starts from
    // the front. The elements must be whole, as the end is found by the closing tag.
    for (std::size_t at; (at = rest.find("<Behavior>")) != std::string::npos;) {
        const std::size_t end = rest.find("</Behavior>", at) + std::string("</Behavior>").size();
        behaviors += rest.substr(at, end - at);
        rest.erase(at, end - at);
    }
    if (!behaviors.empty()) rest += "<Behaviors>" + behaviors + "</Behaviors>";
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>10</X><Y>20</Y><Width>300</Width><Height>40</Height>"
      << "<Rotation>0</Rotation>" << rest << "<Component><ClassName>" << className
      << "</ClassName><Data>" << data << "</Data></Component></Container>";
    return s.str();
}

} // namespace

std::string behavior(const std::string& event, const std::string& function, const std::string& target,
                     const std::string& value) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID>" + target + "</FunctionObjectID><Value>" + value + "</Value></Behavior>";
}

std::string reports(const std::string& id) {
    return behavior("BEHAVIRO_ON_AUDIO_VIDEO_PLAY", "FUNCTION_GOTO_PAGE", "", kMark + id + " play") +
           behavior("BEHAVIOR_ON_AUDIO_VIDEO_END", "FUNCTION_GOTO_PAGE", "", kMark + id + " end");
}

std::string audioObject(const std::string& id, const std::string& data, const std::string& container) {
    return object("com.kx.flex.components.objects.kxAudio::KXMp3Component", id, data, container);
}

std::string gifObject(const std::string& id, const std::string& data, const std::string& container,
                      const std::string& className) {
    return object(className, id, data, container);
}

std::string caseObject(const std::string& id, const std::vector<std::string>& members) {
    std::string ids;
    for (const auto& m : members) ids += "<ID>" + m + "</ID>";
    return object("com.kx.flex.components.objects.caseComponent::PlayCaseComponent", id,
                  "<CaseContainers>" + ids + "</CaseContainers>", "");
}

std::string audioData(const std::string& file, const std::string& delay, bool loop, bool bar) {
    return "<LocalSourceID>" + file + "</LocalSourceID><Delay>" + delay + "</Delay><AutoLoop>" +
           (loop ? "true" : "false") + "</AutoLoop><VideoControlBarIsShow>" + (bar ? "true" : "false") +
           "</VideoControlBarIsShow><IsOnlineSource>false</IsOnlineSource>";
}

std::string gifData(const std::vector<std::string>& frames, const std::string& duration, const std::string& once) {
    std::string s;
    // An empty argument leaves its element out, which is not the same as an element with empty
    // text: without the once flag the sequence plays once, with an empty one it loops.
    if (!duration.empty()) s += "<GifDuration>" + duration + "</GifDuration>";
    if (!once.empty()) s += "<IsPlayOnetime>" + once + "</IsPlayOnetime>";
    s += "<GifFrames>";
    for (const auto& f : frames) s += "<GifFrame><LocalSourceID>" + f + "</LocalSourceID></GifFrame>";
    return s + "</GifFrames>";
}

MediaPage::MediaPage() {
    media::FakeAudio::install();
    // The callback reads the newest entry, so the turner must note a call before it runs onGoto. A
    // call "goto report:g play" is logged as "g play"; other targets, such as "goto clicked", do
    // not start with the prefix and are left out.
    turner->onGoto = [this] {
        const std::string& call = turner->calls.back();
        const std::string prefix = "goto " + kMark;
        if (call.rfind(prefix, 0) == 0) log.push_back({call.substr(prefix.size()), now()});
    };
    base::RunLoop::main().runUntilIdle();
}

MediaPage::~MediaPage() {
    // Cleaning comes first, while the sound backend is still installed, and the loop then runs
    // what the cleaning left queued.
    pc->clean();
    base::RunLoop::main().runUntilIdle();
    media::FakeAudio::uninstall();
}

void MediaPage::load(const std::vector<std::string>& objects, bool begin) {
    // The log is emptied after the cleaning, so nothing reported while the old page goes away
    // stays in it. start is taken before the page begins, so a report made within beginView() gets
    // the time 0.
    pc->clean();
    log.clear();
    start = base::RunLoop::main().now();
    pc->loadEntity(testsupport::pageOf(objects));
    if (begin) pc->beginView();
}

std::string MediaPage::file(const std::string& name) const { return base::Files::appendComponent(folder(), name); }

void MediaPage::sound(const std::string& name, double seconds) const {
    media::FakeAudio::setDuration(file(name), seconds);
}

KXAudioComponent& MediaPage::audio(const std::string& id) const {
    auto k = object(id);
    // A missing object and a component of another kind both end as null, and the exception then
    // fails the test with the id in its message.
    auto* c = k ? dynamic_cast<KXAudioComponent*>(k->component.get()) : nullptr;
    if (!c) throw std::runtime_error("no sound " + id);
    return *c;
}

GifComponent& MediaPage::gif(const std::string& id) const {
    auto k = object(id);
    auto* c = k ? dynamic_cast<GifComponent*>(k->component.get()) : nullptr;
    if (!c) throw std::runtime_error("no frame sequence " + id);
    return *c;
}

void MediaPage::runFunction(const std::string& caller, const std::string& function, const std::string& target) {
    KXBehaviorEntity b;
    b.eventName = "BEHAVIOR_ON_CLICK";
    b.functionName = function;
    b.functionObjectID = target;
    // The behaviour runs straight through the controller, with no tap and no entry in the page
    // XML. Here behavior is the inherited member, which hides the free function of that name.
    behavior->runBehavior(caller, b);
}

std::vector<std::string> MediaPage::said() const {
    std::vector<std::string> out;
    for (const auto& r : log) out.push_back(r.what);
    return out;
}

} // namespace mediatest
