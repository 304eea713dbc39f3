/*
 * Fills the gallery record from XML and converts sizes and rectangles to text and back. decodeData
 * walks the photo elements and appends one entry per photo to every list, so one index addresses
 * the same photo in all of them. It appends without clearing, so a second decode on the same
 * object would add its photos after the first ones. Both FromString readers share numbersOf, which
 * skips punctuation and so ignores how the braces nest.
 */
#include "components/image/PhotosResizeEntity.h"

#include "platform/base/TextReaders.h"

#include <array>
#include <cstddef>

namespace {

std::string childText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    return child ? child->text() : std::string();
}

float childFloat(const xml::Node& node, std::string_view name) { return base::readFloat(childText(node, name)); }

// The first `N` numbers of a text form such as "{{1, 2}, {3, 4}}": each
// starts after a brace, a comma or a blank; missing ones read as 0.
template <std::size_t N>
std::array<float, N> numbersOf(std::string_view text) {
    // Zero-filled at the start, so a text that runs out early leaves the remaining numbers at 0.
    std::array<float, N> out{};
    std::size_t found = 0;
    std::size_t i = 0;
    while (found < N && i < text.size()) {
        while (i < text.size() && (text[i] == '{' || text[i] == '}' || text[i] == ',' || text[i] == ' ')) ++i;
        if (i >= text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != '}') ++i;
        // For "{12, 7.5}" the first slice is "12" (start 1, i 3) and the second "7.5". A blank
        // does not end a slice, only a comma or closing brace does.
        out[found++] = base::readFloat(text.substr(start, i - start));
    }
    return out;
}

} // namespace

PhotosResizeEntity::PhotosResizeEntity() = default;
PhotosResizeEntity::~PhotosResizeEntity() = default;

std::string PhotosResizeEntity::stringFromSize(gfx::Size size) {
    // Nine significant digits are enough for a float to survive the trip through text unchanged.
    return base::formatC("{%.9g, %.9g}", double(size.width), double(size.height));
}

std::string PhotosResizeEntity::stringFromRect(const gfx::Rect& rect) {
    return base::formatC("{{%.9g, %.9g}, {%.9g, %.9g}}", double(rect.origin.x), double(rect.origin.y),
                         double(rect.size.width), double(rect.size.height));
}

gfx::Size PhotosResizeEntity::sizeFromString(std::string_view text) {
    const auto n = numbersOf<2>(text);
    return gfx::Size{n[0], n[1]};
}

gfx::Rect PhotosResizeEntity::rectFromString(std::string_view text) {
    const auto n = numbersOf<4>(text);
    return gfx::Rect{n[0], n[1], n[2], n[3]};
}

void PhotosResizeEntity::decodeData(const std::optional<xml::Node>& data) {
    if (!data) return;
    const auto module = data->firstChild("ModuleData");
    if (!module) return;
    if (auto dots = module->firstChild("IsShowControllerPoint")) isShowControllerPoint = base::platformBool(dots->text());
    const auto sources = module->firstChild("Sources");
    // The dots flag has been read by now, so a record without photos still keeps it.
    if (!sources) return;
    for (auto source = sources->firstChild("Source"); source; source = source->nextSibling("Source")) {
        const xml::Node& s = *source;
        imageSourceArray.push_back(childText(s, "ID"));
        imgOriSizeArr.push_back(stringFromSize(gfx::Size{childFloat(s, "SourceW"), childFloat(s, "SourceH")}));
        showImgRectArr.push_back(stringFromRect(
            gfx::Rect{childFloat(s, "RectX"), childFloat(s, "RectY"), childFloat(s, "RectW"), childFloat(s, "RectH")}));
        titleArr.push_back(childText(s, "Title"));
        decArr.push_back(childText(s, "Dec"));
        zoomArr.push_back(childText(s, "IsCenterZoom"));
        audioSourceArr.push_back(childText(s, "AudioSourceID"));
    }
}
