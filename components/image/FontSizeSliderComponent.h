#pragma once
// The component of a font-size slider: a platform slider over the record's
// range whose every value change (continuous while the thumb moves) posts
// "FontSizeChangeFromSlider" with the value cut toward zero to a whole
// number; every rolling text follows it, and a static text keeps the size
// in the user defaults. The defaults are saved once the thumb is let go (and
// when the slider goes mid-drag), not at every step. A tap on the slider
// runs the object's click behaviours. Nothing else of the base is
// overridden.
#include "page/Component.h"

#include <memory>

class FontSizeSliderEntity;
namespace ui { class Slider; }

class FontSizeSliderComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    FontSizeSliderComponent();

public:
    ~FontSizeSliderComponent() override;

    // Builds the slider from the record (a FontSizeSliderEntity; any other
    // record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // The slider's value-changed action: posts the new size.
    void sliderChanged();
    // The thumb let go (or its touch cancelled): the size the drag left is
    // saved with the user defaults.
    void sliderReleased();

    // ---- fields ----
    base::Strong<ui::Slider> slider;   // owned; also the root view
    std::shared_ptr<FontSizeSliderEntity> fontSizeEntity;
    const std::shared_ptr<FontSizeSliderEntity>& getFontSizeEntity() const { return fontSizeEntity; }

protected:
    void teardown() override;
};
