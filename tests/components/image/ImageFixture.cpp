/*
 * Writes page objects as XML text and shows them on a live page for the image tests. The text
 * builders nest: what behavior and linkTo return goes into the container argument of imageObject,
 * and finished objects go to ImagePage::load. After a load, image and view find an object by its
 * ID.
 */
#include "ImageFixture.h"

#include "book/KXPageEntity.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace imagetest {

// Arguments go in unescaped, which lets data and container carry markup; id and source must
// therefore already be valid XML text.
std::string imageObject(const std::string& id, gfx::Rect frame, const std::string& source,
                        const std::string& data, const std::string& container) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container
      << "<Component><ClassName>com.kx.flex.components.objects.kxImage::KXImageComponent</ClassName><Data>"
      << "<LocalSourceID>" << source << "</LocalSourceID>" << data << "</Data></Component></Container>";
    return s.str();
}

// Returns a bare element, so the caller adds the enclosing "Behaviors". An empty argument still
// writes its tag, with nothing inside.
std::string behavior(const std::string& event, const std::string& function, const std::string& target,
                     const std::string& value, const std::string& eventValue) {
    return "<Behavior><EventName>" + event + "</EventName><FunctionName>" + function +
           "</FunctionName><FunctionObjectID>" + target + "</FunctionObjectID><Value>" + value +
           "</Value><EventValue>" + eventValue + "</EventValue></Behavior>";
}

std::string linkTo(const std::string& id, float rate) {
    std::ostringstream s;
    // The stream writes a rate of 1.0f as "1", without trailing zeros.
    s << "<BeLinkages><BeLinkage><LinkID>" << id << "</LinkID><Rate>" << rate << "</Rate></BeLinkage></BeLinkages>";
    return s.str();
}

ImagePage::ImagePage() {
    listener_ = base::make<base::Object>();
    // The observer captures its own share of the counter instead of this, so the count stays valid
    // however long the observer lives.
    auto taps = taps_;
    base::NotificationCenter::defaultCenter().addObserver(listener_, "PageViewTap", base::Value(),
                                                          [taps](const base::Notification&) { ++*taps; });
    base::RunLoop::main().runUntilIdle();
}

void ImagePage::load(const std::vector<std::string>& objects) {
    auto page = testsupport::pageOf(objects);
    pc->loadEntity(page);
    // Runs work queued by the load, so tests see the settled page.
    base::RunLoop::main().runUntilIdle();
}

ImageComponent& ImagePage::image(const std::string& id) const {
    auto k = object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* image = dynamic_cast<ImageComponent*>(k->component.get());
    EXPECT_TRUE(image) << id;
    return *image;
}

base::Strong<ui::View> ImagePage::view(const std::string& id) const {
    auto k = object(id);
    return k ? k->view() : nullptr;
}

double scaleOf(const ui::View& view) {
    auto value = view.layer()->valueForKeyPath("transform.scale");
    auto number = value ? value->number() : std::nullopt;
    // -1 stands for a missing or non-numeric value.
    return number ? *number : -1.0;
}

} // namespace imagetest
