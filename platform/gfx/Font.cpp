/*
 * Turns a family, a size and two style flags into a Pango description, and reads metrics by
 * loading that description through the font map and context that FontSystem shares. Nothing is
 * cached here: a call for ascent, descent or line height fetches the metrics afresh and releases
 * them. Sizes are points outside and Pango units, 1024 to the point, inside.
 */
#include "platform/gfx/Font.h"

#include "platform/gfx/FontSystem.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace gfx {

namespace {

float validSize(float size) { return (std::isfinite(size) && size > 0) ? size : Font::kDefaultSize; }

// Hands over a reference that the caller must unref, or null when the map loads no font; callers
// then fall back to the point size or zero.
PangoFontMetrics* metricsOf(const Font& font) {
    PangoFontDescription* desc = font.newPangoDescription();
    PangoFont* f = pango_font_map_load_font(FontSystem::fontMap(), FontSystem::context(), desc);
    pango_font_description_free(desc);
    if (!f) return nullptr;
    PangoFontMetrics* metrics = pango_font_get_metrics(f, nullptr);
    g_object_unref(f);
    return metrics;
}

} // namespace

Font::Font(std::string family, float size, bool bold, bool italic)
    : family_(std::move(family)), size_(validSize(size)), bold_(bold), italic_(italic) {}

Font Font::system(float size) { return Font(kSystemFamily, size, false, false); }
Font Font::boldSystem(float size) { return Font(kSystemFamily, size, true, false); }
Font Font::italicSystem(float size) { return Font(kSystemFamily, size, false, true); }

std::optional<Font> Font::named(const std::string& name, float size) {
    std::string exact;
    // exact receives fontconfig's own spelling, so names differing only in case give fonts that
    // compare equal.
    if (name.empty() || !FontSystem::findFamily(name, exact)) return std::nullopt;
    return Font(exact, size, false, false);
}

PangoFontDescription* Font::newPangoDescription() const {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family_.c_str());
    // An absolute size bypasses Pango's dots-per-inch scaling: 12 points become 12288 units.
    pango_font_description_set_absolute_size(desc, double(size_) * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

float Font::ascender() const {
    PangoFontMetrics* m = metricsOf(*this);
    if (!m) return size_;
    float v = float(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    return v;
}

float Font::descender() const {
    PangoFontMetrics* m = metricsOf(*this);
    if (!m) return 0;
    float v = -float(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    return v;
}

float Font::lineHeight() const {
    PangoFontMetrics* m = metricsOf(*this);
    if (!m) return size_;
    int h = pango_font_metrics_get_height(m);
    // Pango reports 0 when it has no line height for the font, so ascent plus descent stands in.
    if (h <= 0) h = pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m);
    pango_font_metrics_unref(m);
    return float(h) / PANGO_SCALE;
}

} // namespace gfx
