// The quiz component and its pager: the layout of the buttons, one page per
// question and a result page, the previous and next buttons at the ends, the
// counter and check titles, the score line, the restart, checking mode
// switched on when preloading builds the result page, the zoom of the
// illustration, the results table, and two quizzes on one page.
#include "components/exercise/AnswerWithText.h"
#include "components/exercise/FlatPillButton.h"
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"
#include "components/exercise/QuizPagingViewController.h"
#include "components/exercise/SingleChoiceView.h"
#include "tests/components/exercise/QuizFixture.h"

#include "book/KXContainerEntity.h"
#include "page/ComponentCreator.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapToFocusZoom.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

namespace quiz_component_test {

using namespace quiztest;

// Tests that load with this frame expect positions worked out from it: the score line's middle at
// 350, 250 is half of 700 by 500.
const gfx::Rect kFrame{0, 0, 700, 500};

// Drives a loaded quiz through its own buttons and reads the result from their titles. The helpers
// ask the page for the quiz on each call, so they follow a later load.
class Quiz : public ::testing::Test {
protected:
    // The reference is taken after the load, so a test that loads again must use the newly
    // returned one, as the loop over question counts does.
    QuizComponent& load(int count) {
        page.load({quizObject("q", kFrame, questions(count))});
        return page.quiz();
    }
    std::string counter() { return page.quiz().infoBtn->titleForState(ui::ControlStateNormal); }
    std::string check() { return page.quiz().checkAnswer->titleForState(ui::ControlStateNormal); }
    std::string score() {
        // Without a result page or its label a fixed text comes back, so a comparison fails with a
        // readable message instead of going through a null pointer.
        auto result = page.resultPage();
        return result && result->resultLable ? result->resultLable->text() : "(no result page)";
    }
    // Chooses answers on questions 1, 2, … in turn, paging with next.
    void answer(const std::vector<int>& choices) {
        for (int choice : choices) {
            // A negative choice leaves the question unanswered but still pages on, so the number
            // of entries is the number of next presses.
            if (choice >= 0) page.choose(choice);
            page.press(page.quiz().nextBtn);
        }
    }

    QuizPage page;
};

TEST_F(Quiz, ButtonsStandWhereTheLayoutPutsThemOverThePager) {
    QuizComponent& quiz = load(3);
    ASSERT_TRUE(quiz.uicomponent);
    EXPECT_EQ(quiz.uicomponent->bounds(), (gfx::Rect{0, 0, 700, 500}));
    // The numbers follow from the 700 by 500 frame: this button is centred, (700 - 150) / 2 = 275,
    // and the next button keeps 5 points from the right edge, 700 - 29 - 5 = 666.
    EXPECT_EQ(quiz.infoBtn->frame(), (gfx::Rect{275, 5, 150, 30}));
    EXPECT_EQ(quiz.preBtn->frame(), (gfx::Rect{5, 464, 29, 28}));
    EXPECT_EQ(quiz.nextBtn->frame(), (gfx::Rect{666, 464, 29, 28}));
    EXPECT_EQ(quiz.checkAnswer->frame(), (gfx::Rect{300, 465, 100, 30}));
    EXPECT_EQ(quiz.qpViewController->view()->frame(), (gfx::Rect{0, 0, 700, 500}));
    EXPECT_EQ(quiz.qpViewController->pagingView()->gapBetweenPages(), 30);
    EXPECT_EQ(quiz.preBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("quiz_pre.png"));
    EXPECT_EQ(quiz.nextBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("quiz_next.png"));
    // The order matters because the pager fills the whole frame: it has to come first for the
    // buttons to lie over it.
    const std::vector<base::Strong<ui::View>> order = {quiz.qpViewController->view(), quiz.infoBtn, quiz.preBtn,
                                                       quiz.nextBtn, quiz.checkAnswer};
    EXPECT_EQ(quiz.uicomponent->subviews(), order);
    EXPECT_EQ(counter(), "试题: 1 of 3");
    EXPECT_EQ(check(), "检查答案");
}

TEST_F(Quiz, PreviousAndNextPageThroughTheQuestionsAndStopAtBothEnds) {
    QuizComponent& quiz = load(3);
    // Three questions and the result page make four pages, so the result page's index equals the
    // question count.
    EXPECT_EQ(quiz.qpViewController->pagingView()->numberOfPages(), 4);
    struct Step {
        const char* button;
        int page;
        const char* counter;
        const char* check;
    };
    // The steps build on each other: each one starts from the page the previous step left, so
    // reordering them changes the expected pages.
    const Step steps[] = {
        {"pre", 0, "试题: 1 of 3", "检查答案"},   // nothing before the first
        {"next", 1, "试题: 2 of 3", "检查答案"},
        {"next", 2, "试题: 3 of 3", "检查答案"},
        {"next", 3, "试题: 3 of 3", "重新开始"},  // the result page keeps the counter
        {"next", 3, "试题: 3 of 3", "重新开始"},  // nothing after it
        {"pre", 2, "试题: 3 of 3", "检查答案"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.page));
        page.press(std::string(s.button) == "pre" ? quiz.preBtn : quiz.nextBtn);
        EXPECT_EQ(page.current(), s.page);
        EXPECT_EQ(counter(), s.counter);
        EXPECT_EQ(check(), s.check);
    }
}

