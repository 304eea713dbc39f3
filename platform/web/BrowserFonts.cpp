// The font configuration the browser reads (see Browser::fontConfiguration).
#include "platform/web/Browser.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

namespace {

// The regions of the CJK faces, each with the language tags that ask for
// it (fontconfig compares them without case: "eq" the whole tag, "contains"
// a part of it). A later region's rules run later and put its face first,
// so a more particular tag ("zh-hant-hk") ends on its own region.
struct CjkRegion {
    const char* suffix;
    std::vector<std::pair<const char*, const char*>> tags;
};
const std::vector<CjkRegion>& cjkRegions() {
    static const std::vector<CjkRegion> regions = {
        {"JP", {{"eq", "ja"}, {"contains", "ja-"}}},
        {"KR", {{"eq", "ko"}, {"contains", "ko-"}}},
        {"SC", {{"eq", "zh"}, {"contains", "zh-"}}},
        {"TC", {{"contains", "zh-tw"}, {"contains", "zh-hant"}}},
        {"HK", {{"contains", "zh-hk"}, {"contains", "zh-mo"}, {"contains", "zh-hant-hk"}, {"contains", "zh-hant-mo"}}},
    };
    return regions;
}

std::string langTest(const char* compare, const char* tag) {
    return std::string("<test name=\"lang\" compare=\"") + compare + "\"><string>" + tag + "</string></test>";
}

} // namespace

std::string Browser::fontConfiguration() {
    std::string out = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    // The browser asks for a face for a character its fonts lack with the
    // element's language and no family: in a CJK language that request
    // takes the serif family (the system's rules would add sans-serif).
    for (const CjkRegion& region : cjkRegions()) {
        if (std::string_view(region.suffix) == "TC" || std::string_view(region.suffix) == "HK") continue;
        for (const auto& [compare, tag] : region.tags)
            out += "  <match target=\"pattern\">" + langTest(compare, tag) +
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>sans-serif</string></test>"
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>serif</string></test>"
                   "<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>monospace</string></test>"
                   "<edit name=\"family\" mode=\"append_last\"><string>serif</string></edit></match>\n";
    }
    out += "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n";
    // Any other language: the Japanese serif face before the system's other
    // face for these characters (which has no vertical metrics).
    out += "  <match target=\"pattern\"><test name=\"family\"><string>WenQuanYi Micro Hei</string></test>"
           "<edit name=\"family\" mode=\"prepend\"><string>Noto Serif CJK JP</string></edit></match>\n";
    static const std::pair<const char*, const char*> generics[] = {
        {"serif", "Noto Serif CJK"}, {"sans-serif", "Noto Sans CJK"}, {"monospace", "Noto Sans Mono CJK"}};
    for (const CjkRegion& region : cjkRegions())
        for (const auto& [compare, tag] : region.tags)
            for (const auto& [generic, face] : generics)
                out += std::string("  <match target=\"pattern\">") + langTest(compare, tag) +
                       "<test name=\"family\"><string>" + generic + "</string></test>"
                       "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>" + face + " " +
                       region.suffix + "</string></edit></match>\n";
    out += "</fontconfig>\n";
    return out;
}

} // namespace web
