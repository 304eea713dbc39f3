#pragma once
// animplay: plays one "Animation" element on a page object of a given frame
// on the virtual clock and reports what the object shows at sample times,
// with the start and end calls and what the end did (keep or reset).
//
//   animplay CASE.xml --frame x,y,w,h [--rotation deg] [--alpha a]
//            [--sx f --sy f] --sample t0:t1:dt [--csv] [--shot DIR]
//
// The object is a view with a checker picture in a window-less tree; its
// scale factors (--sx, --sy) are those the animation is decoded with. Each
// report row holds the object's position (its centre), bounds size,
// opacity, rotation in degrees, contents rectangle and whether it is
// hidden: shown values for "sample" rows, the layer's own values for the
// "start", "keep", "reset" and "end" rows, which come in the order they
// happened. --shot writes one PNG of the page per sample.
#include "platform/gfx/Geometry.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace animplay {

struct Options {
    std::string casePath;
    gfx::Rect frame;
    double rotation = 0;   // degrees
    float alpha = 1;
    float sx = 1;
    float sy = 1;
    double from = 0;       // sample times, seconds after the play
    double to = 0;
    double step = 0;
    bool csv = false;
    std::string shotDir;
};

// None, with a message, for arguments it cannot use.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error);

// Plays the case on the main run loop (whose clock the caller installs)
// and writes the report. 0 on success; 1 with a message when the case
// cannot be read or a shot cannot be written.
int play(const Options& options, std::ostream& out, std::string* error);

extern const char* const kUsage;

} // namespace animplay
