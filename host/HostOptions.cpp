/*
 * Turns the command line into a HostOptions value and holds the help text. parse() goes through
 * the arguments from left to right, takes an option's value from the argument after it and checks
 * it on the spot. The first bad argument ends the parse with no options and a message in `error`.
 * Folder and file names are stored as given, without looking whether they exist.
 */
#include "host/HostOptions.h"

#include "platform/ui/Device.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The whole text must be one finite number: 2.5 and 1e3 pass, while an empty text, 5s, +5 and a
// leading space do not. The parser also accepts inf and nan, which the last test turns away, so
// callers need only compare ranges.
std::optional<double> number(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Answers false in every case, so that a failing check can store its message and return in one
// statement. A null `error` is allowed and drops the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

} // namespace

// Plain text that nothing ties to parse(): a new option, device name or default has to be entered
// here by hand as well.
std::string HostOptions::usage() {
    return "usage: bookloom-host [--resources DIR] [--book DIR] [--headless] [--script FILE]\n"
           "                     [--shots DIR] [--log FILE] [--on-close quit|reopen]\n"
           "                     [--device tablet|tablet-2x|phone|phone-tall] [--seconds N]\n"
           "                     [--zoom F] [--album DIR] [--share] [--page ID]\n"
           "  --resources DIR  the resources folder (default: the build's resources folder)\n"
           "  --book DIR       the publication folder to open (default: 'book' in the resources)\n"
           "  --headless       no window: the run loop runs on the virtual clock\n"
           "  --script FILE    run the script's lines headless, then quit: wait S, tap X Y,\n"
           "                   swipe left|right|up|down, drag X1 Y1 X2 Y2 [S], pinch X Y SCALE [S],\n"
           "                   key left|right|home|back|escape, type TEXT, enter, rotate O,\n"
           "                   memory NAME, shot NAME, check [PAGE] (fails when the book is\n"
           "                   out of step, or another page than PAGE is shown), settle [S]\n"
           "                   (waits until the book is at rest, at most S seconds)\n"
           "  --shots DIR      where 'shot NAME' writes NAME.png (default: .)\n"
           "  --log FILE       write the event log (one stamped line per event) to FILE\n"
           "  --on-close WHAT  when the book is closed: quit (the default) or reopen it\n"
           "  --device NAME    the device profile (default: tablet)\n"
           "  --seconds N      quit after N seconds (of the virtual clock when headless)\n"
           "  --zoom F         window zoom (default: 1, or less to fit the screen)\n"
           "  --album DIR      the photo album folder\n"
           "  --share          show the panels' share button; a share request is printed\n"
           "                   on standard output (nothing is sent anywhere)\n"
           "  --page ID        start on the page ID of the book (a page of one of its\n"
           "                   sections): once the book shows its first page, it goes there\n"
           "                   (books with a page turner only, not EPUB or PDF books)\n"
           "Window keys: Left/Right turn to the previous/next page, Home to the home page,\n"
           "Backspace back to the page before; 1-4 rotate the device, Shift + arrows (and\n"
           "Up/Down) tilt it. Esc closes what lies on top (a popup, the thumbnails, a\n"
           "full-screen photo, a reader's chapter list) and quits when nothing is open.\n"
           "Drag to turn pages; Ctrl + drag pinches. While a popup or list with a text\n"
           "field is open the keys are its own: typing (digits too) and Backspace edit\n"
           "the field, Return searches, Esc closes it.\n";
}

// An option given twice keeps its last value, and --help does not end the parse, so a bad argument
// after it still fails.
std::optional<HostOptions> HostOptions::parse(int argc, const char* const* argv, std::string* error) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        // Moves `i` onto the value, so the loop does not read it as an option. The next argument
        // is taken as it stands, even when it starts with dashes: --book --share names a folder
        // called --share. `arg` still views the option's own text after the move, which the
        // message for an empty value needs.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || !argv[i + 1]) return fail(error, std::string(arg) + " needs a value");
            out = argv[++i];
            if (out.empty()) return fail(error, std::string(arg) + " needs a value");
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--share") {
            o.share = true;
        } else if (arg == "--resources") {
            if (!value(o.resources)) return std::nullopt;
        } else if (arg == "--album") {
            if (!value(o.album)) return std::nullopt;
        } else if (arg == "--book") {
            if (!value(o.book)) return std::nullopt;
        } else if (arg == "--page") {
            if (!value(o.page)) return std::nullopt;
            // An id names a page of the book's sections, nothing else; the
            // host looks it up there when the book is open.
            const bool plain = o.page.size() <= kMaxPageIdLength &&
                               std::none_of(o.page.begin(), o.page.end(), [](char c) {
                                   // The cast matters for ids in UTF-8: where char is signed,
                                   // bytes from 0x80 up are negative and would count as below
                                   // 0x20. With it they pass, and control characters and slashes
                                   // are refused.
                                   return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/';
                               });
            if (!plain) {
                fail(error, "--page needs a page id: " + o.page);
                return std::nullopt;
            }
        } else if (arg == "--log") {
            if (!value(o.log)) return std::nullopt;
        } else if (arg == "--on-close") {
            if (!value(v)) return std::nullopt;
            if (v != "quit" && v != "reopen") {
                fail(error, "--on-close needs quit or reopen: " + v);
                return std::nullopt;
            }
            o.reopenOnClose = v == "reopen";
        } else if (arg == "--script") {
            if (!value(o.script)) return std::nullopt;
            // A script implies a headless run, and no option sets this back, so the order of
            // --script and --headless does not matter.
            o.headless = true;
        } else if (arg == "--shots") {
            if (!value(o.shots)) return std::nullopt;
        } else if (arg == "--device") {
            if (!value(o.device)) return std::nullopt;
            // The name must match a profile's exactly, capitals included; the list in the message
            // comes from the same profiles, so it shows what would be accepted.
            bool known = false;
            for (const auto& p : ui::Device::profiles()) known = known || p.name == o.device;
            if (!known) {
                std::string names;
                for (const auto& p : ui::Device::profiles()) names += (names.empty() ? "" : ", ") + p.name;
                fail(error, "unknown device \"" + o.device + "\" (" + names + ")");
                return std::nullopt;
            }
        } else if (arg == "--seconds") {
            if (!value(v)) return std::nullopt;
            auto n = number(v);
            if (!n || *n < 0 || *n > 1e7) {
                fail(error, "--seconds needs a number of seconds from 0 to 10000000: " + v);
                return std::nullopt;
            }
            o.seconds = *n;
        } else if (arg == "--zoom") {
            if (!value(v)) return std::nullopt;
            auto n = number(v);
            // The range is tested on the double, before the narrowing to float, and both limits
            // are themselves accepted.
            if (!n || *n < 0.1 || *n > 8) {
                fail(error, "--zoom needs a number from 0.1 to 8: " + v);
                return std::nullopt;
            }
            o.zoom = float(*n);
        } else {
            // A bare word ends here too, as does an empty or null argument: a publication folder
            // is taken only after --book.
            fail(error, "unknown option " + std::string(arg));
            return std::nullopt;
        }
    }
    return o;
}
