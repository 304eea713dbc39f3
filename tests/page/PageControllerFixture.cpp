/*
 * Builds page records, object records and animations in memory and wires a page controller, a
 * behaviour controller and a recording turner together, so that a test can drive a page directly.
 * A test makes the harness, loads a page into `pc`, calls show() if it needs a window, then adds
 * objects. Timed playback runs on the main run loop, whose clock the test advances itself.
 * Components report to the page through the container that put() links them to.
 */
#include "PageControllerFixture.h"

#include "animation/AnimationDecoder.h"
#include "animation/FadeInAnimation.h"

#include "page/KXPageViewController.h"
#include "platform/ui/View.h"
#include "platform/xml/Document.h"
#include "tools/bookpack/Packer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace pagetest {

void ViewComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    uicomponent = ui::View::create();
}

// A play during a run is ignored and not counted. With `length` 1, a play at 0 s gives onPlay at 0
// s and onPlayEnd at 1 s; a looping record schedules no end, so `playing` stays true until stop().
void TimedMediaComponent::play() {
    if (playing) return;
    playing = true;
    ++plays;
    if (auto k = container()) k->onPlay();
    auto record = containerEntity();
    if (record && record->isLoopPlay) return;
    // The callback holds only a weak reference, so a pending end does not keep the component
    // alive.
    auto self = weakSelf<TimedMediaComponent>();
    base::RunLoop::main().performAfter(length, self, [self] {
        auto me = self.lock();
        if (!me || !me->playing) return;
        me->playing = false;
        if (auto k = me->container()) k->onPlayEnd();
    });
}

// Counts each call, even when nothing plays, and does not report onPlayEnd. The cancel matters for
// a restart: with `length` 1, play at 0 s, stop at 0.4 s and play at 0.5 s, a leftover timer would
// end the new run at 1 s instead of 1.5 s.
void TimedMediaComponent::stop() {
    ++stops;
    playing = false;
    base::RunLoop::main().cancel(this);
}


std::string packFixture(const std::string& name, const TempDir& dir) {
    const std::string out = dir.sub(name);
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = bookpack::Packer::pack(std::string(BOOKLOOM_SOURCE_DIR) + "/tests/page/fixtures/" + name, out,
                                           error, warnings);
    EXPECT_TRUE(ok) << error;
    return out;
}

std::shared_ptr<KXPageEntity> makePage(const std::string& id, float width, float height) {
    auto page = std::make_shared<KXPageEntity>();
    page->entityid = id;
    page->width = width;
    page->height = height;
    page->contentWidth = static_cast<int>(width);
    page->contentHeight = static_cast<int>(height);
    page->isLoaded = true;
    return page;
}

std::shared_ptr<KXContainerEntity> makeRecord(const std::string& id, float x, float y, float w, float h) {
    auto record = std::make_shared<KXContainerEntity>();
    record->entityid = id;
    record->x = x;
    record->y = y;
    record->width = w;
    record->height = h;
    record->alpha = 1.0f;
    return record;
}

base::Strong<Animation> decodeAnimation(const std::string& animationXml) {
    auto doc = xml::Document::parse(animationXml);
    EXPECT_TRUE(doc.has_value()) << animationXml;
    if (!doc) return nullptr;
    // The factors are static state of the decoder, so they are set before each decode and stay at
    // 1 afterwards.
    AnimationDecoder::setSX(1);
    AnimationDecoder::setSY(1);
    return AnimationDecoder::decode(doc->root());
}

base::Strong<Animation> makeFade(float duration, float times, float delay) {
    auto fade = base::make<FadeInAnimation>();
    fade->duration = duration;
    fade->times = times;
    fade->delay = delay;
    fade->easeType = "none";
    return fade;
}

PageHarness::PageHarness()
    : turner(base::make<RecordingTurner>()),
      behavior(base::make<KXBehaviorController>()),
      pc(base::make<KXPageController>()) {
    behavior->setFlipController(turner);
    behavior->setPageController(pc);
    pc->setBehaviorController(behavior);
    // The same size as the turner's default `pageRect` and makePage's defaults; change them
    // together.
    pc->setup(gfx::Rect{0, 0, 1024, 768});
}

PageHarness::~PageHarness() {
    pc->clean();
    window.reset();
    root.reset();
    // The main loop is shared between tests, so work already due is drained here, while the
    // controllers and the turner still exist.
    base::RunLoop::main().runUntilIdle();
}

void PageHarness::show() {
    window = ui::Window::create();
    root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(pc->pageViewController->view());
    base::RunLoop::main().runUntilIdle();
}

base::Strong<KXContainer> PageHarness::put(const std::shared_ptr<KXContainerEntity>& record,
                                           const base::Strong<Component>& component, bool listed) {
    auto container = base::make<KXContainer>();
    container->setEntity(record);
    container->setPageController(pc);
    container->setComponent(component);
    if (component) {
        component->setContainer(container);
        component->setContainerEntity(record);
    }
    // With no page loaded, `listed` has no effect, so load the page first.
    if (listed && pc->currentPageEntity) pc->currentPageEntity->containers.push_back(record);
    pc->addContainer(container);
    return container;
}

} // namespace pagetest
