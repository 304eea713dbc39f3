/*
 * Writes line-matching objects as page XML and drives them on a shown page. The text helpers nest:
 * cells go into rows, rows into module data, and module data and behaviours into one container,
 * which load wraps in a page, hands to the page controller and begins. After that, exercise finds
 * the component by its object id, and viewWithTag and screenCentre turn a tag into a point that
 * drag can use. The main run loop is shared state, drained after construction, loading and
 * dragging, so that queued work has run before a test looks at the result.
 */
#include "LineMatchFixture.h"

#include "book/KXPageEntity.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace linetest {

// The texts go in as they stand, without escaping, so callers pass text that is already valid
// inside an element.
std::string cell(const std::string& element, const Cell& c) {
    return "<" + element + "><SourceID>" + c.source + "</SourceID><LinkID>" + c.link + "</LinkID><CellID>" + c.id +
           "</CellID></" + element + ">";
}

std::string moduleData(const std::string& line, const std::vector<std::string>& rows, const std::string& lineGap,
                       const std::string& rowGap) {
    std::string s = "<ModuleData>" + line + "<Rows>";
    for (const auto& r : rows) s += "<Row>" + r + "</Row>";
    s += "</Rows><LineGap>" + lineGap + "</LineGap><RowGap>" + rowGap + "</RowGap></ModuleData>";
    return s;
}

std::string lineObject(const std::string& id, gfx::Rect frame, const std::string& module, const std::string& dataid,
                       const std::string& module_data, const std::string& behaviors) {
    std::ostringstream s;
    // The frame's numbers go through a stream, so 400 is written as 400; std::to_string would
    // write 400.000000.
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << "<Behaviors>" << behaviors << "</Behaviors>"
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<ModuleID>" << module << "</ModuleID><LocalSourceID>" << dataid << "</LocalSourceID>" << module_data
      << "</Data></Component></Container>";
    return s.str();
}

std::string gotoOn(const std::string& event, const std::string& value, const std::string& page) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>FUNCTION_GOTO_PAGE</FunctionName>"
           "<FunctionObjectID></FunctionObjectID><Value>" + page + "</Value><EventValue>" + value +
           "</EventValue></Behavior>";
}

LinePage::LinePage() {
    base::RunLoop::main().runUntilIdle();
}

// This body runs before the base class is torn down, so the turner can still be reached here.
LinePage::~LinePage() {
    // The page is cleaned after this, with no go-to left to run.
    turner->onGoto = nullptr;
}

void LinePage::load(const std::vector<std::string>& objects) {
    auto page = testsupport::pageOf(objects);
    pc->loadEntity(page);
    // The exercise is built when the page begins.
    pc->beginView();
    base::RunLoop::main().runUntilIdle();
}

// The result is a reference, so the id has to name a line-matching object of the loaded page.
// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns one.
LineMatchComponent& LinePage::exercise(const std::string& id) const {
    auto k = object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* line = dynamic_cast<LineMatchComponent*>(k->component.get());
    EXPECT_TRUE(line) << id;
    return *line;
}

base::Strong<ui::ImageView> LinePage::viewWithTag(const std::string& id, int tag) const {
    // The area is held weakly and may be gone, which gives null just as an unknown tag does. Only
    // its direct subviews are searched, views that are no image views are passed over, and the
    // first match wins.
    auto area = exercise(id).imgView.lock();
    if (!area) return nullptr;
    for (const auto& sub : area->subviews()) {
        auto image = std::dynamic_pointer_cast<ui::ImageView>(sub);
        if (image && image->tag == tag) return image;
    }
    return nullptr;
}

gfx::Point LinePage::screenCentre(const std::string& id, int tag) const {
    auto v = viewWithTag(id, tag);
    EXPECT_TRUE(v) << "tag " << tag;
    if (!v) return {};
    auto area = exercise(id).imgView.lock();
    // A frame is given in its superview's coordinates, so the conversion starts from the area and
    // not from the cell itself.
    return area->convertPointTo(v->frame().center(), nullptr);
}

void LinePage::drag(gfx::Point from, gfx::Point to) {
    ui::Touches::drag(from, to, 0.3, 12);
    base::RunLoop::main().runUntilIdle();
}

} // namespace linetest
