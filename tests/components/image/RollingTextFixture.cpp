/*
 * Builds the XML of page objects as strings, decodes it into records and shows these on a test
 * page. Strings from plainData or richData go through object into page, which decodes them into an
 * entity; show then hands that entity to the page controller. Only after that can rolling and
 * fontSlider find the live components by id. PostedSizes works beside this path and collects sizes
 * from the notification centre while a test moves a slider.
 */
#include "RollingTextFixture.h"

#include "page/KXContainer.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <sstream>

namespace texttest {

// The strings go in as they are, without escaping, so callers pass well-formed XML. The container
// part lands beside the Component element, not inside its Data.
std::string object(const std::string& className, const std::string& id, gfx::Rect frame, const std::string& data,
                   const std::string& container) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container << "<Component><ClassName>" << className << "</ClassName><Data>" << data
      << "</Data></Component></Container>";
    return s.str();
}

std::string plainData(const std::string& text, float size, const std::string& more) {
    std::ostringstream s;
    s << "<TextContent>" << text << "</TextContent><defaultTextLayoutFormat><fontSize>" << size
      << "</fontSize><color>0;0;0</color></defaultTextLayoutFormat>" << more;
    return s.str();
}

// CDATA keeps the tags as text. The markup must not contain the closing mark of a CDATA section,
// which would end it early.
std::string richData(const std::string& markup, const std::string& more) {
    return "<Version>0</Version><TextContent><![CDATA[" + markup + "]]></TextContent>" + more;
}

// An object that does not decode is skipped without a report, so the page can hold fewer records
// than there are strings.
std::shared_ptr<KXPageEntity> page(const std::string& id, const std::vector<std::string>& objects) {
    auto entity = std::make_shared<KXPageEntity>();
    entity->entityid = id;
    entity->width = 768;
    entity->height = 1024;
    entity->contentWidth = 768;
    entity->contentHeight = 1024;
    entity->isLoaded = true;
    for (const auto& o : objects)
        if (auto record = imagetest::decodeRecord(o)) entity->containers.push_back(record);
    return entity;
}

// The old page is cleaned before the new records load. Running the main loop until it is idle
// finishes queued work, so a test can check the result straight after the call.
void show(imagetest::ImagePage& fixture, const std::shared_ptr<KXPageEntity>& entity) {
    fixture.pc->clean();
    fixture.pc->setIsBeginView(false);
    fixture.pc->loadEntity(entity);
    fixture.pc->beginView();
    base::RunLoop::main().runUntilIdle();
}

// The id must belong to a rolling text on the shown page: the checks report a miss but do not stop
// the dereference. The reference does not keep the component alive, so fetch it again after
// another show.
RollingTextComponent& rolling(const imagetest::ImagePage& fixture, const std::string& id) {
    auto k = fixture.object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* c = dynamic_cast<RollingTextComponent*>(k->component.get());
    EXPECT_TRUE(c) << id;
    return *c;
}

FontSizeSliderComponent& fontSlider(const imagetest::ImagePage& fixture, const std::string& id) {
    auto k = fixture.object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* c = dynamic_cast<FontSizeSliderComponent*>(k->component.get());
    EXPECT_TRUE(c) << id;
    return *c;
}

// The handler holds its own share of the list and not a pointer to this object, so a call to it
// cannot reach a destroyed PostedSizes.
PostedSizes::PostedSizes() : listener_(base::make<base::Object>()) {
    auto values = values_;
    base::NotificationCenter::defaultCenter().addObserver(
        listener_, RollingTextComponent::kFontSizeChangeFromSlider, base::Value(),
        [values](const base::Notification& n) { values->push_back(n.object); });
}

} // namespace texttest
