#pragma once
// Helpers of the quiz tests: quiz objects written as page XML, a page
// showing them in a window over a publication folder (question pictures and
// sounds written into it), the quiz's own pictures drawn small and distinct
// in a resources folder of the test's own, and stand-in sounds.
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>
#include <vector>

class QuizComponent;
class SingleChoiceView;
class ResultPageView;
namespace ui { class Button; }

namespace quiztest {

inline const std::string kQuizModule = "moduleuicomponent.exam::KXExamUIComponent";

// One "Question" element. Empty names leave the element out; `sourceId`
// "-" also leaves out "SourceID".
struct Question {
    std::string sourceId = "-";
    std::string image;
    std::string sound;
    std::vector<std::string> answers = {"a", "b", "c"};
    std::vector<std::string> rights = {"0"};
    std::string topic = "topic";
};
std::string question(const Question& q);
// A quiz "Container" at this frame with these "Question" elements.
std::string quizObject(const std::string& id, gfx::Rect frame, const std::vector<std::string>& questions);
// `count` questions of three answers, the right answer of question i being
// i % 3.
std::vector<std::string> questions(int count);

// The quiz pictures of the test's resources folder (see QuizPage).
inline constexpr int kBreakLineHeight = 4;

// A 768 × 1024 page in a window over a fresh publication folder, with the
// quiz's pictures in a resources folder of its own.
struct QuizPage : testsupport::ShownPage {
    QuizPage();
    ~QuizPage();

    // Loads a page of these objects (cleaning the page shown before), shows
    // it and begins it.
    void load(const std::vector<std::string>& objects);
    QuizComponent& quiz(const std::string& id = "q") const;
    // The current page of the quiz as a question page or a result page
    // (none when it is the other kind).
    base::Strong<SingleChoiceView> questionPage(const std::string& id = "q") const;
    base::Strong<ResultPageView> resultPage(const std::string& id = "q") const;
    int current(const std::string& id = "q") const;

    // A picture of w × h points in the publication folder.
    void picture(const std::string& name, int w, int h) const;
    // A stand-in sound of that length in the publication folder.
    void sound(const std::string& name, double seconds) const;

    // Presses a button (its touch-up inside) and lets the run loop settle.
    void press(const base::Strong<ui::Button>& button);
    // Chooses answer `index` of the current question page.
    void choose(int index, const std::string& id = "q");
    // The image a select button shows when selected, by name of the quiz
    // picture ("" when none of them).
    static std::string markOf(const ui::Button& button);

private:
    testsupport::TempDir art_;
    std::string resources_;
};

} // namespace quiztest
