// The quiz record: its questions read from page XML in document order, each
// field's reading and what a missing element leaves, the last right-answer
// index deciding, and the factory rows that make the record and the
// component from the module id.
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"
#include "tests/components/exercise/QuizFixture.h"

#include "page/ComponentCreator.h"

#include <gtest/gtest.h>

using namespace quiztest;

namespace {

// Puts the question XML into a quiz object with `quizObject` and decodes that page text. The cast
// gives null when the decoded record is of another type, so callers assert the result before
// reading through it.
std::shared_ptr<QuizEntity> decodeQuiz(const std::vector<std::string>& questionList) {
    return std::dynamic_pointer_cast<QuizEntity>(
        testsupport::decodeRecord(quizObject("q", gfx::Rect{0, 0, 820, 615}, questionList)));
}

} // namespace

// All the elements are present here, so a value equal to a field's default cannot pass by
// accident: the right index is 1 rather than 0 and the score is 7 rather than 0.
TEST(QuizRecord, ReadsEveryFieldOfAQuestion) {
    const std::string full =
        "<Question><SourceID>q1.png</SourceID><Type>multi</Type><Topic>Fruit</Topic><Score> 7 pts</Score>"
        "<ImageSource>img/apple.png</ImageSource><SoundSource>apple.mp3</SoundSource>"
        "<AnswerItems><AnswerItem><Title>Apple</Title></AnswerItem><AnswerItem><Title>Pear</Title></AnswerItem>"
        "</AnswerItems><RightAnswers><Index>1</Index></RightAnswers></Question>";
    auto quiz = decodeQuiz({full});
    ASSERT_TRUE(quiz);
    ASSERT_EQ(quiz->questions.size(), 1u);
    const QuestionEntity& q = *quiz->questions[0];
    EXPECT_EQ(q.sourceid, std::optional<std::string>("q1.png"));
    EXPECT_EQ(q.type, "multi");
    EXPECT_EQ(q.topic, "Fruit");
    // The text is " 7 pts": the space before the number and the words after it are passed over,
    // which leaves 7.
    EXPECT_EQ(q.scroe, 7);
    EXPECT_EQ(q.imgid, "img/apple.png");
    EXPECT_EQ(q.audioid, "apple.mp3");
    // Asserted rather than expected, because the next two lines index into the list.
    ASSERT_EQ(q.answers.size(), 2u);
    EXPECT_EQ(q.answers[0]->title, "Apple");
    EXPECT_EQ(q.answers[1]->title, "Pear");
    EXPECT_EQ(q.rightAnswers, std::vector<std::string>{"1"});
    // `rightAnswers` keeps the index as text, while `correctIndex` holds the number read from it.
    EXPECT_EQ(q.correctIndex, 1);
    EXPECT_EQ(q.currentAnswerIndex, -1) << "nothing chosen yet";
}

