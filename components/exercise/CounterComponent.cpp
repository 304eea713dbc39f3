/*
 * Shows a whole number in a label and changes it within the limits of its record. A raise or
 * lowering computes in 64 bits, applies one limit, stores through setCount, refreshes and fits the
 * label, and last runs the matching behaviours. Global counters share one variable in this file,
 * while showCount refreshes just the label of the counter that acted. Without a CounterEntity
 * there is no label and the operations return at once.
 */
#include "components/exercise/CounterComponent.h"

#include "components/exercise/CounterEntity.h"

#include "book/KXBehaviorEntity.h"
#include "page/KXContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The shared count of the global counters; -1 while unset. Main thread only.
std::int32_t gTotalCount = -1;

constexpr double kFitDelay = 0.1;

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for one character of its own.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte tell how many bytes follow: 0xC3 gives 1, 0xE4 gives 2.
        // A stray following byte such as 0xA9 gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        // A sequence cut off by the end of the text is caught here, before the loop below could
        // read past it.
        if (extra < 0 || i + std::size_t(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the first byte is skipped, so the bytes after it are tried again as starts of
            // their own.
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// Lower-case digits are not accepted; colorWithHexString raises the text to upper case first.
int hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'A' && c <= 'F') return int(c - 'A') + 10;
    return -1;
}

// The leading hexadecimal digits of a two-character pair (none: 0).
int hexPair(char32_t a, char32_t b) {
    const int high = hexDigit(a);
    if (high < 0) return 0;
    const int low = hexDigit(b);
    return low < 0 ? high : high * 16 + low;
}

} // namespace

CounterComponent::CounterComponent() = default;
CounterComponent::~CounterComponent() = default;

void CounterComponent::resetGlobal() { gTotalCount = -1; }
std::int32_t CounterComponent::totalCount() { return gTotalCount; }
void CounterComponent::setTotalCount(std::int32_t value) { gTotalCount = value; }

gfx::Color CounterComponent::colorWithHexString(std::string_view text) {
    const gfx::Color grey = gfx::Color::gray();
    std::vector<char32_t> s = codePoints(text);
    while (!s.empty() && base::isBlankCodePoint(s.front())) s.erase(s.begin());
    while (!s.empty() && base::isBlankCodePoint(s.back())) s.pop_back();
    for (char32_t& c : s)
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    // This check also makes the prefix test below safe to index. "0xFF80" passes it with six
    // characters, loses its prefix and is then grey for having four left.
    if (s.size() < 6) return grey;
    if (s[0] == '0' && s[1] == 'X') s.erase(s.begin(), s.begin() + 2);
    if (s.size() != 6) return grey;
    const int r = hexPair(s[0], s[1]);
    const int g = hexPair(s[2], s[3]);
    const int b = hexPair(s[4], s[5]);
    return gfx::Color::fromRGBA(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

void CounterComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    counterEntity = std::dynamic_pointer_cast<CounterEntity>(entity);
    if (!counterEntity) return;
    const CounterEntity& e = *counterEntity;

    display = ui::Label::create();
    display->setTextAlignment(gfx::TextAlignment::Left);
    display->setFont(gfx::Font::system(float(e.fontSize)));
    display->setTextColor(colorWithHexString(e.fontColor));
    display->setBackgroundColor(gfx::Color::clear());
    setUicomponent(display);

    isGlobal = e.isGlobal;
    if (isGlobal) {
        // Only an unset shared count takes this minimum. If another counter has left it at 7, this
        // one starts by showing 7, even when that lies outside its own limits.
        if (gTotalCount == -1) gTotalCount = e.minValue;
    } else {
        selfValue = e.minValue;
    }
    showCount();

    // The callbacks hold a weak handle, so neither the tap nor the delayed fit calls into a
    // component that is gone.
    auto weak = weakSelf<CounterComponent>();
    display->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
    base::RunLoop::main().performAfter(kFitDelay, weak, [weak] {
        if (auto me = weak.lock()) me->delayToFit();
    });
}

int CounterComponent::count() const { return isGlobal ? gTotalCount : selfValue; }

int CounterComponent::minValue() const { return counterEntity ? counterEntity->minValue : 0; }
int CounterComponent::maxValue() const { return counterEntity ? counterEntity->maxValue : 0; }

// Sums beyond 32 bits saturate instead of wrapping.
void CounterComponent::setCount(std::int64_t value) {
    const auto clamped = static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max()));
    if (isGlobal)
        gTotalCount = clamped;
    else
        selfValue = clamped;
}

void CounterComponent::showCount() {
    if (display) display->setText(base::formatC("%d", count()));
}

void CounterComponent::delayToFit() {
    if (display) display->sizeToFit();
}

void CounterComponent::addCount(int value) {
    if (!counterEntity) return;
    const int before = count();
    // Widened before adding, since 2147483640 + 100 does not fit in 32 bits.
    std::int64_t after = std::int64_t(before) + value;
    if (isGlobal) {
        TRACE("beforeCount = %d", before);
        TRACE("AfterCount = %d", static_cast<int>(std::clamp<std::int64_t>(
                                     after, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    // With a maximum of 10, 8 + 5 gives 13 and is stored as 10. A shared count of 50 also drops to
    // 10 when this counter adds 1.
    if (after > maxValue()) after = maxValue();
    setCount(after);
    if (isGlobal) TRACE("final = %d", count());
    showCount();
    delayToFit();
    // Kept last because a behaviour may change the page; by now the count is stored and the label
    // is up to date.
    checkBehavior();
}

void CounterComponent::delCount(int value) {
    if (!counterEntity) return;
    std::int64_t after = std::int64_t(count()) - value;
    // With a minimum of 0, 2 − 5 gives −3 and is stored as 0.
    if (after < minValue()) after = minValue();
    setCount(after);
    showCount();
    delayToFit();
    checkBehavior();
}

void CounterComponent::reset() {
    if (!counterEntity) return;
    // For a global counter this sets the shared count, so the other global counters then work from
    // this one's minimum.
    setCount(minValue());
    showCount();
    delayToFit();
}

void CounterComponent::checkBehavior() {
    auto record = containerEntity();
    if (isGlobal)
        TRACE("counter \"%s\" global count %d limits %d..%d", record ? record->entityid.c_str() : "", count(),
              minValue(), maxValue());
    auto owner = container();
    if (!record || !owner) return;
    // The list is copied: a behaviour may change the page and the record's
    // list with it.
    const auto behaviors = record->behaviors;
    for (const auto& behavior : behaviors) {
        if (!behavior || behavior->eventName != kCounterNumberEvent) continue;
        // The count is read again for each entry: if a behaviour moves it from 5 to 6, the entries
        // after it are compared with 6.
        if (base::readInt(behavior->behaviorValue) != count()) continue;
        if (owner->runBehaviorWithEntity(*behavior)) return;
    }
}

// Both handles to the label are let go, and clearing the record makes a later addCount, delCount
// or reset return without effect.
void CounterComponent::teardown() {
    if (display) display->removeFromSuperview();
    display.reset();
    uicomponent.reset();
    counterEntity.reset();
    Component::teardown();
}
