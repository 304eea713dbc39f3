/*
 * Turns script text into a list of checked commands and then plays that list against the running
 * application. Parsing cuts each line into words, and readLine makes one HostScriptCommand of
 * them, with LineReader holding the words and the first complaint. One bad line rejects the whole
 * script, so a script that is partly wrong never starts. run then walks the commands in order,
 * sends touches and keys through the toolkit and moves the main loop's virtual clock, by zero
 * seconds where only pending work is to be done. Shots, memory lines and errors go back through
 * the caller's pointers.
 */
#include "host/HostScript.h"

#include "host/HostCheck.h"
#include "host/HostInput.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/media/MoviePlayer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Touches.h"
#include "platform/web/Browser.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Screen points further out than this are refused: they cannot be on any
// screen and would only feed huge numbers to the float geometry.
constexpr double kMaxCoordinate = 100000;

// The words are views into `line`, so the script text must outlive them; readLine copies what a
// command keeps. Runs of blanks give no empty words, which lets parse look at the first character
// of w[0] unchecked.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word as a finite number.
std::optional<double> scriptNumber(std::string_view word) {
    double v = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;   // from_chars takes no plus sign
    auto [end, ec] = std::from_chars(first, last, v);
    // `end != last` refuses a number with something behind it, such as "5px". from_chars also
    // reads "inf" and "nan"; a nan must stop here, since it would pass both range comparisons in
    // value().
    if (ec != std::errc() || end != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Control bytes become '?', so a word from the script cannot break the one-line error message.
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without the cast.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) out += '?';
        else out += c;
    }
    return out + "\"";
}

// One script line while it is read: w[0] is the command, the rest its arguments. The methods
// answer false or nothing on failure and leave the reason in `problem`, which parse passes on with
// the line number.
struct LineReader {
    int line;
    std::vector<std::string_view> w;
    std::string problem;

    // Keeps the first message only, so a later failure cannot replace it. The false it returns
    // lets a caller fail and return in one statement.
    bool fail(std::string message) {
        if (problem.empty()) problem = std::move(message);
        return false;
    }
    // Counts the words after the command: "drag 1 2 3 4 0.5" has six words, so n is 5. Must be
    // called before value() and point(), which index w without a bounds check.
    bool arity(std::size_t min, std::size_t max, const char* usage) {
        std::size_t n = w.size() - 1;
        if (n < min || n > max) return fail(std::string("expected \"") + usage + "\"");
        return true;
    }
    // Both bounds are allowed: with 0 to 3600, a wait of 3600 passes and 3600.5 does not.
    std::optional<double> value(std::size_t i, const char* what, double min, double max) {
        auto v = scriptNumber(w[i]);
        if (!v) {
            fail(std::string(what) + " is not a number: " + quoted(w[i]));
            return std::nullopt;
        }
        if (*v < min || *v > max) {
            char range[96];
            std::snprintf(range, sizeof range, " must lie between %g and %g: ", min, max);
            fail(std::string(what) + range + quoted(w[i]));
            return std::nullopt;
        }
        return v;
    }
    // Reads words i and i + 1. Narrowing to float cannot overflow, as both values are already held
    // within kMaxCoordinate.
    std::optional<gfx::Point> point(std::size_t i) {
        auto x = value(i, "x", -kMaxCoordinate, kMaxCoordinate);
        if (!x) return std::nullopt;
        auto y = value(i + 1, "y", -kMaxCoordinate, kMaxCoordinate);
        if (!y) return std::nullopt;
        return gfx::Point{float(*x), float(*y)};
    }
};

