/*
 * Runs a timer's count and label, and carries a static timer's state from one page to the next.
 * initWithEntity sets the starting state and may resume a stored count. startCount opens a tick
 * source whose ticks reach onTimer, which moves totalTime and mt, redraws, and calls timerStop at
 * the end. The running flag decides whether a tick counts, while _isPaused and _isLastStaticPlay
 * tell startCount to keep the current count. Static timers share one stored entry, written by
 * unloadView and removed by timerStop.
 */
#include "components/exercise/TimerComponent.h"

#include "components/exercise/CounterComponent.h"
#include "components/exercise/TimerEntity.h"

#include "page/KXContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/TickThread.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TimerComponent::TickSourceMaker& tickSourceMaker() {
    static TimerComponent::TickSourceMaker maker;
    return maker;
}

// A stored flag: a boolean or integer number; anything else is not one.
std::optional<bool> storedFlag(const base::Value& v) {
    if (v.kind() == base::Value::Kind::Bool || v.kind() == base::Value::Kind::Int) return v.asBool();
    return std::nullopt;
}

// A stored whole number: an integer, or a finite real cut toward zero.
std::optional<int> storedInt(const base::Value& v) {
    if (v.kind() == base::Value::Kind::Int) {
        return static_cast<int>(std::clamp<std::int64_t>(v.asInt64(), std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    }
    if (v.kind() == base::Value::Kind::Real && std::isfinite(v.asDouble())) return base::toIntSaturating(v.asDouble());
    return std::nullopt;
}

// Saturating sums of whole seconds.
int addSeconds(int a, std::int64_t b) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t(a) + b, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

TimerComponent::TimerComponent() = default;
TimerComponent::~TimerComponent() = default;

gfx::Color TimerComponent::colorWithHexString(std::string_view text) {
    return CounterComponent::colorWithHexString(text);
}

// One maker serves all timers. It is looked up when a count starts, so a new maker does not change
// a source already ticking.
void TimerComponent::setTickSourceMaker(TickSourceMaker maker) { tickSourceMaker() = std::move(maker); }

void TimerComponent::resetGlobal() {
    auto& defaults = base::UserDefaults::standard();
    defaults.remove(kStaticTimerInfoKey);
    defaults.synchronize();
}

std::optional<TimerComponent::StaticInfo> TimerComponent::staticInfo() {
    const base::Value stored = base::UserDefaults::standard().get(kStaticTimerInfoKey);
    if (stored.kind() != base::Value::Kind::Dict) return std::nullopt;
    const auto paused = storedFlag(stored.get("isPaused"));
    const auto over = storedFlag(stored.get("isPlayOver"));
    const auto total = storedInt(stored.get("totalTime"));
    const auto hundredths = storedInt(stored.get("mt"));
    const base::Value& date = stored.get("date");
    // One missing or mistyped field rejects the whole entry, so a count is never restored from a
    // partial state.
    if (!paused || !over || !total || !hundredths || date.kind() != base::Value::Kind::Date) return std::nullopt;
    StaticInfo info;
    info.isPaused = *paused;
    info.isPlayOver = *over;
    info.totalTime = *total;
    info.mt = std::clamp(*hundredths, 0, 99);
    info.date = date.dateSeconds();
    return info;
}

void TimerComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    timerEntity = std::dynamic_pointer_cast<TimerEntity>(entity);
    if (!timerEntity) return;
    const TimerEntity& e = *timerEntity;

    display = ui::Label::create();
    display->setFont(gfx::Font::system(float(e.fontSize)));
    display->setTextColor(colorWithHexString(e.color));
    display->setBackgroundColor(gfx::Color::clear());
    display->setTextAlignment(gfx::TextAlignment::Left);
    setUicomponent(display);
    auto weak = weakSelf<TimerComponent>();
    display->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));

    // These values must be set before loadLastStaticInfo, which overwrites the count and compares
    // it with maxValue.
    maxValue = base::toIntSaturating(e.maxValue);
    isStatic = e.isStatic;
    isMS = e.isMilliCount;
    isDesOrder = e.isDesOrder;
    mt = 0;
    _isPlayOver = true;
    if (isDesOrder) {
        _step = -1;
        totalTime = maxValue;
    } else {
        _step = 1;
        totalTime = 0;
    }
    timeInterval = isMS ? 0.01 : 1.0;

    loadLastStaticInfo();
    // A paused count restored above has already drawn itself and keeps its text; a resumed one
    // shows the start text until its first tick.
    if (display->text().empty()) showStartText();
    TRACE("timer_maxValue:%d", maxValue);
}

