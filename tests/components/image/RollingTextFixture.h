#pragma once
// Page XML of rolling texts and font-size sliders for the text-component
// tests, and a page whose records are kept, so that it can be cleaned and
// shown again as a turner shows a page the reader comes back to.
#include "ImageFixture.h"

#include "components/image/FontSizeSliderComponent.h"
#include "components/image/FontSizeSliderEntity.h"
#include "components/image/RollingTextComponent.h"
#include "components/image/RollingTextEntity.h"

#include "book/KXPageEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace texttest {

inline const std::string kRollingClass = "com.kx.flex.components.objects.kxText.kxRollingText::KXRollingTextComponent";
inline const std::string kEnglishRollingClass =
    "com.kx.flex.components.objects.kxText.kxEnglishRollingText::KXEnglishRollingTextComponent";
inline const std::string kSliderClass = "com.kx.flex.components.objects.textslider::KXTextSliderComponent";

// One page object of the class as a "Container" element; `data` goes into
// its "Data" element, `container` into the element itself (behaviours).
std::string object(const std::string& className, const std::string& id, gfx::Rect frame, const std::string& data,
                   const std::string& container = "");
inline std::string rollingText(const std::string& id, gfx::Rect frame, const std::string& data,
                               const std::string& container = "") {
    return object(kRollingClass, id, frame, data, container);
}
inline std::string slider(const std::string& id, gfx::Rect frame, const std::string& data) {
    return object(kSliderClass, id, frame, data);
}

// "Data" children of a plain text in one font size.
std::string plainData(const std::string& text, float size, const std::string& more = "");
// "Data" children of a rich text ("Version" 0) with the markup.
std::string richData(const std::string& markup, const std::string& more = "");

// A page of the records decoded from the objects; records outlive the page
// they are shown on.
std::shared_ptr<KXPageEntity> page(const std::string& id, const std::vector<std::string>& objects);

// Shows the page's records on the fixture's page controller (cleaning the
// page shown before), as a turner does.
void show(imagetest::ImagePage& page, const std::shared_ptr<KXPageEntity>& entity);

RollingTextComponent& rolling(const imagetest::ImagePage& page, const std::string& id);
FontSizeSliderComponent& fontSlider(const imagetest::ImagePage& page, const std::string& id);

// Sizes posted as "FontSizeChangeFromSlider" while it lives.
class PostedSizes {
public:
    PostedSizes();
    std::vector<base::Value> values() const { return *values_; }

private:
    std::shared_ptr<std::vector<base::Value>> values_ = std::make_shared<std::vector<base::Value>>();
    base::Strong<base::Object> listener_;
};

} // namespace texttest
