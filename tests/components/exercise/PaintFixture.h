#pragma once
// Helpers of the painting and colouring tests: a page in a window with a
// behaviour controller and a recording turner (so that touches reach the
// page on the manual clock), colouring objects written as page XML, and
// pictures written into the publication folder.
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"

#include "book/KXContainerEntity.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PaintComponent;
namespace ui { class Window; class ViewController; }

namespace painttest {

constexpr const char* kTemplateClass = "com.kx.flex.components.objects.template::KXTemplateComponent";
constexpr const char* kPaintModule = "moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent";

using Turner = testsupport::RecordingTurner;

// One colouring object as a "Container" element. `picture` and `thickness`
// go under "ModuleData" only when given; `container` goes inside the
// element (behaviours).
std::string paintObject(const std::string& id, gfx::Rect frame, const std::optional<std::string>& picture,
                        const std::optional<std::string>& thickness = std::nullopt,
                        const std::string& container = "");
std::string behavior(const std::string& event, const std::string& function, const std::string& target = "",
                     const std::string& value = "");

using testsupport::decodeRecord;
using testsupport::writeHugePicture;
using testsupport::writePicture;

// A 768 × 1024 page in a window (portrait screen), so page points are
// screen points.
struct PaintPage : testsupport::ShownPage {
    PaintPage();

    void load(const std::vector<std::string>& objects);
    PaintComponent* paint(const std::string& id) const;
};

// Pixels of a picture that are not fully transparent.
int inkedPixels(const gfx::Image& image);

} // namespace painttest
