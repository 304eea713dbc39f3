/*
 * Writes quizzes as page XML and runs them in a shown page that tests can press and inspect. Text
 * from `question` goes into `quizObject`, and `QuizPage::load` takes the resulting objects,
 * replacing the page shown before. The lookups then find the quiz by its object id and go through
 * its paging controller to the current page, which `press` and `choose` act on. The resources root
 * is shared by the whole process, so a `QuizPage` points it at its own pictures while it lives and
 * puts the earlier root back at the end.
 */
#include "tests/components/exercise/QuizFixture.h"

#include "components/exercise/AnswerWithText.h"
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizPagingViewController.h"
#include "components/exercise/SingleChoiceView.h"

#include "platform/base/Files.h"
#include "platform/media/FakeAudio.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quiztest {

namespace {

// The quiz's pictures, each drawn in its own colour.
struct Art {
    const char* name;
    int w, h;
    std::uint32_t argb;
};
// The same table serves to write the picture files and to turn an image back into its name in
// `markOf`, so a select button picture that is not listed here would be reported as "".
const Art kArt[] = {
    {"quiz_breakline.png", 600, kBreakLineHeight, 0xff888888u},
    {"quiz_sel_btn_n.png", 22, 22, 0xff000001u},
    {"quiz_sel_btn_h.png", 22, 22, 0xff000002u},
    {"quiz_sel_btn_ns.png", 22, 22, 0xff000003u},
    {"quiz_sel_btn_s.png", 22, 22, 0xff000004u},
    {"quiz_sel_btn_w.png", 22, 22, 0xff000005u},
    {"quiz_pre.png", 29, 28, 0xff000006u},
    {"quiz_next.png", 29, 28, 0xff000007u},
};

// The text goes in as it stands, without escaping, so it must already be valid inside an element.
std::string element(const std::string& name, const std::string& text) {
    return text.empty() ? std::string() : "<" + name + ">" + text + "</" + name + ">";
}

} // namespace

std::string question(const Question& q) {
    std::ostringstream s;
    s << "<Question><Type>single</Type>";
    // "-" leaves the element out and an empty string writes an empty one, a difference that
    // `element` cannot express because it drops empty text.
    if (q.sourceId != "-") s << "<SourceID>" << q.sourceId << "</SourceID>";
    s << element("Topic", q.topic) << "<Score>10</Score>" << element("ImageSource", q.image)
      << element("SoundSource", q.sound) << "<AnswerItems>";
    for (const auto& a : q.answers) s << "<AnswerItem><Title>" << a << "</Title></AnswerItem>";
    s << "</AnswerItems><RightAnswers>";
    for (const auto& r : q.rights) s << "<Index>" << r << "</Index>";
    s << "</RightAnswers></Question>";
    return s.str();
}

std::string quizObject(const std::string& id, gfx::Rect frame, const std::vector<std::string>& questionList) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << "<Component><ClassName>com.kx.flex.components.objects.template::KXTemplateComponent</ClassName><Data>"
      << "<ModuleID>" << kQuizModule << "</ModuleID><ModuleData><Questions>";
    for (const auto& q : questionList) s << q;
    s << "</Questions></ModuleData></Data></Component></Container>";
    return s.str();
}

std::vector<std::string> questions(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        Question q;
        // Five questions get the right answers 0 1 2 0 1. The remainder stays within the three
        // default answers of a `Question`.
        q.rights = {std::to_string(i % 3)};
        q.topic = "topic " + std::to_string(i + 1);
        out.push_back(question(q));
    }
    return out;
}

// The root in force is read in the initialiser, before the body replaces it. Read any later, it
// would be the test's own folder, and the destructor would have nothing to go back to.
QuizPage::QuizPage() : resources_(base::Files::resources()) {
    for (const auto& a : kArt) testsupport::writePicture(art_.path() + "/" + a.name, a.w, a.h, a.argb);
    base::Files::setResourcesRoot(art_.path());
    // Comes after the change of root, so that pictures kept from the earlier folder are not served
    // under the same names.
    gfx::Image::clearCaches();
    media::FakeAudio::install();
    base::RunLoop::main().runUntilIdle();
}

QuizPage::~QuizPage() {
    // The page is cleaned and its queued work run before the root changes back, so the quiz does
    // not outlive the folder its pictures come from.
    pc->clean();
    base::RunLoop::main().runUntilIdle();
    base::Files::setResourcesRoot(resources_);
    gfx::Image::clearCaches();
}

void QuizPage::load(const std::vector<std::string>& objects) {
    // The page shown before goes first, as a turn to a new page does.
    pc->clean();
    // Work queued by the old page runs out here, before the new page is loaded.
    base::RunLoop::main().runUntilIdle();
    pc->loadEntity(testsupport::pageOf(objects));
    pc->beginView();
    base::RunLoop::main().runUntilIdle();
}

QuizComponent& QuizPage::quiz(const std::string& id) const {
    auto k = object(id);
    EXPECT_TRUE(k && k->component) << id;
    auto* quiz = dynamic_cast<QuizComponent*>(k->component.get());
    EXPECT_TRUE(quiz) << id;
    return *quiz;
}

base::Strong<SingleChoiceView> QuizPage::questionPage(const std::string& id) const {
    return std::dynamic_pointer_cast<SingleChoiceView>(quiz(id).qpViewController->getCurrentView());
}

base::Strong<ResultPageView> QuizPage::resultPage(const std::string& id) const {
    return std::dynamic_pointer_cast<ResultPageView>(quiz(id).qpViewController->getCurrentView());
}

int QuizPage::current(const std::string& id) const { return quiz(id).qpViewController->getCurrentIndex(); }

void QuizPage::picture(const std::string& name, int w, int h) const {
    testsupport::writePicture(folder() + "/" + name, w, h);
}

void QuizPage::sound(const std::string& name, double seconds) const {
    const std::string path = folder() + "/" + name;
    std::ofstream(path) << "not decoded";
    media::FakeAudio::setDuration(path, seconds);
}

void QuizPage::press(const base::Strong<ui::Button>& button) {
    ASSERT_TRUE(button);
    // The action is sent straight to the button, with no touch and no hit test, so this works
    // wherever the button lies. The clock then moves on by one second.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    base::RunLoop::main().advance(1.0);
}

void QuizPage::choose(int index, const std::string& id) {
    auto page = questionPage(id);
    ASSERT_TRUE(page);
    // A negative index turns into a very large `std::size_t` and fails here too. The assertion
    // leaves this helper but not the test that called it.
    ASSERT_LT(std::size_t(index), page->uianswers.size());
    press(page->uianswers[std::size_t(index)]->selectBtn);
}

// Reads the picture set for the selected state whether or not the button is selected now, so rows
// that were not chosen can be checked as well. The image is compared with what the named lookup
// gives for each entry of `kArt`.
std::string QuizPage::markOf(const ui::Button& button) {
    const auto image = button.imageForState(ui::ControlStateSelected);
    for (const auto& a : kArt)
        if (image && image == gfx::Image::named(a.name)) return a.name;
    return "";
}

} // namespace quiztest
