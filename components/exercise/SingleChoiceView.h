#pragma once
// One page of the quiz pager: a question shown as its question picture at
// the top left, an illustration at the top right (which the quiz zooms on a
// tap), a sound button when the question has a sound, a break line, and one
// row per answer. The reader chooses one answer; the choice is written into
// the question record, so a page built again for the same question shows it.
// A check marks the chosen answer right or wrong (never revealing the right
// one).
//
// The paging view reuses a page for other questions: loadQuestion lays it
// out again for a question; beginView and stopView run when it becomes the
// current page and when it is left. Only the current page has its sound
// button in its view tree.
#include "platform/ui/PagingView.h"

#include <memory>
#include <string>
#include <vector>

class AnswerWithText;
class QuestionEntity;
class QuizAudioPlayer;
class QuizComponent;
namespace ui {
class Button;
class ImageView;
} // namespace ui

class SingleChoiceView : public ui::PageView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit SingleChoiceView(const std::string& reuseIdentifier);

public:
    ~SingleChoiceView() override;

    static constexpr float kSoundSide = 50;
    static constexpr float kMargin = 15;
    static constexpr float kRowGap = 15;

    // An empty page: the question picture, the illustration and the break
    // line ("quiz_breakline.png" at its natural size) in that order, and a
    // 50 × 50 sound button that is not put in yet.
    static base::Strong<SingleChoiceView> initWithReuseIdentifier(const std::string& reuseIdentifier);

    // Shows the question: pictures from the publication folder `root`, the
    // layout worked out from the quiz view's size and its counter's frame,
    // and the answer rows with the stored choice selected (no mark).
    void loadQuestion(const std::shared_ptr<QuestionEntity>& question, const std::string& rooPath);
    // The page is current: marks cleared (the choice stays), the question's
    // sound loaded into the sound button and left stopped at its start.
    void beginView() override;
    // The page is left: the sound button goes and its sound stops.
    void stopView() override;
    // Marks the chosen row "quiz_sel_btn_s.png" when right, else
    // "quiz_sel_btn_w.png"; nothing when no answer is chosen.
    void checkAnswer();
    // A select button was pressed: its row becomes the chosen answer.
    void onBtnSelect(ui::Button& button);

    // ---- fields ----
    base::Strong<ui::ImageView> qimg;          // illustration
    base::Strong<ui::ImageView> breakLine;
    base::Strong<QuizAudioPlayer> audioPlayer;  // in the tree only while current with a sound
    std::vector<base::Strong<AnswerWithText>> uianswers;
    std::weak_ptr<QuestionEntity> qe;           // the shown question (not owned)
    base::Strong<ui::ImageView> questionImg;
    base::Weak<QuizComponent> component;        // the owning quiz (not owned)

    void setComponent(const base::Strong<QuizComponent>& value) { component = value; }

    // Where the sound button goes for the shown question.
    gfx::Rect soundButtonFrame() const;

protected:
    void teardown() override;

private:
    // The quiz view's size and its counter's frame (zero without a quiz).
    gfx::Size quizSize() const;
    gfx::Rect counterFrame() const;
};
