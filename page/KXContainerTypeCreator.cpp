/*
 * Turns the class path of an authored object into a short type text. getContainerType walks the
 * table that rows hands out from front to back and returns the type of the first row whose path
 * equals the given one. A path that no row holds ends in a fixed fallback, so the caller gets a
 * type for any input. The only state is the constant table.
 */
#include "page/KXContainerTypeCreator.h"

const std::vector<std::pair<std::string, std::string>>& KXContainerTypeCreator::rows() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no rebuilding.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"com.kx.flex.components.objects.kxButton::KXLocalButtonComponent", "UIButtonComponent"},
        {"com.kx.flex.components.objects.effect::KXSliderEffectComponent", "LanternSlide"},
        {"com.kx.flex.components.objects.textslider::KXTextSliderComponent", "TextFontChangeSlider"},
        {"com.kx.flex.components.objects.kxAudio::KXMp3Component", "AUDIO"},
        {"com.kx.flex.components.objects.kxVideo::KXLocalVideoComponent", "VIDEO"},
        {"com.kx.flex.components.objects.kxImage::KXGIFComponent", "GIF"},
        {"com.kx.flex.components.objects.swf::KXSWFComponent", "GIF"},
        {"com.kx.flex.components.objects.docs.painting::KXPaintingComponent", "PAINT"},
        {"com.kx.flex.components.objects.html::KXHtmlComponent", "Web"},
        {"com.kx.flex.components.objects.kxSwf::KXLocalPDFComponent", "Pdf"},
        {"com.kx.flex.components.objects.kxText.kxEnglishRollingText::KXEnglishRollingTextComponent",
         "RollingText"},
        {"com.kx.flex.components.objects.kxText.kxRollingText::KXRollingTextComponent", "RollingText"},
        {"com.kx.flex.components.objects.template::KXTemplateComponent", "Component"},
        {"com.kx.flex.components.objects.KXAdBannerView::KXAdBannerViewComponent", "iAd"},
        {"com.kx.flex.components.objects.swf::KXSWFFileComponent", "SWF"},
        {"com.kx.flex.components.objects.counter::KXCounterComponent", "Counter"},
        {"com.kx.flex.components.objects.kxtimer::KXTimerComponent", "Timer"},
        {"com.kx.flex.components.objects.html::KXHtml5Component", "HTML5"},
        {"com.kx.flex.components.objects.caseComponent::PlayCaseComponent", "PlayCase"},
    };
    return table;
}

std::string KXContainerTypeCreator::getContainerType(std::string_view className) {
    // The whole path must match, including case and the part after "::". Types repeat (two paths
    // give "GIF", two give "RollingText"), so a type cannot be turned back into one path.
    for (const auto& [path, type] : rows())
        if (path == className) return type;
    // An empty path lands here too, so a mistyped row shows up as "IMAGE" and not as an error.
    return "IMAGE";
}
