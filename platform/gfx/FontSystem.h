#pragma once
// The process's one Pango font map, built on the project's fontconfig
// configuration (fonts.conf, embedded at build time), and the Pango context
// every layout uses (the configuration is also made the process's current
// fontconfig configuration): 72 units per inch (1 unit = 1 point), no hinting, no
// rounding of glyph positions, greyscale antialiasing. Main thread only.
#include "platform/gfx/Font.h"

#include <cstddef>
#include <string>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace gfx {

class FontSystem {
public:
    static PangoFontMap* fontMap();
    static PangoContext* context();
    // A new layout on the shared context with the font set; the caller
    // unrefs it.
    static PangoLayout* newLayout(const std::string& text, const Font& font);
    // The family as fontconfig spells it, when the configuration has one
    // whose name equals name ignoring case.
    static bool findFamily(const std::string& name, std::string& exact);
    // The embedded configuration text.
    static const char* configText();

    // For tests: the longest text (bytes) handed to a new layout since the
    // last reset.
    static std::size_t longestLayoutText();
    static void resetLongestLayoutText();
};

} // namespace gfx
