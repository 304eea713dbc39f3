#pragma once
// Performs the functions of authored behaviours: on the target container or
// its component, on the page turner (go to a page, go back, auto-play,
// print, share, web page, background music) or on the page controller (play
// or stop a play group). Answers YES only when the function changed the page.
//
// Every page turner and cover controller owns one and sets both links; page
// controllers and containers hold it without owning it. Both links are weak.
#include "platform/base/Object.h"

#include <functional>
#include <string>
#include <vector>

class KXBehaviorEntity;
class KXContainer;
class KXPageController;
class KXPageTurner;

class KXBehaviorController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXBehaviorController();

public:
    ~KXBehaviorController() override;

    base::Weak<KXPageTurner> flipController;           // not owned
    base::Weak<KXPageController> pageController;       // not owned

    base::Strong<KXPageTurner> getFlipController() const { return flipController.lock(); }
    base::Strong<KXPageController> getPageController() const { return pageController.lock(); }
    void setFlipController(const base::Strong<KXPageTurner>& value) { flipController = value; }
    void setPageController(const base::Strong<KXPageController>& value) { pageController = value; }

    // Performs the behaviour's function for the object `callerId` that raised
    // the event. YES only when the page changed.
    bool runBehavior(const std::string& callerId, const KXBehaviorEntity& behavior);
    // The turner's next and previous page, when there is a turner.
    void nextPage();
    void prePage();

    // The function table, in the order the names are tested. A row performs
    // its function for the target container T, the turner F (none when
    // there is none) and the page controller P with the behaviour's value,
    // and answers YES only when the page changed.
    struct FunctionCall {
        base::Strong<KXContainer> target;
        base::Strong<KXPageTurner> flip;
        base::Strong<KXPageController> page;
        std::string value;
    };
    struct FunctionRow {
        std::string name;
        std::function<bool(const FunctionCall&)> perform;
    };
    static const std::vector<FunctionRow>& functionTable();
};