// Needs at least one word, which parse makes sure of. Each branch checks the word count, then the
// values, and returns nothing with r.problem set at the first failure. run relies on these checks
// and does not repeat them.
std::optional<HostScriptCommand> readLine(LineReader& r) {
    using Kind = HostScriptCommand::Kind;
    using Dir = HostScriptCommand::Direction;
    HostScriptCommand c;
    c.line = r.line;
    std::string_view verb = r.w[0];
    if (verb == "wait") {
        c.kind = Kind::Wait;
        if (!r.arity(1, 1, "wait SECONDS")) return std::nullopt;
        auto s = r.value(1, "the wait", 0, HostScript::kMaxWait);
        if (!s) return std::nullopt;
        c.seconds = *s;
    } else if (verb == "tap") {
        c.kind = Kind::Tap;
        if (!r.arity(2, 2, "tap X Y")) return std::nullopt;
        auto p = r.point(1);
        if (!p) return std::nullopt;
        c.from = *p;
    } else if (verb == "swipe") {
        c.kind = Kind::Swipe;
        if (!r.arity(1, 1, "swipe left|right|up|down")) return std::nullopt;
        std::string_view d = r.w[1];
        if (d == "left") c.direction = Dir::Left;
        else if (d == "right") c.direction = Dir::Right;
        else if (d == "up") c.direction = Dir::Up;
        else if (d == "down") c.direction = Dir::Down;
        else {
            r.fail("unknown swipe direction " + quoted(d) + " (left, right, up or down)");
            return std::nullopt;
        }
    } else if (verb == "drag") {
        c.kind = Kind::Drag;
        if (!r.arity(4, 5, "drag X1 Y1 X2 Y2 [SECONDS]")) return std::nullopt;
        auto a = r.point(1);
        if (!a) return std::nullopt;
        auto b = r.point(3);
        if (!b) return std::nullopt;
        c.from = *a;
        c.to = *b;
        // Stands unless a sixth word is given: "drag 10 20 30 40" takes 0.3 seconds, "drag 10 20
        // 30 40 1" takes 1.
        c.seconds = HostScript::kDefaultDragSeconds;
        if (r.w.size() == 6) {
            auto s = r.value(5, "the drag time", 0, HostScript::kMaxDrag);
            if (!s) return std::nullopt;
            c.seconds = *s;
        }
    } else if (verb == "pinch") {
        c.kind = Kind::Pinch;
        if (!r.arity(3, 4, "pinch X Y SCALE [SECONDS]")) return std::nullopt;
        auto p = r.point(1);
        if (!p) return std::nullopt;
        // The lower bound above zero keeps the two fingers apart at the end: from 100 points, 0.05
        // leaves 5 points and 20 gives 2000.
        auto scale = r.value(3, "the pinch scale", HostScript::kMinPinchScale, HostScript::kMaxPinchScale);
        if (!scale) return std::nullopt;
        c.from = *p;
        c.scale = float(*scale);
        c.seconds = HostScript::kDefaultDragSeconds;
        if (r.w.size() == 5) {
            auto s = r.value(4, "the pinch time", 0, HostScript::kMaxDrag);
            if (!s) return std::nullopt;
            c.seconds = *s;
        }
    } else if (verb == "key") {
        c.kind = Kind::Key;
        if (!r.arity(1, 1, "key left|right|home|back|escape")) return std::nullopt;
        std::string_view k = r.w[1];
        if (k != "left" && k != "right" && k != "home" && k != "back" && k != "escape") {
            r.fail("unknown key " + quoted(k) + " (left, right, home, back or escape)");
            return std::nullopt;
        }
        c.name = std::string(k);
    } else if (verb == "type") {
        c.kind = Kind::Type;
        if (r.w.size() < 2) {
            r.fail("expected \"type TEXT\"");
            return std::nullopt;
        }
        // Blanks and tabs between words shrink to one space, and those at either end of the text
        // are lost, because the line was already cut into words.
        for (std::size_t i = 1; i < r.w.size(); ++i) c.name += (i > 1 ? " " : "") + std::string(r.w[i]);
        if (!base::Files::isValidUtf8(c.name)) {
            r.fail("the text is not valid UTF-8");
            return std::nullopt;
        }
    } else if (verb == "settle") {
        c.kind = Kind::Settle;
        if (!r.arity(0, 1, "settle [SECONDS]")) return std::nullopt;
        c.seconds = HostScript::kDefaultSettle;
        if (r.w.size() == 2) {
            auto s = r.value(1, "the longest settle", 0, HostScript::kMaxWait);
            if (!s) return std::nullopt;
            c.seconds = *s;
        }
    } else if (verb == "enter") {
        c.kind = Kind::Enter;
        if (!r.arity(0, 0, "enter")) return std::nullopt;
    } else if (verb == "memory") {
        c.kind = Kind::Memory;
        if (!r.arity(1, 1, "memory NAME")) return std::nullopt;
        c.name = std::string(r.w[1]);
        if (c.name.size() > 64) {
            r.fail("the memory name is longer than 64 characters");
            return std::nullopt;
        }
    } else if (verb == "rotate") {
        c.kind = Kind::Rotate;
        if (!r.arity(1, 1, "rotate ORIENTATION")) return std::nullopt;
        auto o = r.value(1, "the orientation", 1, 6);
        if (!o) return std::nullopt;
        // The range check lets 2.5 through, and the cast below would silently cut it to 2.
        if (*o != std::floor(*o)) {
            r.fail("the orientation is not a whole number: " + quoted(r.w[1]));
            return std::nullopt;
        }
        c.orientation = int(*o);
    } else if (verb == "check") {
        c.kind = Kind::Check;
        if (!r.arity(0, 1, "check [PAGE]")) return std::nullopt;
        // Without PAGE the name stays empty, which run takes to mean that any page will do.
        if (r.w.size() == 2) {
            c.name = std::string(r.w[1]);
            if (c.name.size() > 256 || !base::Files::isValidUtf8(c.name)) {
                r.fail("the page id is not a page id: " + quoted(r.w[1]));
                return std::nullopt;
            }
        }
    } else if (verb == "shot") {
        c.kind = Kind::Shot;
        if (!r.arity(1, 1, "shot NAME")) return std::nullopt;
        std::string name(r.w[1]);
        // "shot cover.png" and "shot cover" both give the name "cover", as run adds the ending
        // itself. A bare ".png" is left alone, so the name is not emptied here.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
        // The name becomes a file in the shots folder and nothing else.
        if (!base::Files::isSafeComponent(name) || name.find('\\') != std::string::npos) {
            r.fail("the shot name must be a plain file name: " + quoted(r.w[1]));
            return std::nullopt;
        }
        c.name = std::move(name);
    } else {
        r.fail("unknown command " + quoted(verb));
        return std::nullopt;
    }
    return c;
}

