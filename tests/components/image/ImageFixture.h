#pragma once
// Helpers of the image-component tests: a publication folder with pictures,
// a page controller linked to a behaviour controller and a recording turner
// (as a page turner links them), shown in a window so that touches reach the
// page, and short ways to write image objects as page XML.
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "components/image/KXImage.h"
#include "components/image/KXScrollView.h"

#include "book/KXContainerEntity.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace ui { class Window; class ViewController; }

namespace imagetest {

using Turner = testsupport::RecordingTurner;

using TempDir = testsupport::TempDir;

using testsupport::writeHugePicture;
using testsupport::writePicture;

// One image object as a "Container" element. `container` goes inside the
// element (flags, linkages, behaviours, story points), `data` inside its
// "Data" element next to "LocalSourceID".
std::string imageObject(const std::string& id, gfx::Rect frame, const std::string& source,
                        const std::string& data = "", const std::string& container = "");
// A behaviour element.
std::string behavior(const std::string& event, const std::string& function, const std::string& target = "",
                     const std::string& value = "", const std::string& eventValue = "");
// A linkage element list naming one follower.
std::string linkTo(const std::string& id, float rate = 1.0f);

using testsupport::decodeRecord;

// A 768 × 1024 page in a window (portrait screen), so page points are
// screen points.
struct ImagePage : testsupport::ShownPage {
    ImagePage();

    void picture(const std::string& name, int w, int h) { writePicture(folder() + "/" + name, w, h); }
    // Loads a page of these objects from the folder and shows it.
    void load(const std::vector<std::string>& objects);
    ImageComponent& image(const std::string& id) const;
    base::Strong<ui::View> view(const std::string& id) const;

    // "PageViewTap" notifications so far.
    int pageViewTaps() const { return *taps_; }

    double now() const { return base::RunLoop::main().now(); }

private:
    std::shared_ptr<int> taps_ = std::make_shared<int>(0);
    base::Strong<base::Object> listener_;
};

// The scale of a view's layer ("transform.scale").
double scaleOf(const ui::View& view);

} // namespace imagetest