std::string TimerComponent::startText() const {
    // The width of two pads with a blank: a maximum of 5 gives " 5:00" and 12 gives "12:00".
    if (isMS) return isDesOrder ? base::formatC("%2d:00", maxValue) : std::string("0:00");
    return base::formatC("%d", isDesOrder ? maxValue : 0);
}

void TimerComponent::showStartText() {
    if (display) display->setText(startText());
}

void TimerComponent::showCount() {
    if (isMS)
        setdisplay1(totalTime);
    else if (display)
        display->setText(base::formatC("%d", totalTime));
}

void TimerComponent::setdisplay1(int seconds) {
    if (!display) return;
    display->setText(base::formatC("%d:", seconds) + base::formatC(mt < 10 ? "0%d" : "%d", mt));
}

void TimerComponent::loadLastStaticInfo() {
    if (!isStatic) return;
    const auto info = staticInfo();
    if (!info) return;
    _isPaused = info->isPaused;
    _isPlayOver = info->isPlayOver;
    totalTime = info->totalTime;
    mt = info->mt;
    // A finished state is taken over without setting _isLastStaticPlay, so it does not make the
    // next play keep the old count.
    if (_isPlayOver) return;
    _isLastStaticPlay = true;
    if (_isPaused) {
        showCount();
        return;
    }
    // Whole seconds since the state was stored; a clock set back counts as
    // no time.
    const double passed = base::RunLoop::main().wallNow() - info->date;
    const std::int64_t seconds = passed > 0 ? base::toInt64Saturating(passed) : 0;
    // Counting down, 30 left and 12 seconds away resumes at 18; 30 or more away puts the count
    // back to the maximum, not running and with no end reported. Counting up to 60, 50 stored and
    // 12 away passes the end and goes back to 0.
    if (isDesOrder) {
        totalTime = addSeconds(totalTime, -seconds);
        if (totalTime > 0) {
            startCount(false);
        } else {
            totalTime = maxValue;
            mt = 0;
        }
    } else {
        totalTime = addSeconds(totalTime, seconds);
        if (totalTime < maxValue) {
            startCount(false);
        } else {
            totalTime = 0;
            mt = 0;
        }
    }
}

void TimerComponent::startTicking() {
    auto& make = tickSourceMaker();
    timer = make ? make() : base::makeTickSource();
    if (!timer) return;
    auto weak = weakSelf<TimerComponent>();
    timer->start(timeInterval, [weak] {
        auto me = weak.lock();
        // A tick that was on its way when the count stopped is dropped.
        if (me && me->running) me->onTimer();
    });
}

void TimerComponent::stopTicking() {
    // Cleared before the source is stopped, so a tick already handed to the main loop finds it
    // false and is dropped.
    running = false;
    if (timer) timer->stop();
    timer.reset();
}

void TimerComponent::startCount(bool report) {
    if (running || !timerEntity) return;
    running = true;
    startTicking();
    // Both flags are read here and cleared just below, so they keep the count for one start only.
    // Only totalTime is reset; stop and a count's own end leave mt at 0.
    if (!_isPaused && !_isLastStaticPlay) totalTime = isDesOrder ? maxValue : 0;
    _isLastStaticPlay = false;
    _isPaused = false;
    _isPlayOver = false;
    if (!report) return;
    // During creation the component has no container yet: nothing to tell.
    if (auto owner = container()) owner->onPlay();
}

