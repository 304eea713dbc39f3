/*
 * Lays out one quiz question and keeps the answer rows in step with the question record.
 * loadQuestion sizes the pictures first, then places the break line and the rows from their
 * frames. A press runs from a row's button to onBtnSelect, which writes currentAnswerIndex;
 * checkAnswer and a later loadQuestion read it back. Marks exist only as the buttons'
 * selected-state images, so beginView can wipe them and leave the choice alone.
 */
#include "components/exercise/SingleChoiceView.h"

#include "components/exercise/AnswerWithText.h"
#include "components/exercise/FlatPillButton.h"
#include "components/exercise/QuizAudioPlayer.h"
#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

// A picture of the publication folder; none for a name that is empty,
// unsafe or not a readable picture.
gfx::ImagePtr folderPicture(const std::string& root, const std::optional<std::string>& name) {
    if (!name || name->empty() || root.empty()) return nullptr;
    auto path = base::Files::mediaPath(root, *name);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

// A missing picture counts as zero by zero, so its view gets an empty frame and the layout
// arithmetic still runs.
gfx::Size pictureSize(const gfx::ImagePtr& image) { return image ? image->size() : gfx::Size{}; }

// Cut toward zero to a whole number of points (saturating).
int toPoints(double value) { return base::toIntSaturating(value); }

} // namespace

SingleChoiceView::SingleChoiceView(const std::string& reuseIdentifier) : PageView(reuseIdentifier) {}

SingleChoiceView::~SingleChoiceView() = default;

base::Strong<SingleChoiceView> SingleChoiceView::initWithReuseIdentifier(const std::string& reuseIdentifier) {
    auto page = base::make<SingleChoiceView>(reuseIdentifier);
    page->uianswers.reserve(4);
    page->questionImg = ui::ImageView::create();
    page->qimg = ui::ImageView::create();
    auto line = gfx::Image::named("quiz_breakline.png");
    page->breakLine = ui::ImageView::create(gfx::Rect{gfx::Point{}, pictureSize(line)});
    page->breakLine->setImage(line);
    page->audioPlayer = QuizAudioPlayer::initWithFrame(gfx::Rect{0, 0, kSoundSide, kSoundSide});
    page->addSubview(page->questionImg);
    page->addSubview(page->qimg);
    page->addSubview(page->breakLine);
    return page;
}

gfx::Size SingleChoiceView::quizSize() const {
    auto quiz = component.lock();
    return quiz && quiz->uicomponent ? quiz->uicomponent->bounds().size : gfx::Size{};
}

gfx::Rect SingleChoiceView::counterFrame() const {
    auto quiz = component.lock();
    return quiz && quiz->infoBtn ? quiz->infoBtn->frame() : gfx::Rect{};
}

void SingleChoiceView::loadQuestion(const std::shared_ptr<QuestionEntity>& question, const std::string& rooPath) {
    // Held weakly, so the caller must keep the record alive; once it is gone checkAnswer does
    // nothing and a press is no longer stored.
    qe = question;
    const gfx::Size quiz = quizSize();
    const float W = quiz.width;
    const float H = quiz.height;
    const gfx::Rect C = counterFrame();

    auto picture = question ? folderPicture(rooPath, question->sourceid) : nullptr;
    auto illustration = question ? folderPicture(rooPath, question->imgid) : nullptr;
    questionImg->setImage(picture);
    qimg->setImage(illustration);

    const gfx::Size p = pictureSize(picture);
    questionImg->setFrame(gfx::Rect{kMargin, C.origin.y + C.size.height + kMargin, p.width, p.height});

    // The illustration fits a box of 200 × 150 per 820 × 615 of the quiz,
    // by its width unless that makes it too tall.
    const int maxW = toPoints(double(W) * 200 / 820);
    const int maxH = toPoints(double(H) * 150 / 615);
    const gfx::Size s = pictureSize(illustration);
    // On an 820 × 615 quiz the box is 200 × 150: a 400 × 200 picture becomes 200 × 100, while a
    // 400 × 400 one would be 200 high and is refitted to 150 × 150.
    int w = maxW;
    int h = s.width > 0 ? toPoints(double(s.height) * maxW / s.width) : 0;
    if (h > maxH) {
        h = maxH;
        w = s.height > 0 ? toPoints(double(s.width) * maxH / s.height) : 0;
    }
    qimg->setFrame(gfx::Rect{W - float(w) - kMargin, C.size.height + kMargin, float(w), float(h)});

    const gfx::Rect q = questionImg->frame();
    const gfx::Rect ill = qimg->frame();
    const bool underIllustration = question && !question->imgid.empty() && q.size.height <= ill.size.height;
    const float lineTop = underIllustration ? ill.origin.y + ill.size.height + 10 : q.origin.y + q.size.height + 10;
    const float lineHeight = pictureSize(breakLine->image()).height;
    breakLine->setFrame(gfx::Rect{5, lineTop, W - 10, lineHeight});

    // A reused page still holds the rows of its last question. They go before the null check, so
    // loading no question leaves no rows behind.
    for (const auto& row : uianswers) row->removeFromSuperview();
    uianswers.clear();
    if (!question) return;
    const gfx::Rect line = breakLine->frame();
    float y = float(toPoints(double(line.origin.y) + line.size.height + 10));
    // The page owns the rows and their buttons, so a strong capture in the press handler would
    // form a cycle and keep the page alive.
    auto self = weakSelf<SingleChoiceView>();
    for (std::size_t i = 0; i < question->answers.size(); ++i) {
        const auto& answer = question->answers[i];
        auto row = AnswerWithText::initWithFrame(gfx::Rect{5, y, 100, 50});
        row->selectBtn->addTarget(
            self,
            [self](ui::Control& sender) {
                auto me = self.lock();
                if (auto button = dynamic_cast<ui::Button*>(&sender); me && button) me->onBtnSelect(*button);
            },
            ui::ControlEventTouchUpInside);
        row->setLabelText(answer ? answer->title : std::string());
        // Read after the text is set, so a row that resizes to its text keeps that size. A row 50
        // high at 200 puts the next one at 265.
        const gfx::Size size = row->frame().size;
        row->setFrame(gfx::Rect{5, y, size.width, size.height});
        uianswers.push_back(row);
        y = float(toPoints(double(y) + size.height + kRowGap));
        addSubview(row);
        // An index outside the rows, such as -1, selects nothing.
        if (int(i) == question->currentAnswerIndex) row->selectBtn->setSelected(true);
    }
}

