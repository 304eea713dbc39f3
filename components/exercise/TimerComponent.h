#pragma once
// The component of a timer: a label counting whole seconds, or seconds and
// hundredths ("12:05"), up from 0 to the maximum or down from it to 0.
//
// The page plays, pauses and stops it like a medium. A start that takes
// effect tells the container `onPlay`; the end of the count tells it
// `onPlayEnd`; pausing and stopping report nothing (the container takes the
// run off the page's play count itself).
//
// Ticks come from a tick source (platform/base/TickThread.h): on the host a
// thread of its own that hands every tick to the main loop, in tests the
// main loop's virtual clock. All counting, the label, the end report and the
// stored state change on the main thread. The running state is set at once
// by play and cleared at once by pause, stop, the end and unloadView, so a
// tick arriving after that is dropped, and a second play while running
// starts no second source.
//
// A static timer saves its state under the user default "StaticTimerInfo"
// when its page goes (unloadView), and the next static timer made restores
// it and counts the whole seconds that passed in between. The entry is
// removed when a static count ends and each time a book opens (resetGlobal).
#include "page/Component.h"

#include "platform/base/Value.h"
#include "platform/gfx/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TimerEntity;
namespace base { class TickSource; }
namespace ui { class Label; }

class TimerComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TimerComponent();

public:
    ~TimerComponent() override;

    // The user-defaults key of the state a static timer hands on.
    static constexpr const char* kStaticTimerInfoKey = "StaticTimerInfo";

    // Builds the label from the record (a TimerEntity; any other record
    // leaves the component without a view), restores a static timer's state
    // and shows the start text.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // Starts or resumes the count; nothing while it runs.
    void play() override;
    // Only while running: keeps the count and stops ticking.
    void pause() override;
    // Stops ticking and resets the count and its label to the start.
    void stop() override;
    // The page goes: stops ticking; a static timer stores its state.
    void unloadView() override;
    // On the book's launch page the object plays this many seconds.
    float startPageTime() override { return float(maxValue); }

    // Restores a static timer's state from the stored entry, if any.
    void loadLastStaticInfo();
    // One tick.
    void onTimer();
    // Shows "<seconds>:<hundredths>" with two digits of hundredths.
    void setdisplay1(int seconds);
    // Ends a count that reached its end and reports it.
    void timerStop();
    // The count lies at or beyond where it ends (only a restored count can).
    bool atOrPastEnd() const;

    // The colour rule of the counter.
    static gfx::Color colorWithHexString(std::string_view text);

    // Removes the static timer state and writes the defaults through. The
    // book calls it when it opens.
    static void resetGlobal();

    // The stored static state, when the entry is a record of the expected
    // form; none otherwise.
    struct StaticInfo {
        bool isPaused = false;
        bool isPlayOver = false;
        int totalTime = 0;
        int mt = 0;
        double date = 0;   // seconds since 1970
    };
    static std::optional<StaticInfo> staticInfo();

    // Where ticks come from. The default follows the main loop's clock
    // (base::makeTickSource); tests may count or replace the sources made.
    // An empty maker restores the default.
    using TickSourceMaker = std::function<std::unique_ptr<base::TickSource>()>;
    static void setTickSourceMaker(TickSourceMaker maker);

    // YES while the count runs.
    bool isRunning() const { return running; }
    // The text the label shows before the count has run.
    std::string startText() const;

    // ---- fields ----
    int totalTime = 0;
    int _step = 1;
    bool _isLastStaticPlay = false;
    bool _isPlayOver = true;
    bool _isPaused = false;
    bool isStatic = false;
    bool isMS = false;
    bool isDesOrder = false;
    base::Strong<ui::Label> display;   // owned; also the root view
    std::unique_ptr<base::TickSource> timer;   // the running source; none when not running
    int maxValue = 0;
    int mt = 0;
    double timeInterval = 1.0;
    std::shared_ptr<TimerEntity> timerEntity;

protected:
    void teardown() override;

private:
    // Starts the count; tells the container when `report`.
    void startCount(bool report);
    void startTicking();
    void stopTicking();
    void showStartText();
    void showCount();

    bool running = false;
};