void TimerComponent::play() { startCount(true); }

void TimerComponent::pause() {
    if (!running) return;
    _isPaused = true;
    stopTicking();
}

void TimerComponent::stop() {
    stopTicking();
    _isPlayOver = true;
    _isPaused = false;
    totalTime = 0;
    mt = 0;
    showStartText();
}

void TimerComponent::onTimer() {
    if (!running) return;
    bool ended = false;
    if (maxValue <= 0) {
        // A count with no length ends at its first tick, showing 0.
        totalTime = 0;
        mt = 0;
        ended = true;
    } else if (atOrPastEnd()) {
        // A count restored at or beyond its end (a stored count over a
        // smaller maximum, or below zero) would never meet its end exactly:
        // it ends now, showing its end.
        totalTime = isDesOrder ? 0 : maxValue;
        mt = 0;
        ended = true;
    } else if (!isMS) {
        // Counting down from 3 shows 2, 1, 0 and ends on the third tick. Testing for the exact end
        // is enough because atOrPastEnd has already caught counts beyond it.
        totalTime = addSeconds(totalTime, _step);
        ended = isDesOrder ? totalTime == 0 : totalTime == maxValue;
    } else {
        // Counting up to 60, 12:98 is followed by 13:00, and 59:98 by 60:00, which ends. Counting
        // down from 5, the first tick takes mt to -1 and shows 4:99; 0:01 is followed by 0:00,
        // which ends.
        mt += _step;
        if (!isDesOrder) {
            if (mt > 98) {
                totalTime = addSeconds(totalTime, 1);
                if (totalTime <= maxValue) mt = 0;
                if (totalTime >= maxValue) {
                    totalTime = maxValue;
                    ended = true;
                }
            }
        } else if (mt < 1) {
            totalTime = addSeconds(totalTime, -1);
            if (totalTime >= 0) {
                mt = 99;
            } else {
                totalTime = 0;
                ended = true;
            }
        }
    }
    // Drawn before the end is reported, so the label already shows the last value when the
    // container acts on it.
    showCount();
    if (ended) timerStop();
}

bool TimerComponent::atOrPastEnd() const {
    // A descending count at 0 seconds with 40 hundredths left still runs; at 0:00 it is over.
    if (isDesOrder) return totalTime < 0 || (totalTime == 0 && mt <= 0);
    return totalTime >= maxValue;
}

void TimerComponent::timerStop() {
    _isPlayOver = true;
    _isPaused = false;
    // Must come before onPlayEnd: startCount returns at once while running is true, so an end
    // behaviour that plays the timer again would have no effect.
    stopTicking();
    // The entry goes before the end is reported: an end behaviour that
    // turns the page then leaves the finished state this page stores.
    if (isStatic) resetGlobal();
    if (auto owner = container()) owner->onPlayEnd();
}

void TimerComponent::unloadView() {
    stopTicking();
    if (!isStatic || !timerEntity) return;
    base::Value info;
    // A count that was running is stored with isPaused false, since stopTicking leaves that flag
    // alone; the next static timer therefore counts on from the stored date.
    info.set("isPaused", base::Value(_isPaused));
    info.set("isPlayOver", base::Value(_isPlayOver));
    info.set("totalTime", base::Value(totalTime));
    info.set("mt", base::Value(mt));
    info.set("date", base::Value::date(base::RunLoop::main().wallNow()));
    auto& defaults = base::UserDefaults::standard();
    defaults.set(kStaticTimerInfoKey, info);
    defaults.synchronize();
}

void TimerComponent::teardown() {
    stopTicking();
    if (display) display->removeFromSuperview();
    display.reset();
    // The label is held as both display and uicomponent, so both are cleared to let it go.
    uicomponent.reset();
    timerEntity.reset();
    Component::teardown();
}