TEST_F(Quiz, FiveQuestionsThreeRightScoreAndRestartClearsEveryAnswer) {
    QuizComponent& quiz = load(5);   // right answers 0 1 2 0 1
    // Against 0 1 2 0 1 the first, second and fifth choices are right, the third is wrong and the
    // fourth is left out, which gives 3 of 5. The fifth next press lands on the result page, index
    // 5.
    answer({0, 1, 0, -1, 1});
    ASSERT_EQ(page.current(), 5);
    EXPECT_EQ(score(), "5题中答对3题");
    EXPECT_EQ(check(), "重新开始");
    EXPECT_EQ(counter(), "试题: 5 of 5");
    auto result = page.resultPage();
    EXPECT_EQ(result->infoLable->text(), "返回检查错误或重新开始。");
    // The score line is centred in the quiz view and the hint under it.
    const gfx::Rect s = result->resultLable->frame();
    const gfx::Rect h = result->infoLable->frame();
    EXPECT_FLOAT_EQ(s.origin.x + s.size.width / 2, 350);
    EXPECT_FLOAT_EQ(s.origin.y + s.size.height / 2, 250);
    EXPECT_FLOAT_EQ(h.origin.x + h.size.width / 2, 350);
    // The gap under the score line is the hint's own height plus 10: with a score line ending at
    // 260 and a hint 20 high, the hint would start at 290.
    EXPECT_FLOAT_EQ(h.origin.y, s.origin.y + s.size.height + h.size.height + 10);

    // The same button that checks answers on a question page restarts the quiz here, as its title
    // on the result page says.
    page.press(quiz.checkAnswer);
    EXPECT_EQ(page.current(), 0);
    EXPECT_EQ(counter(), "试题: 1 of 5");
    EXPECT_EQ(check(), "检查答案");
    EXPECT_FALSE(quiz.qpViewController->isAnswerChecking);
    // The choices live in the question entities, with -1 for none, so they are checked apart from
    // the rows that show them.
    for (const auto& q : quiz.entity->questions) EXPECT_EQ(q->currentAnswerIndex, -1);
    // The pages built again show no choice.
    auto paging = quiz.qpViewController->pagingView();
    for (int i : paging->loadedPageIndexes()) {
        // The cast also proves that the result page is no longer among the loaded pages, since
        // only question pages are expected near page 0.
        auto p = std::dynamic_pointer_cast<SingleChoiceView>(paging->pageViewAtIndex(i));
        ASSERT_TRUE(p) << i;
        for (const auto& row : p->uianswers) EXPECT_FALSE(row->selectBtn->isSelected()) << "page " << i;
    }

    // Reached again, the result counts only the answers chosen since.
    answer({0, -1, -1, -1, -1});
    EXPECT_EQ(score(), "5题中答对1题");
}