// A number as the log writes it: at most three decimals, no trailing
// zeros.
std::string num(double v) {
    // The numbers logged here are held by the parser's ranges or are small constants, so 48
    // characters are ample.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    // The point stops the loop before it can eat the zeros of the whole part: "60.000" becomes
    // "60." and then "60", while "0.300" becomes "0.3".
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0001 prints as "-0.000" and is trimmed to "-0", which would look
    // odd in the log.
    return s == "-0" ? "0" : s;
}

std::string pointText(gfx::Point p) { return num(p.x) + " " + num(p.y); }

void setError(HostScriptError* error, int line, const std::string& message) {
    if (!error) return;
    error->line = line;
    error->message = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

} // namespace

// All or nothing: commands read before a bad line are dropped with the local script. Empty text is
// no error and gives a script without commands.
std::optional<HostScript> HostScript::parse(std::string_view text, HostScriptError* error) {
    if (text.size() > kMaxBytes) {
        setError(error, 0, "the script is longer than " + std::to_string(kMaxBytes) + " bytes");
        return std::nullopt;
    }
    HostScript script;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // With CRLF line ends the '\r' would stick to the last word, and "7\r" is not a number.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineReader r{lineNo, words(line), {}};
        // Indented "#" lines are skipped too, as the test looks at the first word. A "#" later in
        // the line is an ordinary word: "tap 1 2 # x" fails on its word count.
        if (r.w.empty() || r.w[0].front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        auto c = readLine(r);
        if (!c) {
            setError(error, lineNo, r.problem);
            return std::nullopt;
        }
        script.commands_.push_back(std::move(*c));
        if (end == text.size()) break;
    }
    return script;
}

std::optional<HostScript> HostScript::load(const std::string& path, HostScriptError* error) {
    // Looked at without opening it: a FIFO or a device is never waited on.
    std::error_code ec;
    // With `ec` given, a failed lookup answers false instead of throwing, so a missing path ends
    // in the same message as a folder.
    if (!std::filesystem::is_regular_file(path, ec)) {
        setError(error, 0, "cannot read the script " + path + " (missing, or not a regular file)");
        return std::nullopt;
    }
    auto text = base::Files::readText(path, kMaxBytes);
    if (!text) {
        setError(error, 0, "cannot read the script " + path + " (unreadable, or longer than " +
                               std::to_string(kMaxBytes) + " bytes)");
        return std::nullopt;
    }
    return parse(*text, error);
}

long HostScript::residentKilobytes() {
    // The second field of /proc/self/statm is the resident set in pages.
    auto text = base::Files::readText("/proc/self/statm", 4096);
    if (!text) return 0;
    long pages = 0, resident = 0;
    // The first field is read only to get to the second; both must be there for the result to
    // count.
    if (std::sscanf(text->c_str(), "%ld %ld", &pages, &resident) != 2) return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // With pages of 4096 bytes, 2500 resident pages make 2500 * 4 = 10000 kB. sysconf answers -1
    // on failure, which ends as 0.
    return pageSize > 0 ? resident * (pageSize / 1024) : 0;
}

