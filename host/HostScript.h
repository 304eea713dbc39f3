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
//   rotate O                 turn the device to orientation O (1 to 6)
//   shot NAME                write the screen to NAME.png in the shots folder
//
// Points are upright screen points, as a screenshot shows them. Blank lines
// and lines starting with "#" are skipped. Anything else is an error that
// names its line. Waits and drag times are bounded, so a script cannot keep
// the host busy for ever.
#include "platform/gfx/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HostScriptError {
    int line = 0;          // 1-based; 0 when no line is at fault (a missing file)
    std::string message;   // "line 3: unknown command \"jump\""
};

struct HostScriptCommand {
    enum class Kind { Wait, Tap, Swipe, Drag, Rotate, Shot };
    enum class Direction { Left, Right, Up, Down };

    Kind kind = Kind::Wait;
    int line = 0;
    double seconds = 0;          // wait, drag
    gfx::Point from, to;         // tap (from), drag
    Direction direction = Direction::Left;
    int orientation = 1;         // rotate
    std::string name;            // shot, without ".png"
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

    // None (and the error) on the first line that cannot be read.
    static std::optional<HostScript> parse(std::string_view text, HostScriptError* error = nullptr);
    static std::optional<HostScript> load(const std::string& path, HostScriptError* error = nullptr);

    const std::vector<HostScriptCommand>& commands() const { return commands_; }

    // Runs every command in order on the main run loop, which must be on
    // the virtual clock, writing shots into `shotsDir` (made when missing).
    // Stops at the first shot that cannot be written: false and the error.
    // The paths of the shots written are added to `written`.
    bool run(const std::string& shotsDir, HostScriptError* error = nullptr,
             std::vector<std::string>* written = nullptr) const;

private:
    std::vector<HostScriptCommand> commands_;
};
