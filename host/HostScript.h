#pragma once
// The host's input scripts: one command a line, run on the main loop's
// virtual clock against whatever windows are on the screen.
//
//   wait S                   advance the clock by S seconds
//   tap X Y                  one finger down and up at (X, Y)
//   swipe left|right|up|down a quick 300-point stroke through the screen's
//                            centre, in the direction the finger moves
//   drag X1 Y1 X2 Y2 [S]     a finger from (X1, Y1) to (X2, Y2) over S
//                            seconds (0.3 when left out)
//   pinch X Y SCALE [S]      two fingers about (X, Y), 100 points apart,
//                            moving to SCALE times that over S seconds
//                            (0.3 when left out)
//   key left|right|home|back|escape
//                            the window's page keys: the open book's
//                            previous, next or home page, or back to the
//                            page before in its go-back history; escape
//                            closes a popup with a text field (while one is
//                            open no key turns a page)
//   type TEXT                type the rest of the line (words joined by one
//                            space) into the first responder
//   enter                    the Return key: a search bar searches
//   rotate O                 turn the device to orientation O (1 to 6)
//   memory NAME              write the process's resident memory to the
//                            event log and the output ("memory NAME
//                            rss=<kB>"), for soak runs
//   shot NAME                write the screen to NAME.png in the shots folder
//   settle [S]               wait until the open book is at rest (see
//                            HostCheck::atRest: the launch over, no turn
//                            running or waiting, an EPUB book counted and
//                            its page drawn), the clock moving as in a
//                            wait; the script fails when it is not within S
//                            seconds (60 when left out)
//   check [PAGE]             log whether the open book is in step ("host
//                            check page=... turner=idle ...", see
//                            host/HostCheck.h); the script fails here when
//                            a part is out of step, or when PAGE is given
//                            and another page is shown; during the launch
//                            screen it logs "host check waits for the
//                            launch" and checks once the first page shows
//
// Taps, swipes, drags, pinches, keys and rotations are written to the event
// log ("host tap 230 678", "host rotate 3 interface=3": the interface
// orientation after the turn tells whether the screen followed).
//
// Points are upright screen points, as a screenshot shows them. Blank lines
// and lines starting with "#" are skipped. Anything else is an error that
// names its line. Waits and drag times are bounded, so a script cannot keep
// the host busy for ever.
#include "platform/gfx/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HostScriptError {
    int line = 0;          // 1-based; 0 when no line is at fault (a missing file)
    std::string message;   // "line 3: unknown command \"jump\""
};

struct HostScriptCommand {
    enum class Kind { Wait, Tap, Swipe, Drag, Pinch, Key, Type, Enter, Rotate, Shot, Memory, Check, Settle };
    enum class Direction { Left, Right, Up, Down };

    Kind kind = Kind::Wait;
    int line = 0;
    double seconds = 0;          // wait, drag, pinch; settle: the longest wait
    gfx::Point from, to;         // tap (from), drag, pinch (from: the centre)
    float scale = 1;             // pinch
    Direction direction = Direction::Left;
    int orientation = 1;         // rotate
    std::string name;            // shot, without ".png"; key; memory; type: the text; check: the page
};

class HostScript {
public:
    // The longest wait and the longest drag a script may ask for, in seconds.
    static constexpr double kMaxWait = 3600;
    static constexpr double kMaxDrag = 60;
    // Longer files are refused.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;
    // A swipe: its length in points, its time and its steps.
    static constexpr float kSwipeLength = 300;
    static constexpr double kSwipeSeconds = 0.15;
    static constexpr int kSwipeSteps = 6;
    static constexpr double kDefaultDragSeconds = 0.3;
    static constexpr int kDragSteps = 10;
    // A pinch: the fingers' first distance and the bounds of its scale.
    static constexpr float kPinchDistance = 100;
    static constexpr double kMinPinchScale = 0.05;
    static constexpr double kMaxPinchScale = 20;
    // A check during the launch screen waits for the first page in steps of
    // this many seconds, at most kMaxLaunchWait seconds.
    static constexpr double kLaunchStep = 0.1;
    static constexpr double kMaxLaunchWait = 60;
    // `settle` looks at the book every this many seconds, at most
    // kDefaultSettle seconds unless the script says how long.
    static constexpr double kSettleStep = 0.05;
    static constexpr double kDefaultSettle = 60;

    // None (and the error) on the first line that cannot be read.
    static std::optional<HostScript> parse(std::string_view text, HostScriptError* error = nullptr);
    static std::optional<HostScript> load(const std::string& path, HostScriptError* error = nullptr);

    const std::vector<HostScriptCommand>& commands() const { return commands_; }

    // Runs every command in order on the main run loop, which must be on
    // the virtual clock, writing shots into `shotsDir` (made when missing).
    // Stops at the first shot that cannot be written: false and the error.
    // The paths of the shots written are added to `written`, and the lines
    // of the memory command to `notes`. When `stop`
    // is given and answers YES before a command, the run ends there (with
    // success): the host quit.
    bool run(const std::string& shotsDir, HostScriptError* error = nullptr,
             std::vector<std::string>* written = nullptr, const std::function<bool()>& stop = {},
             std::vector<std::string>* notes = nullptr) const;

    // The process's resident memory in kB (0 when it cannot be read).
    static long residentKilobytes();

private:
    std::vector<HostScriptCommand> commands_;
};
