/*
 * Turns an authored behaviour, given as a function name, an object id and a text value, into one
 * call on a container, its component, the page turner or the page controller. runBehavior resolves
 * the objects, packs them into a FunctionCall and hands it to the row whose name matches. The
 * small wrappers above the table adapt plain calls to that shape and supply the NO answer for
 * functions that leave the page as it is. Both links must be set beforehand: without a page
 * controller nothing runs, while without a turner only the functions that need one are skipped.
 */
#include "page/KXBehaviorController.h"

#include "book/KXBehaviorEntity.h"
#include "page/Component.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"

#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"

namespace {

using Call = KXBehaviorController::FunctionCall;

// The value read as a decimal integer (leading blanks, an optional sign,
// digits; 0 when it does not start with a number).
int integer(const Call& c) { return base::readInt(c.value); }

bool share(const Call& c, int code) {
    if (c.flip) c.flip->showShareView(c.value, code);
    return false;
}

// The target is dereferenced untested: runBehavior returns before building a call when it has
// found no container, and any other user of the table must keep to that.
template <class F>
std::function<bool(const Call&)> onTarget(F f) {
    return [f](const Call& c) {
        f(*c.target);
        return false;
    };
}

// For functions that only a component can carry out; a container without a component is left
// alone. The call is passed along because these functions read its value.
template <class F>
std::function<bool(const Call&)> onComponent(F f) {
    return [f](const Call& c) {
        if (c.target->component) f(*c.target->component, c);
        return false;
    };
}

// For turner functions that take no value from the call; they do nothing when the turner is gone.
template <class F>
std::function<bool(const Call&)> onFlip(F f) {
    return [f](const Call& c) {
        if (c.flip) f(*c.flip);
        return false;
    };
}

// The page id of "FUNCTION_PAGE_CHANGE": the text split at every ";", the
// second part when there are two or more, else the whole text.
std::string pageChangeTarget(const std::string& text) {
    const auto first = text.find(';');
    if (first == std::string::npos) return text;
    const auto second = text.find(';', first + 1);
    // For "a;b;c" first is 1 and second is 3, so one character from index 2 is taken: "b". For
    // "a;b" there is no second separator and the rest of the text is taken, again "b". "a;" gives
    // an empty id.
    return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

} // namespace

// Built once and shared by every controller, so rows must keep no state of their own between
// calls. Only the four rows that return the turner's own result, two for going back and two for
// going to a page id, can answer YES; the others answer NO even after doing their work. A new row
// that turns the page has to return the turner's answer in the same way.
const std::vector<KXBehaviorController::FunctionRow>& KXBehaviorController::functionTable() {
    static const std::vector<FunctionRow> table = {
        {"FUNCTION_PRINT",
         [](const Call& c) {
             // Needs the turner, a component and that component's consent; the container, not the
             // component, is what goes to the turner.
             if (c.flip && c.target->component && c.target->component->isPrintable())
                 c.flip->print(c.target);
             return false;
         }},
        {"FUNCTION_TEMPALTE_CHANGETO", [](const Call& c) { c.target->change(integer(c)); return false; }},
        {"FUNCTION_SHARETO_SINA", [](const Call& c) { return share(c, 0); }},
        {"FUNCTION_SHARETO_QQ", [](const Call& c) { return share(c, 1); }},
        {"FUNCTION_SHARETO_WEIXIN", [](const Call& c) { return share(c, 5); }},
        {"FUNCTION_SHARETO_DOUBAN", [](const Call& c) { return share(c, 4); }},
        {"FUNCTION_SHARETO_KONGJIAN", [](const Call& c) { return share(c, 2); }},
        {"FUNCTION_SHARETO_RENREN", [](const Call& c) { return share(c, 3); }},
        {"FUNCTION_PLAY_VIDEO_AUDIO", onTarget([](KXContainer& t) { t.play(); })},
        {"FUNCTION_STOP_VIDEO_AUDIO", onTarget([](KXContainer& t) { t.stop(); })},
        {"FUNCTION_PAUSE_VIDEO_AUDIO", onTarget([](KXContainer& t) { t.pause(); })},
        {"FUNCTION_HIDE", onTarget([](KXContainer& t) { t.hide(); })},
        {"FUNCTION_PLAY_BACKGROUND_MUSIC", onFlip([](KXPageTurner& f) { f.playBackgroundMusic(); })},
        {"FUNCTION_PAUSE_BACKGROUND_MUSIC", onFlip([](KXPageTurner& f) { f.pauseBackgroundMusic(); })},
        {"FUNCTION_STOP_BACKGROUND_MUSIC", onFlip([](KXPageTurner& f) { f.stopBackgroundMusic(); })},
        {"FUNCTION_GOTO_LASETPAGE", [](const Call& c) { return c.flip && c.flip->returnToLastPage(true); }},
        {"FUNCTION_BACK_LASTPAGE", [](const Call& c) { return c.flip && c.flip->returnToLastPage(false); }},
        {"FUNCTION_CHANGE_URL", onComponent([](Component& x, const Call& c) { x.changeUrl(c.value); })},
        {"FUNCTION_COUNTER_PLUS",
         [](const Call& c) {
             TRACE("FUNCTION_COUNTER_PLUS");
             TRACE("%d", integer(c));
             // A value that does not start with a number reads as 0, so the component is still
             // called, with 0.
             if (c.target->component) c.target->component->addCount(integer(c));
             return false;
         }},
        {"FUNCTION_COUNTER_MINUS",
         onComponent([](Component& x, const Call& c) { x.delCount(integer(c)); })},
        {"FUNCTION_COUNTER_RESET", onComponent([](Component& x, const Call&) { x.reset(); })},
        {"FUNCTION_CHANGE_SIZE", onComponent([](Component& x, const Call& c) { x.changeFontSize(c.value); })},
        {"FUNCTION_SHOW", onTarget([](KXContainer& t) { t.show(); })},
        {"FUNCTION_PLAY_ANIMATION", onTarget([](KXContainer& t) { t.playAnimation(true); })},
        {"FUNCTION_PLAY_ANIMATION_AT", [](const Call& c) { c.target->playSingleAnimation(integer(c)); return false; }},
        {"FUNCTION_PAUSE_ANIMATION", onTarget([](KXContainer& t) { t.pauseAnimation(); })},
        {"FUNCTION_STOP_ANIMATION", onTarget([](KXContainer& t) { t.stopAnimation(); })},
        {"FUNCTION_GOTO_PAGE", [](const Call& c) { return c.flip && c.flip->gotoPageWithPageID(c.value, true); }},
        {"FUNCTION_PAGE_CHANGE",
         [](const Call& c) { return c.flip && c.flip->gotoPageWithPageID(pageChangeTarget(c.value), false); }},
        {"FUNCTION_GOTO_URL",
         [](const Call& c) {
             if (c.flip) c.flip->popWebview(c.value);
             return false;
         }},
        {"FUNCTION_AUTO_PLAY_BOOK", onFlip([](KXPageTurner& f) { f.setAutoPlay(true); })},
        {"FUNCTION_DISABLE_AUTO_PLAY_BOOK", onFlip([](KXPageTurner& f) { f.setAutoPlay(false); })},
        {"FUNCTION_PLAY_GROUP", [](const Call& c) { c.page->playGroup(integer(c)); return false; }},
        {"FUNCTION_STOP_GROUP_AT_INDEX", [](const Call& c) { c.page->stopGroup(integer(c)); return false; }},
    };
    return table;
}

KXBehaviorController::KXBehaviorController() = default;
KXBehaviorController::~KXBehaviorController() = default;

void KXBehaviorController::nextPage() {
    if (auto flip = flipController.lock()) flip->nextPage();
}

void KXBehaviorController::prePage() {
    if (auto flip = flipController.lock()) flip->prePage();
}

bool KXBehaviorController::runBehavior(const std::string& callerId, const KXBehaviorEntity& behavior) {
    // The page controller, the target and this controller stay alive for
    // the whole function, also when it turns the page.
    auto keep = weak_from_this().lock();
    // Locked once and held to the end, because a function that turns the page may drop the other
    // references to it.
    auto page = pageController.lock();
    if (!page) return false;
    TRACE("%s %s %s", behavior.eventName.c_str(), behavior.functionName.c_str(),
          behavior.functionObjectID.c_str());
    // Tested first so that the line of text is not put together when logging is off.
    if (base::eventLogEnabled())
        base::logEvent("behavior", callerId + " " + behavior.eventName + " " + behavior.functionName + " target=" +
                                       behavior.functionObjectID + " value=" + behavior.value);
    auto target = page->getContainerByID(behavior.functionObjectID);
    // An id that names no container on this page, such as one left blank, makes the object that
    // raised the event its own target.
    if (!target) target = page->getContainerByID(callerId);
    if (!target) {
        TRACE("Contain is Null");
        return false;
    }
    // Runs before the name is looked up, so the target hears of every function, including names
    // that match no row.
    target->runCaseComponent(behavior.functionName);
    // A name that matches no row, the empty one included, performs nothing.
    for (const auto& row : functionTable()) {
        if (row.name != behavior.functionName) continue;
        // The call holds strong references and its own copy of the value, so a row can go on using
        // them while the page changes. The turner may be null here; the target and page may not.
        FunctionCall call{target, flipController.lock(), page, behavior.value};
        // The first row with the name decides the answer, and the behaviour record is not read
        // again after it has run.
        return row.perform(call);
    }
    return false;
}