TEST_F(Quiz, AnUnansweredQuestionNeverCountsEvenWhenItsRightIndexIsNone) {
    // Authored with the right answer at -1, the index an unanswered question
    // holds.
    Question q;
    q.rights = {"-1"};
    // All five questions share that right index, so a plain comparison of chosen and right index
    // would score 5 instead of 0.
    page.load({quizObject("q", kFrame, std::vector<std::string>(5, question(q)))});
    answer({-1, -1, -1, -1, -1});
    ASSERT_EQ(page.current(), 5);
    EXPECT_EQ(score(), "5题中答对0题");
}

TEST_F(Quiz, TheResultIsCountedAgainWhenItsPageComesBack) {
    QuizComponent& quiz = load(5);
    answer({0, 1, 2, 0, 1});
    EXPECT_EQ(score(), "5题中答对5题");
    // One step back from page 5 is page 4, the fifth question, whose right answer is 1. Choosing 2
    // there must lower the score from 5 to 4, so the earlier count cannot be reused.
    page.press(quiz.preBtn);
    page.choose(2);   // question 5 now wrong
    page.press(quiz.nextBtn);
    EXPECT_EQ(score(), "5题中答对4题");
}

TEST_F(Quiz, ReachingTheFourthOfFiveBuildsTheResultPageEarlyAndTurnsCheckingOn) {
    QuizComponent& quiz = load(5);
    page.choose(2);   // question 1 wrong
    page.press(quiz.nextBtn);
    page.choose(1);   // question 2 right
    page.press(quiz.nextBtn);
    EXPECT_FALSE(quiz.qpViewController->isAnswerChecking) << "the result page is three pages away";
    // Page 3 is two away from the result page at index 5, near enough for it to be built, and
    // building it switches checking on before the user has reached it.
    page.press(quiz.nextBtn);
    EXPECT_EQ(page.current(), 3);
    EXPECT_TRUE(quiz.qpViewController->isAnswerChecking);
    EXPECT_TRUE(quiz.qpViewController->pagingView()->pageViewAtIndex(5)) << "preloaded";

    page.press(quiz.preBtn);
    page.press(quiz.preBtn);
    ASSERT_EQ(page.current(), 1);
    auto second = page.questionPage();
    // With checking on, a chosen right answer gets this mark. On the first question the wrong
    // choice, row 2, and the right answer that was not chosen, row 0, each get a different one.
    EXPECT_EQ(QuizPage::markOf(*second->uianswers[1]->selectBtn), "quiz_sel_btn_s.png");
    page.press(quiz.preBtn);
    auto first = page.questionPage();
    EXPECT_EQ(QuizPage::markOf(*first->uianswers[2]->selectBtn), "quiz_sel_btn_w.png");
    EXPECT_EQ(QuizPage::markOf(*first->uianswers[0]->selectBtn), "quiz_sel_btn_ns.png");
}

TEST_F(Quiz, WithOneOrTwoQuestionsCheckingIsOnFromTheStart) {
    struct Case {
        int count;
        bool checkingAtStart;
    };
    // The result page's index is the count, so from page 0 it is 1, 2 or 3 pages away. Only the
    // first two are within the preloading distance of two.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.count);
        QuizComponent& quiz = load(c.count);
        EXPECT_EQ(quiz.qpViewController->isAnswerChecking, c.checkingAtStart);
        // Three questions: the second page is within two of the result.
        page.choose(1);
        page.press(quiz.nextBtn);
        EXPECT_TRUE(quiz.qpViewController->isAnswerChecking);
        page.press(quiz.preBtn);
        // The right answer of the first question is 0, so the chosen row 1 shows the mark for a
        // wrong choice once checking is on.
        EXPECT_EQ(QuizPage::markOf(*page.questionPage()->uianswers[1]->selectBtn), "quiz_sel_btn_w.png");
    }
}

