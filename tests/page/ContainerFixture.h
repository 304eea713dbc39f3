#pragma once
// Helpers of the container and behaviour tests: a turner that records the
// functions behaviours ask of it (and can turn the page for real, cleaning
// the page the behaviour runs on), a component that logs what its
// container asks of it, and a short way to write behaviours.
#include "PageControllerFixture.h"

#include "book/KXBehaviorEntity.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace containertest {

// Logs every call with the loop time; answers page requests with `answer`.
// With `turnPages`, a go-to cleans the page controller and loads a new
// empty page into it, as a turner that reuses its page slot does.
class ProbeTurner : public pagetest::RecordingTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ProbeTurner() = default;

public:
    std::vector<std::string> calls;
    bool answer = true;
    bool turnPages = false;
    base::Weak<KXPageController> page;

    bool gotoPageWithPageID(const std::string& pageId, bool animate) override;
    bool returnToLastPage(bool animate) override;
    void setAutoPlay(bool value) override { calls.push_back(value ? "autoPlay YES" : "autoPlay NO"); }
    void print(const base::Strong<KXContainer>& container) override;
    void showShareView(const std::string& text, int type) override;
    void popWebview(const std::string& text) override { calls.push_back("web " + text); }
    void playBackgroundMusic() override { calls.push_back("music play"); }
    void pauseBackgroundMusic() override { calls.push_back("music pause"); }
    void stopBackgroundMusic() override { calls.push_back("music stop"); }
    // The calls that start with `prefix`.
    int count(const std::string& prefix) const;

private:
    bool turn(const std::string& call);
};

// Logs the operations its container calls.
class LogComponent : public pagetest::ViewComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LogComponent() = default;

public:
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    void show() override { log->push_back("show"); }
    void hide() override { log->push_back("hide"); }
    void play() override { log->push_back("play"); }
    void stop() override { log->push_back("stop"); }
    void pause() override { log->push_back("pause"); }
    void change(int index) override { log->push_back("change " + std::to_string(index)); }
    void unloadView() override { log->push_back("unloadView"); }
};

std::shared_ptr<KXBehaviorEntity> makeBehavior(const std::string& event, const std::string& function,
                                           const std::string& target = "", const std::string& value = "",
                                           const std::string& eventValue = "");

// A page harness whose behaviour controller talks to a ProbeTurner.
struct Harness : pagetest::PageHarness {
    base::Strong<ProbeTurner> probe = base::make<ProbeTurner>();
    Harness();
    // An object with a logging component, on the shown page.
    base::Strong<KXContainer> object(const std::string& id, float x = 0, float y = 0, float w = 100,
                                     float h = 100);
    static LogComponent& log(const base::Strong<KXContainer>& k) { return static_cast<LogComponent&>(*k->component); }
};

} // namespace containertest