// An empty "SourceID" reads as an empty string and an absent one as no value, and the two must
// stay apart. For the right answer, "2" then "0" gives 0, "b" gives 0 and no index gives 0, while
// "9" stays 9 although that question has no answers: reading does not hold the index to the answer
// count.
TEST(QuizRecord, MissingElementsAndOddIndexesReadAsThePartsOfAQuestionSay) {
    struct Case {
        const char* what;
        std::string xml;
        std::optional<std::string> sourceid;
        std::size_t answers;
        std::vector<std::string> rightAnswers;
        int correctIndex;
    };
    const Case cases[] = {
        {"the last index decides", "<Question><SourceID></SourceID><AnswerItems><AnswerItem><Title>x</Title>"
                                   "</AnswerItem></AnswerItems><RightAnswers><Index>2</Index><Index>0</Index>"
                                   "</RightAnswers></Question>",
         std::string(), 1, {"2", "0"}, 0},
        {"no right answers: the first", "<Question><AnswerItems><AnswerItem/></AnswerItems></Question>", std::nullopt,
         1, {}, 0},
        {"an index that is no number", "<Question><RightAnswers><Index>b</Index></RightAnswers></Question>",
         std::nullopt, 0, {"b"}, 0},
        {"an index beyond the answers is kept", "<Question><RightAnswers><Index>9</Index></RightAnswers></Question>",
         std::nullopt, 0, {"9"}, 9},
        {"nothing at all", "<Question/>", std::nullopt, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto quiz = decodeQuiz({c.xml});
        ASSERT_TRUE(quiz);
        ASSERT_EQ(quiz->questions.size(), 1u);
        const QuestionEntity& q = *quiz->questions[0];
        EXPECT_EQ(q.sourceid, c.sourceid);
        EXPECT_EQ(q.answers.size(), c.answers);
        EXPECT_EQ(q.rightAnswers, c.rightAnswers);
        EXPECT_EQ(q.correctIndex, c.correctIndex);
        // None of the cases writes a picture, a sound or a score, so these three lines check what
        // absence leaves: empty names and a score of 0.
        EXPECT_EQ(q.imgid, "");
        EXPECT_EQ(q.audioid, "");
        EXPECT_EQ(q.scroe, 0);
    }
}

TEST(QuizRecord, QuestionsComeInDocumentOrderAndADocumentWithoutThemHasNone) {
    auto quiz = decodeQuiz(questions(4));
    ASSERT_TRUE(quiz);
    ASSERT_EQ(quiz->questionCount(), 4);
    // `questions` numbers its topics from 1 while the record counts from 0, so question 0 must
    // carry "topic 1" and question 3 "topic 4".
    for (int i = 0; i < 4; ++i) EXPECT_EQ(quiz->questionAt(i)->topic, "topic " + std::to_string(i + 1));
    // With four questions the last valid index is 3. One past the end and one below zero both give
    // null.
    EXPECT_FALSE(quiz->questionAt(4));
    EXPECT_FALSE(quiz->questionAt(-1));

    // The three cases have no module data, empty module data, and a "Question" placed straight
    // under "ModuleData". The last counts as none because the "Questions" element around it is
    // missing.
    for (const char* data : {"", "<ModuleData/>", "<ModuleData><Question/></ModuleData>"}) {
        SCOPED_TRACE(data);
        const std::string xml =
            "<Container><ID>q</ID><X>0</X><Y>0</Y><Width>100</Width><Height>100</Height><Component><ClassName>"
            "com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data><ModuleID>" +
            kQuizModule + "</ModuleID>" + data + "</Data></Component></Container>";
        auto empty = std::dynamic_pointer_cast<QuizEntity>(testsupport::decodeRecord(xml));
        // A quiz without questions still decodes to a quiz record, so an empty list is told apart
        // from a failed decode.
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->questionCount(), 0);
    }
}

TEST(QuizRecord, CountsRightAnswersAndClearsEveryChoice) {
    auto quiz = decodeQuiz(questions(5));   // right answers 0 1 2 0 1
    ASSERT_TRUE(quiz);
    // Against the right answers 0 1 2 0 1, questions 0, 1 and 4 match, which gives the count of 3.
    // Question 2 is answered wrongly, and question 3 has no choice (-1).
    const int chosen[] = {0, 1, 0, -1, 1};
    for (int i = 0; i < 5; ++i) quiz->questionAt(i)->currentAnswerIndex = chosen[i];
    EXPECT_EQ(quiz->rightCount(), 3);
    quiz->clearAnswers();
    // The cleared value -1 equals none of the right indexes here, so the count falls to 0 with the
    // choices.
    EXPECT_EQ(quiz->rightCount(), 0);
    for (const auto& q : quiz->questions) EXPECT_EQ(q->currentAnswerIndex, -1);
}

// The class name in the XML is the general template one, and `kQuizModule` is what names the quiz.
// The record has to come out right first, because the component is created from it.
TEST(QuizRecord, TheModuleIdMakesTheQuizRecordAndItsComponent) {
    auto record = testsupport::decodeRecord(quizObject("q", gfx::Rect{0, 0, 400, 300}, questions(1)));
    ASSERT_TRUE(std::dynamic_pointer_cast<QuizEntity>(record));
    auto component = ComponentCreator::createComponent(record);
    EXPECT_TRUE(std::dynamic_pointer_cast<QuizComponent>(component));
}
