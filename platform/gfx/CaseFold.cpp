/*
 * Folds valid UTF-8 with GLib and falls back to plain ASCII lowering for other input.
 */
#include "platform/gfx/CaseFold.h"

#include <glib.h>

namespace gfx {

std::string caseFolded(std::string_view utf8) {
    if (utf8.empty()) return {};
    // With an explicit length GLib also rejects embedded NUL bytes, so such text takes the ASCII
    // path and keeps its full length.
    if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) {
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    gchar* folded = g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size()));
    std::string out = folded ? std::string(folded) : std::string();
    g_free(folded);
    return out;
}

} // namespace gfx
