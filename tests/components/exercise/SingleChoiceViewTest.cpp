// The quiz's question page: the question picture, the illustration fitted
// into its box and the break line placed by which picture is taller, the
// answer rows stacked under it, choosing and checking answers with the
// select buttons' pictures, and the sound button placed and loaded only
// while the page is current.
#include "components/exercise/AnswerWithText.h"
#include "components/exercise/FlatPillButton.h"
#include "components/exercise/QuizAudioPlayer.h"
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"
#include "components/exercise/QuizPagingViewController.h"
#include "components/exercise/SingleChoiceView.h"
#include "tests/components/exercise/QuizFixture.h"

#include "platform/media/FakeAudio.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quiztest;

namespace {

// The expected positions below follow from this size: an illustration 200 wide and 15 from the
// right edge starts at 820 - 15 - 200 = 605.
const gfx::Rect kQuizFrame{0, 0, 820, 615};

// Each test gets a `QuizPage` of its own. Within a test, `show` loads a whole new page, so a view
// or record taken from an earlier call belongs to a page that has been cleaned.
class QuestionPage : public ::testing::Test {
protected:
    // A quiz of one question with these pictures.
    base::Strong<SingleChoiceView> show(const Question& q) {
        // The id "q" is the default of the `QuizPage` lookups, which is why the tests can leave it
        // out.
        page.load({quizObject("q", kQuizFrame, {question(q)})});
        return page.questionPage();
    }
    QuizPage page;
};

} // namespace

