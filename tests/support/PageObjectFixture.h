#pragma once
// Helpers shared by the fixtures of the component tests that show one page
// of objects: a recording turner, a 768 × 1024 page linked to a behaviour
// controller and a turner and shown in a window (so that touches reach it on
// the manual clock), page records decoded from "Container" XML, and pictures
// written into the publication folder.
#include "book/KXContainerEntity.h"
#include "book/KXPageEntity.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui { class Window; class ViewController; }

namespace testsupport {

// Records the page steps behaviours and taps ask for: "next", "goto <id>"
// and "print <object id>". `onGoto` runs inside a go-to.
class RecordingTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RecordingTurner() = default;

public:
    std::vector<std::string> calls;
    bool gotoAnswer = false;   // YES: the page changed
    std::function<void()> onGoto;
    void nextPage() override { calls.push_back("next"); }
    bool gotoPageWithPageID(const std::string& pageId, bool) override {
        calls.push_back("goto " + pageId);
        if (onGoto) onGoto();
        return gotoAnswer;
    }
    void print(const base::Strong<KXContainer>& container) override {
        calls.push_back("print " + (container ? container->entityId() : std::string()));
    }
    gfx::Rect getPageRect() override { return gfx::Rect{0, 0, 768, 1024}; }
    // How many times this call was recorded.
    int count(const std::string& call) const;
};

// The record the container decoder makes of one "Container" element, with
// these page factors.
std::shared_ptr<KXContainerEntity> decodeRecord(const std::string& containerXml, float sx = 1.0f, float sy = 1.0f);

// A loaded 768 × 1024 page "p" holding the records of these "Container"
// elements (page factors 1; elements that do not decode are left out).
std::shared_ptr<KXPageEntity> pageOf(const std::vector<std::string>& objects);

// Writes a PNG of w × h pixels of one premultiplied ARGB32 colour
// (sub-folders are made).
void writePicture(const std::string& path, int w, int h, std::uint32_t argb = 0xff3366ccu);
// Writes a PNG whose header declares w × h pixels but which holds one pixel.
void writeHugePicture(const std::string& path, int w, int h);

// Links the page controller to the behaviour controller and the turner as a
// page turner links them, sets it up as a 768 × 1024 page over `folder` with
// its gestures, and shows it in a new key window (portrait screen), so that
// page points are screen points.
void showPage(const base::Strong<KXPageTurner>& turner, const base::Strong<KXBehaviorController>& behavior,
              const base::Strong<KXPageController>& pc, const std::string& folder, base::Strong<ui::Window>& window,
              base::Strong<ui::ViewController>& root);
// Cleans the page and lets the window go.
void closePage(KXPageController& pc, base::Strong<ui::Window>& window, base::Strong<ui::ViewController>& root);

// A 768 × 1024 page over a fresh publication folder, linked to a behaviour
// controller and a recording turner and shown in a window (see showPage).
// The page is cleaned and the window let go when it ends.
struct ShownPage {
    ShownPage();
    ~ShownPage();
    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    TempDir dir;
    base::Strong<RecordingTurner> turner;
    base::Strong<KXBehaviorController> behavior;
    base::Strong<KXPageController> pc;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;

    std::string folder() const { return dir.path(); }
    base::Strong<KXContainer> object(const std::string& id) const { return pc->getContainerByID(id); }
    void run(double seconds) { base::RunLoop::main().advance(seconds); }
};

} // namespace testsupport