TEST_F(Quiz, AQuizWithoutQuestionsIsItsResultPageAndRestartsOntoIt) {
    QuizComponent& quiz = load(0);
    EXPECT_EQ(quiz.qpViewController->pagingView()->numberOfPages(), 1);
    EXPECT_EQ(score(), "0题中答对0题");
    EXPECT_EQ(counter(), "试题: 1 of 0");
    EXPECT_EQ(check(), "重新开始");
    // Restart goes to page 0, which is the result page itself here, so the score must still be
    // there afterwards.
    page.press(quiz.checkAnswer);
    EXPECT_EQ(page.current(), 0);
    EXPECT_EQ(score(), "0题中答对0题");
    page.press(quiz.nextBtn);
    page.press(quiz.preBtn);
    EXPECT_EQ(page.current(), 0);
}

TEST_F(Quiz, ATapOnTheIllustrationZoomsItOverThePageAndTheResultPageOffersNothing) {
    page.picture("ill.png", 400, 200);
    Question q;
    q.image = "ill.png";
    // The quiz is set off from the page's corner by 20 and 30, so a tap point that ignored the
    // quiz's position would be wrong.
    page.load({quizObject("q", gfx::Rect{20, 30, 700, 500}, {question(q)})});
    QuizComponent& quiz = page.quiz();
    auto p = page.questionPage();
    ASSERT_TRUE(p);
    ASSERT_TRUE(quiz.zoom->isInstalledOn(p->qimg.get()));
    const gfx::Rect ill = p->qimg->frame();
    // The middle of the picture is in the picture's own coordinates and has to be converted before
    // it can be used as a touch position.
    ui::Touches::tap(p->qimg->convertPointTo(gfx::Point{ill.size.width / 2, ill.size.height / 2}, nullptr));
    page.run(1);
    ASSERT_TRUE(quiz.zoom->isShowing());
    // The overlay belongs to the page's view and not to the quiz's, so the zoom is not confined to
    // the quiz frame.
    EXPECT_EQ(quiz.zoom->overlay()->superview(), page.pc->pageViewController->view().get());
    EXPECT_EQ(quiz.zoom->imageView()->frame(), (gfx::Rect{0, 0, 200, 200}));
    ASSERT_TRUE(quiz.zoom->imageView()->image());
    EXPECT_EQ(quiz.zoom->imageView()->image()->pixelSize(), (gfx::PixelSize{400, 200}));
    quiz.zoom->close();

    page.press(quiz.nextBtn);
    // The only question is left behind and the result page is current. The variable p still holds
    // the old page, so its picture is a valid argument, yet the quiz offers neither image nor path
    // for it.
    EXPECT_FALSE(quiz.tapToFocusImageForView(p->qimg.get()));
    EXPECT_FALSE(quiz.tapToFocusPathForView(p->qimg.get()));
}

TEST_F(Quiz, TheResultsTableOpensAndClosesInTurnAndAPickSetsTheCounter) {
    QuizComponent& quiz = load(10);
    quiz.onInfoTouch(quiz.infoBtn);
    ASSERT_TRUE(quiz.dropdown);
    EXPECT_EQ(quiz.dropdown->list.size(), 10u);
    EXPECT_EQ(quiz.dropdown->list[2], "topic 3");
    quiz.onInfoTouch(quiz.infoBtn);
    EXPECT_FALSE(quiz.dropdown);

    quiz.onInfoTouch(quiz.infoBtn);
    ASSERT_TRUE(quiz.dropdown);
    // A pick is played by hand: the index is set first, because the callback reads it. Index 2
    // becomes 3 in the counter, and the callback also drops the table, so it must not be used
    // afterwards.
    quiz.dropdown->currentSelectIndex = 2;
    quiz.dropdown->myDelegate();
    EXPECT_EQ(counter(), "试题: 3 of 10");
    EXPECT_EQ(quiz.currentQuestionIndex, 2);
    EXPECT_FALSE(quiz.dropdown);
    EXPECT_EQ(page.current(), 0) << "the page shown does not change";
}