namespace {

// A wait moves the virtual clock a frame at a time, waiting for films as
// they are opened and decoded in real time (MoviePlayer::runClockWithFilms),
// so a shot shows a film's picture, not the black before it. While the web
// engine's browser runs, its answers come in real time too, so the wait is
// then taken in short steps, each also given as much real time to let those
// answers arrive.
void waitFor(base::RunLoop& loop, double seconds) {
    // A zero wait is allowed in a script; it lets the loop do what is due now without moving the
    // clock.
    if (!(seconds > 0)) {
        loop.advance(0);
        return;
    }
    if (!web::Browser::shared().isRunning()) {
        media::MoviePlayer::runClockWithFilms(loop, loop.now() + seconds);
        return;
    }
    constexpr double kStep = 0.02;
    // The last step is whatever remains, so the clock does not overshoot: 0.05 seconds go as 0.02,
    // 0.02 and about 0.01. Each step sleeps for at least its own length, so a long wait here
    // really takes that long.
    double left = seconds;
    while (left > 0) {
        const double step = std::min(kStep, left);
        std::this_thread::sleep_for(std::chrono::duration<double>(step));
        media::MoviePlayer::runClockWithFilms(loop, loop.now() + step);
        left -= step;
    }
}

} // namespace

// A failing command ends the run at once, but what earlier commands did stays done, and shots
// already taken remain in `written`.
bool HostScript::run(const std::string& shotsDir, HostScriptError* error, std::vector<std::string>* written,
                     const std::function<bool()>& stop, std::vector<std::string>* notes) const {
    using Kind = HostScriptCommand::Kind;
    using Dir = HostScriptCommand::Direction;
    base::RunLoop& loop = base::RunLoop::main();
    // Tested before the first command, so a refused run has touched nothing.
    if (!loop.usesVirtualClock()) {
        setError(error, 0, "scripts run on the virtual clock only");
        return false;
    }
    bool madeShotsDir = false;
    for (const HostScriptCommand& c : commands_) {
        // `stop` is asked between commands, not during one, so a long wait runs to its end first.
        // This break stands outside the switch and leaves the loop; those at the end of each case
        // leave only the switch.
        if (stop && stop()) break;
        switch (c.kind) {
        case Kind::Wait:
            waitFor(loop, c.seconds);
            break;
        case Kind::Tap:
            base::logEvent("host", "tap " + pointText(c.from));
            ui::Touches::tap(c.from);
            break;
        case Kind::Swipe: {
            // Indexed by the value of HostScriptCommand::Direction, so the names must keep that
            // enum's order.
            static const char* const kNames[] = {"left", "right", "up", "down"};
            base::logEvent("host", std::string("swipe ") + kNames[static_cast<int>(c.direction)]);
            // The stroke is centred, with 150 points on either side of the middle: on a screen 768
            // points wide, a left swipe runs from x = 534 to x = 234.
            gfx::Size s = ui::Application::shared().uprightSize();
            gfx::Point mid{s.width / 2, s.height / 2};
            float h = kSwipeLength / 2;
            gfx::Point from = mid, to = mid;
            switch (c.direction) {
            case Dir::Left: from.x += h; to.x -= h; break;
            case Dir::Right: from.x -= h; to.x += h; break;
            case Dir::Up: from.y += h; to.y -= h; break;
            case Dir::Down: from.y -= h; to.y += h; break;
            }
            ui::Touches::drag(from, to, kSwipeSeconds, kSwipeSteps);
            break;
        }
        case Kind::Drag:
            base::logEvent("host", "drag " + pointText(c.from) + " " + pointText(c.to) + " " + num(c.seconds));
            ui::Touches::drag(c.from, c.to, c.seconds, kDragSteps);
            break;
        case Kind::Pinch:
            base::logEvent("host", "pinch " + pointText(c.from) + " " + num(c.scale) + " " + num(c.seconds));
            // The scale applies to the distance between the fingers: 1.5 takes them from 100 to
            // 150 points apart, 0.5 to 50.
            ui::Touches::pinch(c.from, kPinchDistance, kPinchDistance * c.scale, c.seconds, kDragSteps);
            break;
        case Kind::Key:
            HostInput::pressKey(c.name);
            // Gives the loop a turn for work the key left pending, before the next command looks
            // at the result.
            loop.advance(0);
            break;
        case Kind::Rotate:
            ui::Device::current().rotate(c.orientation);
            // Must come before the log line, so that the interface orientation written there is
            // read after the loop has had its turn.
            loop.advance(0);
            // The interface orientation tells whether the screen followed.
            base::logEvent("host", "rotate " + std::to_string(c.orientation) + " interface=" +
                                       std::to_string(ui::Application::shared().statusBarOrientation()));
            break;
        case Kind::Type:
            base::logEvent("host", "type " + c.name);
            HostInput::typeText(c.name);
            loop.advance(0);
            break;
        case Kind::Enter:
            base::logEvent("host", "enter");
            // Return goes the same way as typed text. `type` itself cannot send a newline, as
            // parse cuts the script at each one.
            HostInput::typeText("\n");
            loop.advance(0);
            break;
        case Kind::Memory: {
            // Released objects are freed at the end of a turn: one first.
            loop.advance(0);
            std::string line = "memory " + c.name + " rss=" + std::to_string(residentKilobytes());
            base::logEvent("host", line);
            // Only the note carries the unit; the log line ends with the bare number.
            if (notes) notes->push_back(line + " kB");
            break;
        }
        case Kind::Check: {
            // One turn first, so that what the last command started is under
            // way.
            loop.advance(0);
            HostReadingState state = HostCheck::read();
            if (state.launching) {
                // Nothing is in step or out of it before the first page: the
                // check is made once the launch is over.
                base::logEvent("host", "check waits for the launch");
                // About 600 rounds of 0.1 seconds at most. The state is read anew in each, so the
                // wait ends in the step that ends the launch, and the summary logged below
                // describes that moment.
                for (double waited = 0; state.launching && waited < kMaxLaunchWait; waited += kLaunchStep) {
                    loop.advance(kLaunchStep);
                    state = HostCheck::read();
                }
            }
            base::logEvent("host", "check " + state.summary);
            // Copied so that a launch that never ended and a wrong page can join what HostCheck
            // found; a single entry is enough to fail the script.
            std::vector<std::string> problems = state.problems;
            if (state.launching)
                problems.push_back("the launch did not end within " + num(kMaxLaunchWait) + " seconds");
            // Put at the front, so the message opens with the wrong page. When no page is shown it
            // reads "the page shown is none, not ...".
            if (!c.name.empty() && state.page != c.name)
                problems.insert(problems.begin(), "the page shown is " + (state.page.empty() ? "none" : state.page) +
                                                      ", not " + c.name);
            if (!problems.empty()) {
                std::string text;
                for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
                base::logEvent("host", "out of step: " + text);
                setError(error, c.line, "out of step: " + text);
                return false;
            }
            break;
        }
        case Kind::Settle: {
            // Ends on the book coming to rest (the browser's answers come in
            // real time), never on a time of its own; the bound only ends a
            // book that never settles.
            base::logEvent("host", "settle");
            loop.advance(0);
            double waited = 0;
            // Looks before it waits, so a book already at rest costs no time. The bound is tested
            // between steps: with S = 0.12 there are three waits, ending at 0.15. With S = 0 there
            // are none.
            while (!HostCheck::atRest() && waited < c.seconds) {
                waitFor(loop, kSettleStep);
                waited += kSettleStep;
            }
            // Asked again because the last step allowed may be the one that brought the book to
            // rest; reaching the bound is not a failure in itself.
            if (!HostCheck::atRest()) {
                setError(error, c.line, "the book did not come to rest within " + num(c.seconds) + " seconds");
                return false;
            }
            break;
        }
        case Kind::Shot: {
            // Done at the first shot, so a script without shots makes no folder. The flag spares
            // later shots the same look.
            if (!madeShotsDir) {
                std::string dir = shotsDir.empty() ? std::string(".") : shotsDir;
                if (!base::Files::isDirectory(dir) && !base::Files::createDirectories(dir)) {
                    setError(error, c.line, "cannot make the shots folder " + dir);
                    return false;
                }
                madeShotsDir = true;
            }
            // One turn first, so that pending layout and drawing are done.
            loop.advance(0);
            // readLine has already taken off ".png" and refused names that are not a plain file
            // name, so the name can be joined to the folder as it is.
            std::string path =
                base::Files::appendComponent(shotsDir.empty() ? std::string(".") : shotsDir, c.name + ".png");
            if (!render::Renderer::captureScreen(path)) {
                setError(error, c.line, "cannot write the screenshot " + path);
                return false;
            }
            // Added only after the capture succeeded, so a failed shot is not listed. A name used
            // twice is listed twice.
            if (written) written->push_back(path);
            break;
        }
        }
    }
    return true;
}