// The width is fitted first: 400 × 200 becomes 200 × 100. For 200 × 400 that would give a height
// of 400, over the 150 allowed, so the height is fitted instead and the width becomes 75, which
// moves the left edge to 820 - 15 - 75 = 730. A small picture is enlarged, 100 × 75 to 200 × 150.
// For 300 × 1 the height comes to 0.67 and is cut to 0, not rounded to 1.
TEST_F(QuestionPage, TheIllustrationFitsItsBoxByWidthUnlessThatMakesItTooTall) {
    struct Case {
        int w, h;
        gfx::Rect frame;
    };
    // 820 × 615 gives a box of 200 × 150, 45 points from the top, 15 from
    // the right.
    const Case cases[] = {
        {400, 200, {605, 45, 200, 100}},
        {200, 400, {730, 45, 75, 150}},
        {100, 75, {605, 45, 200, 150}},
        {300, 1, {605, 45, 200, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The size is part of the name, so each case reads a file of its own and never a picture
        // loaded for the case before.
        const std::string name = "ill" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        page.picture(name, c.w, c.h);
        Question q;
        q.image = name;
        auto p = show(q);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->qimg->frame(), c.frame);
        // Checked as well as the frame, since a frame alone does not show that the picture was
        // loaded: the 300 × 1 case has a height of 0 and still has its image.
        EXPECT_TRUE(p->qimg->image());
    }
}

TEST_F(QuestionPage, TheQuestionPictureSitsUnderTheCounterAtItsNaturalSize) {
    page.picture("q.png", 300, 40);
    Question q;
    q.sourceId = "q.png";
    auto p = show(q);
    ASSERT_TRUE(p);
    const gfx::Rect counter = page.quiz().infoBtn->frame();
    // The counter is centred, (820 - 150) / 2 = 335, and ends at 35. The question picture starts
    // 15 points below that, at 50.
    EXPECT_EQ(counter, (gfx::Rect{335, 5, 150, 30}));
    EXPECT_EQ(p->questionImg->frame(), (gfx::Rect{15, 50, 300, 40}));
    // Missing or unsafe names leave the picture empty and sized 0 by 0.
    for (const char* name : {"missing.png", "../q.png", ""}) {
        SCOPED_TRACE(name);
        q.sourceId = name;
        auto empty = show(q);
        EXPECT_FALSE(empty->questionImg->image());
        EXPECT_EQ(empty->questionImg->frame(), (gfx::Rect{15, 50, 0, 0}));
    }
}

// The heights are compared, not the bottom edges. With both pictures 100 high, the question
// picture ends at 150 and the illustration at 145, yet the line goes to 145 + 10 = 155. The
// question picture decides only when it is strictly taller, or when there is no illustration to
// compare with, as when its file is missing.
TEST_F(QuestionPage, TheBreakLineGoesUnderTheTallerPictureAndTheRowsStackUnderIt) {
    page.picture("q-short.png", 100, 20);
    page.picture("q-tall.png", 100, 200);
    page.picture("q-100.png", 100, 100);
    page.picture("ill.png", 200, 100);   // shown 200 × 100 at y 45
    struct Case {
        const char* what;
        const char* source;
        const char* image;
        float lineTop;
    };
    const Case cases[] = {
        {"no illustration: under the short question picture", "q-short.png", "", 50 + 20 + 10},
        {"taller question picture", "q-tall.png", "ill.png", 50 + 200 + 10},
        {"equal heights: under the illustration", "q-100.png", "ill.png", 45 + 100 + 10},
        {"shorter question picture", "q-short.png", "ill.png", 45 + 100 + 10},
        {"missing illustration file: under the question picture", "q-short.png", "gone.png", 50 + 20 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Question q;
        q.sourceId = c.source;
        q.image = c.image;
        auto p = show(q);
        ASSERT_TRUE(p);
        // The line keeps 5 points free on both sides, 820 - 2 × 5 = 810, and is as high as its
        // picture, here `kBreakLineHeight`.
        EXPECT_EQ(p->breakLine->frame(), (gfx::Rect{5, c.lineTop, 810, float(kBreakLineHeight)}));

        // Rows of one-line texts: each starts 15 points under the last.
        ASSERT_EQ(p->uianswers.size(), 3u);
        // The first row starts 10 points below the line: a line at 80 ends at 84 and puts the row
        // at 94.
        float y = c.lineTop + kBreakLineHeight + 10;
        for (const auto& row : p->uianswers) {
            const gfx::Rect f = row->frame();
            EXPECT_EQ(f.origin, (gfx::Point{5, y}));
            // A row is as high as the taller of its button, 22 points, and its label, so short
            // text never makes it lower than the button.
            EXPECT_EQ(f.size.height, std::max(22.0f, row->label->frame().size.height));
            // The label starts at 27, which is the button's 22 points and a gap of 5.
            EXPECT_EQ(f.size.width, 27 + row->label->frame().size.width);
            // The start of the next row is cut to whole points, so a fraction in a label's height
            // is not carried down the rows.
            y = float(int(y + f.size.height + 15));
        }
    }
}

// A row of 22 and the gap of 15 make 37, so the third row is 74 below the first.
TEST_F(QuestionPage, RowsOfTheButtonsHeightStandThirtySevenPointsApart) {
    auto p = show(Question{});
    ASSERT_TRUE(p);
    // One line of the default font is no taller than the button: each row
    // is the button's height.
    for (const auto& row : p->uianswers) ASSERT_EQ(row->frame().size.height, 22);
    const float y0 = p->uianswers[0]->frame().origin.y;
    EXPECT_EQ(p->uianswers[1]->frame().origin.y, y0 + 37);
    EXPECT_EQ(p->uianswers[2]->frame().origin.y, y0 + 74);
}

TEST_F(QuestionPage, ChoosingAnAnswerWritesItToTheQuestionAndSelectsOnlyItsRow) {
    auto p = show(Question{});
    ASSERT_TRUE(p);
    // The record is shared with the page, so a choice made on the view can be read from here
    // without fetching it again.
    auto q = page.quiz().entity->questionAt(0);
    page.choose(1);
    EXPECT_EQ(q->currentAnswerIndex, 1);
    page.choose(2);
    EXPECT_EQ(q->currentAnswerIndex, 2);
    // A second press on the chosen row must not work as a switch that turns the choice off.
    page.choose(2);
    EXPECT_EQ(q->currentAnswerIndex, 2) << "choosing it again keeps it";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p->uianswers[i]->selectBtn->isSelected(), i == 2) << i;
}

// After a check, the selected-state picture carries the result: "_s" for a right choice, "_w" for
// a wrong one and "_ns" for no mark. When row 2 is chosen and row 0 is right, row 0 keeps "_ns",
// so the check does not give the answer away.
TEST_F(QuestionPage, ACheckMarksOnlyTheChosenRowRightOrWrong) {
    struct Case {
        const char* what;
        int chosen;              // -1: none
        const char* marks[3];    // the selected-state picture of each row after the check
    };
    // The right answer is the first.
    const Case cases[] = {
        {"right", 0, {"quiz_sel_btn_s.png", "quiz_sel_btn_ns.png", "quiz_sel_btn_ns.png"}},
        {"wrong: the right one is not shown", 2, {"quiz_sel_btn_ns.png", "quiz_sel_btn_ns.png", "quiz_sel_btn_w.png"}},
        {"nothing chosen", -1, {"quiz_sel_btn_ns.png", "quiz_sel_btn_ns.png", "quiz_sel_btn_ns.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = show(Question{});
        ASSERT_TRUE(p);
        // With -1 nothing is pressed, so the question keeps the value it has before a choice.
        if (c.chosen >= 0) page.choose(c.chosen);
        page.press(page.quiz().checkAnswer);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(QuizPage::markOf(*p->uianswers[i]->selectBtn), c.marks[i]) << "row " << i;
            // The check changes pictures but not the selection: the chosen row stays selected, and
            // with -1 no row matches.
            EXPECT_EQ(p->uianswers[i]->selectBtn->isSelected(), int(i) == c.chosen) << "row " << i;
        }
    }
}

// Row 0 is the right answer, but choosing it after a failed check shows the plain picture at
// first. The right mark appears with the second check, so a choice alone does not tell whether it
// is correct.
TEST_F(QuestionPage, ChoosingAfterACheckShowsTheNewChoiceUnmarkedUntilTheNextCheck) {
    auto p = show(Question{});
    ASSERT_TRUE(p);
    page.choose(1);
    page.press(page.quiz().checkAnswer);
    EXPECT_EQ(QuizPage::markOf(*p->uianswers[1]->selectBtn), "quiz_sel_btn_w.png");
    page.choose(0);
    EXPECT_EQ(QuizPage::markOf(*p->uianswers[0]->selectBtn), "quiz_sel_btn_ns.png");
    page.press(page.quiz().checkAnswer);
    EXPECT_EQ(QuizPage::markOf(*p->uianswers[0]->selectBtn), "quiz_sel_btn_s.png");
}

TEST_F(QuestionPage, ASelectButtonShowsItsPicturesAndATapOnItChooses) {
    auto p = show(Question{});
    ASSERT_TRUE(p);
    const ui::Button& b = *p->uianswers[0]->selectBtn;
    EXPECT_EQ(b.frame(), (gfx::Rect{0, 0, 22, 22}));
    EXPECT_EQ(b.imageForState(ui::ControlStateNormal), gfx::Image::named("quiz_sel_btn_n.png"));
    EXPECT_EQ(b.imageForState(ui::ControlStateHighlighted), gfx::Image::named("quiz_sel_btn_h.png"));
    EXPECT_EQ(b.imageForState(ui::ControlStateSelected), gfx::Image::named("quiz_sel_btn_ns.png"));
    EXPECT_EQ(p->uianswers[0]->label->text(), "a");
    EXPECT_EQ(p->uianswers[0]->label->frame().origin, (gfx::Point{27, 0}));

    // The middle of the 22 × 22 button is turned into window coordinates for the touch. Unlike
    // `choose`, which sends the action directly, this goes through hit testing and so also shows
    // that nothing lies over the button. Row 1 is used so that the result differs from index 0.
    const gfx::Point centre = p->uianswers[1]->selectBtn->convertPointTo(gfx::Point{11, 11}, nullptr);
    ui::Touches::tap(centre);
    page.run(0.5);
    EXPECT_EQ(page.quiz().entity->questionAt(0)->currentAnswerIndex, 1);
}

// Beside the illustration the button ends 10 points before it, 605 - 10 - 50 = 545, with the same
// top of 45. Without one it stands 5 points from the right edge, 820 - 5 - 50 = 765, and 10 from
// the top.
TEST_F(QuestionPage, TheSoundButtonStandsBesideTheIllustrationOrInTheCorner) {
    page.picture("ill.png", 200, 100);
    page.sound("s.mp3", 10);
    struct Case {
        const char* what;
        const char* image;
        gfx::Rect frame;
    };
    const Case cases[] = {
        {"left of the illustration", "ill.png", {545, 45, 50, 50}},
        {"top right corner", "", {765, 10, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Question q;
        q.image = c.image;
        q.sound = "s.mp3";
        auto p = show(q);
        ASSERT_TRUE(p);
        // `audioPlayer` exists on pages that do not show it as well, so its superview is what
        // tells whether the button is placed.
        ASSERT_EQ(p->audioPlayer->superview(), p.get());
        EXPECT_EQ(p->audioPlayer->frame(), c.frame);
        EXPECT_EQ(p->subviews().back(), p->audioPlayer) << "on top";
        // The outer `audioPlayer` is the button view and the inner one is the sound it has loaded,
        // which is null when there is none.
        EXPECT_TRUE(p->audioPlayer->audioPlayer) << "loaded";
        EXPECT_FALSE(p->audioPlayer->audioPlayer->isPlaying()) << "left stopped at its start";
    }
}

TEST_F(QuestionPage, OnlyTheCurrentPageHasItsSoundAndLeavingItStopsTheSound) {
    page.sound("one.mp3", 10);
    page.sound("two.mp3", 10);
    Question one, two;
    one.sound = "one.mp3";
    two.sound = "two.mp3";
    page.load({quizObject("q", kQuizFrame, {question(one), question(two)})});
    QuizComponent& quiz = page.quiz();
    auto first = page.questionPage();
    // The second page is already built while the first is current, so it can be held here and
    // compared before and after the turn.
    auto second = std::dynamic_pointer_cast<SingleChoiceView>(
        quiz.qpViewController->pagingView()->pageViewAtIndex(1));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(second->audioPlayer->superview()) << "a preloaded page has no sound button";

    first->audioPlayer->onAudioBtn();
    // Two seconds of a sound of ten, and the press below adds one more, so the sound cannot have
    // run out by itself: if it is silent afterwards, the page turn stopped it.
    page.run(2);
    ASSERT_TRUE(first->audioPlayer->audioPlayer->isPlaying());
    page.press(quiz.nextBtn);
    EXPECT_FALSE(first->audioPlayer->superview());
    EXPECT_FALSE(first->audioPlayer->audioPlayer->isPlaying());
    EXPECT_EQ(second->audioPlayer->superview(), second.get());
    // Arriving at a page places its button but does not start its sound.
    EXPECT_FALSE(second->audioPlayer->audioPlayer->isPlaying());
}

TEST_F(QuestionPage, ASoundNamedOutsideTheFolderIsNeitherOpenedNorLeftFromAnEarlierQuestion) {
    page.sound("s.mp3", 10);
    Question good, bad;
    good.sound = "s.mp3";
    bad.sound = "../s.mp3";
    page.load({quizObject("q", kQuizFrame, {question(good), question(bad)})});
    // The first question has opened its own sound by now. Clearing the record here leaves just the
    // calls made by the turn to the second question.
    media::FakeAudio::clearCalls();
    page.press(page.quiz().nextBtn);
    auto p = page.questionPage();
    ASSERT_TRUE(p);
    // The button is still placed for a refused name. What is missing is the sound behind it.
    EXPECT_EQ(p->audioPlayer->superview(), p.get());
    EXPECT_FALSE(p->audioPlayer->audioPlayer) << "no sound";
    for (const auto& call : media::FakeAudio::calls()) EXPECT_NE(call.op, "open") << call.url;
}

// The choice is written straight into the record, because `choose` refuses an index beyond the
// rows. The quiz must neither show the right mark nor count the question when the choice or the
// right index names no answer.
TEST_F(QuestionPage, AChoiceOrRightIndexOutsideTheAnswersMarksNothingAndNeverCounts) {
    struct Case {
        const char* what;
        int chosen;
        std::vector<std::string> rights;
        int rightCount;
    };
    const Case cases[] = {
        {"a stored choice beyond the rows", 7, {"0"}, 0},
        {"a right index beyond the answers", 0, {"5"}, 0},
        {"a right index below zero", 0, {"-1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Question q;
        q.rights = c.rights;
        auto p = show(q);
        ASSERT_TRUE(p);
        auto record = page.quiz().entity->questionAt(0);
        record->currentAnswerIndex = c.chosen;
        page.press(page.quiz().checkAnswer);
        for (const auto& row : p->uianswers) {
            const std::string mark = QuizPage::markOf(*row->selectBtn);
            EXPECT_NE(mark, "quiz_sel_btn_s.png");
        }
        // The count is taken from the record and not from the rows, so it is checked separately
        // from the marks.
        EXPECT_EQ(page.quiz().entity->rightCount(), c.rightCount);
    }
}

// At four bytes a pixel, 65535 × 65535 would need about 17 GB, so the picture has to be refused
// instead of decoded. The frame then keeps the width of the box, 200 at x 605, with a height of 0.
TEST_F(QuestionPage, AnIllustrationThatDeclaresAHugeCanvasIsLeftEmpty) {
    testsupport::writeHugePicture(page.folder() + "/huge.png", 65535, 65535);
    Question q;
    q.image = "huge.png";
    auto p = show(q);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->qimg->image());
    EXPECT_EQ(p->qimg->frame(), (gfx::Rect{605, 45, 200, 0}));
}
