#pragma once
// The component of a counter: a label showing one whole number that the
// counter behaviours raise ("FUNCTION_COUNTER_PLUS"), lower
// ("FUNCTION_COUNTER_MINUS") and set back ("FUNCTION_COUNTER_RESET").
//
// A counter keeps its own count (`selfValue`, which starts at the record's
// minimum each time the page object is made) or, when its record is global,
// shares the book-wide `totalCount` with every other global counter. The
// shared count is -1 ("unset") at start-up and again each time a book is
// opened (resetGlobal); the first global counter made while it is unset sets
// it to its own minimum. Every operation clamps with the limits of the
// counter that performs it.
//
// After a raise or a lowering the counter runs its own behaviours whose
// event is "BEHAVIOR_ON_COUNTER_NUMBER" and whose event value is the new
// count, in authored order, until one of them changes the page. A reset
// runs none. Nothing else of the base is overridden: a tap on the label runs
// the base tap events.
#include "page/Component.h"

#include "platform/gfx/Color.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CounterEntity;
namespace ui { class Label; }

class CounterComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CounterComponent();

public:
    ~CounterComponent() override;

    // The event a counter runs for a count reached.
    static constexpr const char* kCounterNumberEvent = "BEHAVIOR_ON_COUNTER_NUMBER";

    // Builds the label from the record (a CounterEntity; any other record
    // leaves the component without a view) and shows the starting count.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // Adds the amount (no lower limit; clamped to `maxValue` above), shows
    // and fits the count, then runs the counter events.
    void addCount(int value) override;
    // Subtracts the amount (no upper limit; clamped to `minValue` below),
    // shows and fits the count, then runs the counter events.
    void delCount(int value) override;
    // Back to `minValue`; shows and fits; runs no counter event.
    void reset() override;
    // Runs the behaviours of the current count (see above).
    void checkBehavior();
    // Sizes the label to fit its text.
    void delayToFit();

    // The count this counter shows and works on: the shared count for a
    // global counter, its own otherwise.
    int count() const;

    // Colour text as six hexadecimal digits "RRGGBB", blanks around it and
    // a leading "0x"/"0X" allowed, any case; anything else gives opaque 50 %
    // grey (a leading "#" included). A pair that is not two hexadecimal
    // digits reads its leading hexadecimal digits (none: 0).
    static gfx::Color colorWithHexString(std::string_view text);

    // The book-wide shared count back to unset. The book calls it when it
    // opens.
    static void resetGlobal();
    // The shared count; -1 while unset.
    static std::int32_t totalCount();
    static void setTotalCount(std::int32_t value);

    // ---- fields ----
    bool isGlobal = false;
    base::Strong<ui::Label> display;   // owned; also the root view
    int selfValue = 0;
    std::shared_ptr<CounterEntity> counterEntity;

    void setIsGlobal(bool value) { isGlobal = value; }
    void setSelfValue(int value) { selfValue = value; }

protected:
    void teardown() override;

private:
    // Shows the count as a decimal number.
    void showCount();
    void setCount(std::int64_t value);
    int minValue() const;
    int maxValue() const;
};
