#pragma once
// Helpers of the page-controller tests: a turner that records what the page
// asks of it, components that play like the real ones report (media that
// counts in and out on the virtual clock, a plain view for animations), and
// a harness that links a page controller to a behaviour controller and the
// turner the way a page turner does.
#include "tests/support/TempDir.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "page/Component.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Animation;
namespace ui { class ImageView; class Window; class ViewController; }

namespace pagetest {

// Records the page steps with the loop time they came at.
class RecordingTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RecordingTurner() = default;

public:
    gfx::Rect pageRect{0, 0, 1024, 768};
    // The book's shared cover background view, and whether the turner's
    // pages share one (NO stands for the slider turner).
    base::Strong<ui::ImageView> coverView;
    bool sharesCover = true;
    base::Strong<ui::ImageView> publicCoverBackgroundView() override { return coverView; }
    bool keepsPublicCoverBackground() const override { return sharesCover; }
    std::vector<double> nextPageTimes;
    std::vector<double> prePageTimes;
    void nextPage() override { nextPageTimes.push_back(base::RunLoop::main().now()); }
    void prePage() override { prePageTimes.push_back(base::RunLoop::main().now()); }
    // What a go-to does (none: the page id is not found, answer NO).
    std::function<bool(const std::string& pageId)> onGoto;
    bool gotoPageWithPageID(const std::string& pageId, bool /*animate*/) override {
        return onGoto ? onGoto(pageId) : false;
    }
    gfx::Rect getPageRect() override { return pageRect; }
};

// A component with a plain view, so that the object's animations run on
// the compositor.
class ViewComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ViewComponent() = default;

public:
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
};

// Plays a sound of `length` seconds the way the media components report it:
// the container's onPlay when playback starts, onPlayEnd when it has ended.
// A record with `isLoopPlay` plays for ever. Counts its starts.
class TimedMediaComponent : public ViewComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TimedMediaComponent() = default;

public:
    double length = 1.0;
    int plays = 0;
    int stops = 0;
    bool playing = false;
    void play() override;
    void stop() override;
};

// A page record with the given id and size, its body already read.
std::shared_ptr<KXPageEntity> makePage(const std::string& id, float width = 1024, float height = 768);
// An object record at (x, y, w, h), opaque.
std::shared_ptr<KXContainerEntity> makeRecord(const std::string& id, float x = 0, float y = 0, float w = 100,
                                              float h = 100);
// A fade-in of `duration` seconds run `times` times after `delay` seconds.
base::Strong<Animation> makeFade(float duration, float times = 1, float delay = 0);
// An "Animation" element decoded as a page object's animation is, with the
// factors 1 (a failure to parse is a test failure, and gives none).
base::Strong<Animation> decodeAnimation(const std::string& animationXml);

using TempDir = testsupport::TempDir;

// Packs the fixture publication tests/page/fixtures/<name> into a new folder
// under `dir` and returns the folder.
std::string packFixture(const std::string& name, const TempDir& dir);

struct PageHarness {
    PageHarness();
    ~PageHarness();

    base::Strong<RecordingTurner> turner;
    base::Strong<KXBehaviorController> behavior;
    base::Strong<KXPageController> pc;

    // Wraps the record in a container with a component of class C (made
    // and linked as the container decoder does) and puts it on the page;
    // with `listed`, the record also joins the page record's objects.
    template <class C>
    base::Strong<KXContainer> add(const std::shared_ptr<KXContainerEntity>& record, bool listed = true) {
        auto component = base::make<C>();
        component->initWithEntity(record);
        return put(record, component, listed);
    }
    base::Strong<KXContainer> put(const std::shared_ptr<KXContainerEntity>& record,
                                  const base::Strong<Component>& component, bool listed);

    // Puts the page view in a visible window (for touches and pictures).
    void show();
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;

    double now() const { return base::RunLoop::main().now(); }
    void run(double seconds) { base::RunLoop::main().advance(seconds); }
};

} // namespace pagetest