TEST_F(Quiz, TwoQuizzesOnOnePageKeepTheirOwnAnswers) {
    // The second quiz starts at 520, below the first one's end at 500. Both have the same
    // questions, so only separate entities keep a choice in one from showing in the other.
    page.load({quizObject("q", kFrame, questions(2)), quizObject("r", gfx::Rect{0, 520, 700, 500}, questions(2))});
    page.choose(1, "q");
    EXPECT_EQ(page.quiz("q").entity->questionAt(0)->currentAnswerIndex, 1);
    EXPECT_EQ(page.quiz("r").entity->questionAt(0)->currentAnswerIndex, -1);
    for (const auto& row : page.questionPage("r")->uianswers) EXPECT_FALSE(row->selectBtn->isSelected());
}

TEST_F(Quiz, ATapBesideTheButtonsRunsTheObjectsTapBehaviours) {
    const std::string behaviors =
        "<Behaviors><Behavior><EventName>BEHAVIOR_ON_CLICK</EventName><FunctionName>FUNCTION_GOTO_PAGE"
        "</FunctionName><FunctionObjectID></FunctionObjectID><Value>clicked</Value><EventValue></EventValue>"
        "</Behavior></Behaviors>";
    std::string object = quizObject("q", kFrame, questions(2));
    // The behaviours go in front of the component element, so they belong to the object around it.
    // If that tag were not found, insert would throw std::out_of_range.
    object.insert(object.find("<Component>"), behaviors);
    page.load({object});
    // This point is inside the quiz but clear of its buttons: the next button, for instance,
    // starts only at 666, 464.
    ui::Touches::tap(gfx::Point{600, 300});
    page.run(1);
    EXPECT_EQ(page.turner->count("goto clicked"), 1);
    page.press(page.quiz().nextBtn);
    EXPECT_EQ(page.turner->count("goto clicked"), 1) << "buttons take their own taps";
    EXPECT_EQ(page.current(), 1);
}

TEST_F(Quiz, ARecordOfAnotherKindOrNoContainerLeavesTheQuizWithoutViewOrParent) {
    auto plain = std::make_shared<KXContainerEntity>();
    // The variable odd owns the component, and the raw pointer taken from it below is valid only
    // as long as odd lives.
    auto odd = ComponentCreator::make<QuizComponent>(plain);
    auto* quiz = dynamic_cast<QuizComponent*>(odd.get());
    ASSERT_TRUE(quiz);
    EXPECT_FALSE(quiz->uicomponent);
    // With no view built there is no pager or button to work on, so these calls pass if they
    // simply return.
    quiz->onNext();
    quiz->onPre();
    quiz->onCheckAnswer();
    quiz->onIndexChange();
    EXPECT_FALSE(quiz->tapToFocusParentViewController(nullptr));
    EXPECT_FALSE(quiz->tapToFocusImageForView(nullptr));
}

TEST_F(Quiz, AQuizCleanedAwayWhileItsZoomDecodesAndItsPageBusyRunsNothingAfter) {
    page.picture("ill.png", 400, 200);
    Question q;
    q.image = "ill.png";
    // Two questions give the next call a page to scroll to, so a scroll is under way when the page
    // is cleaned.
    page.load({quizObject("q", kFrame, {question(q), question(q)})});
    QuizComponent& quiz = page.quiz();
    auto p = page.questionPage();
    ASSERT_TRUE(p);
    // No time is run after this call, so the zoom is already showing while its picture is still
    // being decoded.
    quiz.zoom->focus(p->qimg.get());
    ASSERT_TRUE(quiz.zoom->isShowing());
    // A weak pointer keeps the test from holding the overlay alive itself. After the clean the
    // quiz reference must not be used, so the checks go through this pointer and the page.
    base::Weak<ui::View> overlay = quiz.zoom->overlay();
    // The page goes while the full picture is decoded and a page scroll runs.
    quiz.onNext();
    page.pc->clean();
    page.run(1);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(page.object("q"));
    auto shown = overlay.lock();
    // Either outcome will do: the overlay is freed, or something still holds it but it is out of
    // the view tree.
    EXPECT_TRUE(!shown || !shown->superview()) << "the zoom went with its quiz";
}

} // namespace quiz_component_test
