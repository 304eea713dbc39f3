/*
 * Writes colouring objects and behaviours as page XML and loads them into a shown page. A test
 * makes its text with paintObject and behavior, passes it to load, and then asks paint for the
 * component under the same id. The main run loop is drained after construction and after loading,
 * so that queued work is done before the test goes on.
 */
#include "PaintFixture.h"

#include "components/exercise/PaintComponent.h"

#include "book/KXPageEntity.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace painttest {

std::string paintObject(const std::string& id, gfx::Rect frame, const std::optional<std::string>& picture,
                        const std::optional<std::string>& thickness, const std::string& container) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container << "<Component><ClassName>" << kTemplateClass << "</ClassName><Data><ModuleID>" << kPaintModule
      << "</ModuleID><ModuleData>";
    // A given but empty text still writes its element, and only a missing optional leaves it out;
    // the record's defaults depend on that difference.
    if (picture) s << "<sourceID>" << *picture << "</sourceID>";
    if (thickness) s << "<lineThickness>" << *thickness << "</lineThickness>";
    s << "</ModuleData></Data></Component></Container>";
    return s.str();
}

std::string behavior(const std::string& event, const std::string& function, const std::string& target,
                     const std::string& value) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID>" + target + "</FunctionObjectID><Value>" + value + "</Value></Behavior>";
}

PaintPage::PaintPage() {
    base::RunLoop::main().runUntilIdle();
}

void PaintPage::load(const std::vector<std::string>& objects) {
    auto page = testsupport::pageOf(objects);
    // Loading alone builds the colouring board, so the page is not begun here and tests can reach
    // the controller straight after load.
    pc->loadEntity(page);
    base::RunLoop::main().runUntilIdle();
}

// Null stands both for an unknown id and for an object whose component is of another class.
PaintComponent* PaintPage::paint(const std::string& id) const {
    auto k = object(id);
    return k ? dynamic_cast<PaintComponent*>(k->component.get()) : nullptr;
}

int inkedPixels(const gfx::Image& image) {
    int n = 0;
    // The shift leaves the alpha byte, and the comparison adds 1 or 0: 0xff000000 counts and 0
    // does not. White laid down by the eraser counts as ink too, because it is opaque.
    for (int y = 0; y < image.pixelSize().height; ++y)
        for (int x = 0; x < image.pixelSize().width; ++x) n += (image.pixelAt(x, y) >> 24) != 0;
    return n;
}

} // namespace painttest
