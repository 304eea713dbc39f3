/*
 * Builds one process-wide set of a fontconfig configuration, a Pango font map and a context, on
 * the first call that needs it, and creates text layouts from it. The accessors, newLayout and
 * findFamily go through fonts(), so whichever runs first triggers the setup. Since layouts share
 * the one context, a change to its options or resolution affects later measuring everywhere. A
 * separate counter records the longest text laid out.
 */
#include "platform/gfx/FontSystem.h"

#include <algorithm>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <mutex>
#include <strings.h>

namespace gfx {

extern const char* const kBookloomFontsConf;  // generated from fonts.conf

namespace {

struct Fonts {
    FcConfig* config = nullptr;
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    // Released at exit so that Pango's and fontconfig's caches go with them.
    ~Fonts() {
        // Users go before what they use: the context first, then the map with its cached fonts,
        // and the configuration last.
        if (context) g_object_unref(context);
        if (map) {
            pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
            g_object_unref(map);
        }
        if (config) FcConfigDestroy(config);
    }
};

// call_once makes threads that arrive during the setup wait for it, so none sees a half-filled f.
Fonts& fonts() {
    static Fonts f;
    static std::once_flag once;
    std::call_once(once, [] {
        f.config = FcConfigCreate();
        if (!FcConfigParseAndLoadFromMemory(f.config, reinterpret_cast<const FcChar8*>(kBookloomFontsConf), FcTrue) ||
            !FcConfigBuildFonts(f.config)) {
            // A broken configuration still gives an empty one rather than the
            // machine's fonts.
        }
        // Ours becomes the process's current configuration too, so nothing
        // (Pango's own start-up included) loads and scans the machine's fonts.
        FcConfigSetCurrent(f.config);
        f.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(f.map), f.config);
        // At 72 dots per inch one point equals one layout unit, so results need no conversion
        // beyond PANGO_SCALE.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(f.map), 72.0);
        f.context = pango_font_map_create_context(f.map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Without hinting, outlines and advances are not snapped to the pixel grid, so text
        // measured at one scale still fits when drawn at another.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(f.context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(f.context, 72.0);
        // Keeps fractional advances; rounding each glyph to whole units would add up along a line
        // and change its width.
        pango_context_set_round_glyph_positions(f.context, FALSE);
        PangoLanguage* language = pango_language_from_string("en");
        // A fixed language and base direction keep the process locale from influencing font choice
        // and layout.
        pango_context_set_language(f.context, language);
        pango_context_set_base_dir(f.context, PANGO_DIRECTION_LTR);
    });
    return f;
}

} // namespace

PangoFontMap* FontSystem::fontMap() { return fonts().map; }
PangoContext* FontSystem::context() { return fonts().context; }
const char* FontSystem::configText() { return kBookloomFontsConf; }

namespace {
std::size_t longestText = 0;
} // namespace

std::size_t FontSystem::longestLayoutText() { return longestText; }
void FontSystem::resetLongestLayoutText() { longestText = 0; }

// The caller owns the returned layout and releases it with g_object_unref. The layout keeps its
// own copies of the description and the text, so neither argument has to outlive the call.
PangoLayout* FontSystem::newLayout(const std::string& text, const Font& font) {
    // Counts bytes, not characters: a three-byte CJK character adds 3. The maximum holds until
    // resetLongestLayoutText.
    longestText = std::max(longestText, text.size());
    PangoLayout* layout = pango_layout_new(context());
    PangoFontDescription* desc = font.newPangoDescription();
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    return layout;
}

// Lists the families of the private configuration through an empty pattern, which matches every
// font, and compares names without regard to ASCII case. On failure exact is left untouched.
bool FontSystem::findFamily(const std::string& name, std::string& exact) {
    Fonts& f = fonts();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(f.config, pattern, objects);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* family = nullptr;
        // A font can carry several family names, such as localized ones, so n advances until
        // fontconfig stops returning a match.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            if (strcasecmp(reinterpret_cast<const char*>(family), name.c_str()) == 0) {
                exact = reinterpret_cast<const char*>(family);
                found = true;
                break;
            }
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace gfx
