#pragma once
// The component of a quiz: a horizontally paged run of single-choice
// questions and a result page, with a counter at the top ("试题: %d of %d"),
// previous and next buttons in the bottom corners and a check button at the
// bottom in the middle.
//
// The check button marks the chosen answer of the current question; on the
// result page it reads "重新开始" and starts again: every answer cleared,
// checking mode off, the first question shown (the question pages still
// held are laid out again, so they show no choice). A tap on the current
// question's illustration zooms it over the page. Taps no button takes run
// the object's tap behaviours.
//
// The results table (a drop-down of the questions' topics under a button)
// is filled, opened and closed by onInfoTouch, which no control is bound to.
#include "components/exercise/PakoDropDown.h"
#include "page/Component.h"

#include "platform/ui/TapToFocusZoom.h"

#include <memory>
#include <string>

class FlatPillButton;
class QuizEntity;
class QuizPagingViewController;
namespace ui { class Button; }

class QuizComponent : public Component, public ui::TapToFocusZoomDelegate, public PakoDropDownDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    QuizComponent();

public:
    ~QuizComponent() override;

    static constexpr float kCounterWidth = 150;
    static constexpr float kCounterHeight = 30;
    static constexpr float kArrowWidth = 29;
    static constexpr float kArrowHeight = 28;
    static constexpr float kCheckWidth = 100;
    static constexpr float kCheckHeight = 30;
    static constexpr float kDropDownHeight = 200;

    // Builds the quiz view, its buttons and the pager from the record (a
    // QuizEntity; any other record leaves the component without a view),
    // then shows the first question.
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // The page before, animated; nothing on the first page.
    void onPre();
    // The page after, animated; nothing on the result page.
    void onNext();
    // Marks the current question, or on the result page starts again.
    void onCheckAnswer();
    // Paging came to rest: the counter, the zoom and the check title follow
    // the current page.
    void onIndexChange();
    // Does nothing.
    void onBtnSelect();

    // Opens the results table under the button, or closes the open one.
    void onInfoTouch(const base::Strong<ui::Button>& button);
    // A row was picked: the counter shows its number.
    void pakoDropDownDelegateMethod(PakoDropDown& sender) override;
    // Forgets the results table.
    void rel();

    // ---- the zoom's questions ----
    gfx::ImagePtr tapToFocusImageForView(ui::View* view) override;
    std::optional<std::string> tapToFocusPathForView(ui::View* view) override;
    gfx::Rect tapToFocusFinalFrameForView(ui::View* view) override;
    base::Strong<ui::ViewController> tapToFocusParentViewController(ui::View* view) override;

    // The counter's title for question `number` (1-based) of `count`.
    static std::string counterTitle(int number, int count);

    // ---- fields ----
    base::Strong<PakoDropDown> dropdown;
    base::Strong<FlatPillButton> infoBtn;
    base::Strong<ui::Button> nextBtn;
    base::Strong<ui::Button> preBtn;
    base::Strong<ui::TapToFocusZoom> zoom;
    base::Strong<QuizPagingViewController> qpViewController;
    base::Strong<FlatPillButton> checkAnswer;
    std::shared_ptr<QuizEntity> entity;   // the container's record
    int currentQuestionIndex = 0;

    void setCurrentQuestionIndex(int value) { currentQuestionIndex = value; }

protected:
    void teardown() override;

private:
    int questionCount() const;
    // The illustration file of the current question, or none (result page,
    // no illustration, a name leading outside the folder).
    std::optional<std::string> currentIllustrationPath();
};
