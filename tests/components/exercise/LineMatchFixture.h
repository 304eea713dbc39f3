#pragma once
// Helpers of the line-matching tests: a publication folder with cell
// pictures, a page controller linked to a behaviour controller and a
// recording turner, shown in a window so that drags reach the exercise, and
// short ways to write line-matching objects as page XML.
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"

#include "components/exercise/LineMatchComponent.h"

#include "book/KXContainerEntity.h"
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

namespace ui { class Window; class ViewController; class ImageView; }

namespace linetest {

inline const std::string kColumnsModule = "moduleuicomponent.connectline::KXConnectLineUIComponent";
inline const std::string kRowsModule = "moduleuicomponent.connectline::KXConnectHorLineUIComponent";

using Turner = testsupport::RecordingTurner;

// One cell of a "Row": its element name and its three texts.
struct Cell {
    std::string source;
    std::string link;
    std::string id;
};
std::string cell(const std::string& element, const Cell& c);
// "ModuleData" with a "Line" element (left out when `line` is empty), the
// rows (each already written) and the gaps.
std::string moduleData(const std::string& line, const std::vector<std::string>& rows, const std::string& lineGap,
                       const std::string& rowGap);
// A line-matching object as a "Container" element: the template class with
// the module id, the media folder `dataid`, the module data and the
// behaviours (already written, without the "Behaviors" element).
std::string lineObject(const std::string& id, gfx::Rect frame, const std::string& module, const std::string& dataid,
                       const std::string& module_data, const std::string& behaviors = "");
// A behaviour that asks the turner to go to `page`, on event `event` with
// the event value `value`.
std::string gotoOn(const std::string& event, const std::string& value, const std::string& page);

using testsupport::decodeRecord;
using testsupport::writePicture;

// A 768 × 1024 page in a window (portrait screen), so page points are
// screen points.
struct LinePage : testsupport::ShownPage {
    LinePage();
    ~LinePage();

    // Loads a page of these objects from the folder, shows it and begins it.
    void load(const std::vector<std::string>& objects);
    LineMatchComponent& exercise(const std::string& id) const;
    // The cell or dot with this tag in the exercise's area.
    base::Strong<ui::ImageView> viewWithTag(const std::string& id, int tag) const;
    // The centre of a cell or dot of the exercise, in screen points.
    gfx::Point screenCentre(const std::string& id, int tag) const;

    // A finger drag in screen points, run to its end.
    void drag(gfx::Point from, gfx::Point to);
};

} // namespace linetest