// 60 is the button's side of 50 plus a gap of 10 left of the illustration; without an
// illustration, 55 leaves 5 to the right edge. The illustration's frame must already be set by
// loadQuestion.
gfx::Rect SingleChoiceView::soundButtonFrame() const {
    auto question = qe.lock();
    if (question && !question->imgid.empty()) {
        const gfx::Rect ill = qimg->frame();
        return gfx::Rect{ill.origin.x - 60, ill.origin.y, kSoundSide, kSoundSide};
    }
    return gfx::Rect{quizSize().width - 55, counterFrame().origin.y + 5, kSoundSide, kSoundSide};
}

void SingleChoiceView::beginView() {
    auto cleared = gfx::Image::named("quiz_sel_btn_ns.png");
    for (const auto& row : uianswers) row->selectBtn->setImage(cleared, ui::ControlStateSelected);
    if (!audioPlayer) return;
    // Taken out first, so a question without a sound does not keep the button of an earlier one.
    audioPlayer->removeFromSuperview();
    auto question = qe.lock();
    if (question && !question->audioid.empty()) {
        auto quiz = component.lock();
        auto record = quiz ? quiz->entity : nullptr;
        std::optional<std::string> path;
        if (record && !record->rootPath.empty()) path = base::Files::mediaPath(record->rootPath, question->audioid);
        // A name that leads out of the folder loads no sound, so the button
        // holds no sound of an earlier question either.
        audioPlayer->playMusic(path.value_or(std::string()));
        audioPlayer->setFrame(soundButtonFrame());
        addSubview(audioPlayer);
    }
    // Runs after playMusic so that the page arrives silent, and also when the question has no
    // sound.
    audioPlayer->stopPlayMusic();
}

void SingleChoiceView::stopView() {
    if (!audioPlayer) return;
    audioPlayer->removeFromSuperview();
    audioPlayer->stopPlayMusic();
}

void SingleChoiceView::checkAnswer() {
    auto question = qe.lock();
    if (!question) return;
    const int chosen = question->currentAnswerIndex;
    // The index comes from the record, so it is tested against the rows before it picks one.
    if (chosen < 0 || chosen >= int(uianswers.size())) return;
    const char* mark = chosen == question->correctIndex ? "quiz_sel_btn_s.png" : "quiz_sel_btn_w.png";
    uianswers[std::size_t(chosen)]->selectBtn->setImage(gfx::Image::named(mark), ui::ControlStateSelected);
}

void SingleChoiceView::onBtnSelect(ui::Button& button) {
    auto question = qe.lock();
    int chosen = -1;
    for (std::size_t i = 0; i < uianswers.size(); ++i)
        if (uianswers[i]->selectBtn.get() == &button) chosen = int(i);
    // A button that belongs to no row of this page leaves the choice and the record as they were.
    if (chosen < 0) return;
    for (const auto& row : uianswers) row->selectBtn->setSelected(false);
    if (question) question->currentAnswerIndex = chosen;
    // Puts the neutral picture back; a mark from an earlier check would otherwise stay on the
    // button when it is chosen again.
    button.setImage(gfx::Image::named("quiz_sel_btn_ns.png"), ui::ControlStateSelected);
    button.setSelected(true);
}

void SingleChoiceView::teardown() {
    if (audioPlayer) {
        audioPlayer->stopPlayMusic();
        audioPlayer->removeFromSuperview();
    }
    // beginView and stopView test for this null player, so a call to either after teardown returns
    // early.
    audioPlayer.reset();
    for (const auto& row : uianswers) row->removeFromSuperview();
    uianswers.clear();
    for (auto* view : {&questionImg, &qimg, &breakLine}) {
        if (*view) (*view)->removeFromSuperview();
        view->reset();
    }
    PageView::teardown();
}
