/*
 * Builds the view of a quiz and joins its parts: the pager with the pages, the buttons laid over
 * it and the zoom of illustrations. The buttons ask the pager to move or to mark an answer; when
 * paging comes to rest the pager calls onIndexChange, which brings the titles and the zoom in line
 * with the new page. The result page follows the last question, so comparing the pager's index
 * with the question count tells the two kinds of page apart. The paging methods return at once
 * while there is no pager, as before initWithEntity or after teardown.
 */
#include "components/exercise/QuizComponent.h"

#include "components/exercise/FlatPillButton.h"
#include "components/exercise/QuizEntity.h"
#include "components/exercise/QuizPagingViewController.h"
#include "components/exercise/SingleChoiceView.h"

#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

const gfx::Color kOrange = gfx::Color::fromRGBA(1.0f, 0.5f, 0.0f, 1.0f);
constexpr const char* kCheckTitle = "检查答案";
constexpr const char* kRestartTitle = "重新开始";

} // namespace

QuizComponent::QuizComponent() = default;
QuizComponent::~QuizComponent() = default;

std::string QuizComponent::counterTitle(int number, int count) {
    return base::formatC("试题: %d of %d", number, count);
}

int QuizComponent::questionCount() const { return entity ? entity->questionCount() : 0; }

void QuizComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<QuizEntity>(record);
    // A record of another type leaves the fields below null, which is why the other methods test
    // them before use.
    if (!entity) return;
    const float W = entity->width;
    const float H = entity->height;
    const int n = questionCount();

    auto view = ui::View::create(gfx::Rect{0, 0, W, H});
    view->setBackgroundColor(gfx::Color::clear());
    setUicomponent(view);

    infoBtn = FlatPillButton::initWithFrame(gfx::Rect{0, 0, kCounterWidth, kCounterHeight});
    preBtn = ui::Button::create(gfx::Rect{0, 0, kArrowWidth, kArrowHeight});
    nextBtn = ui::Button::create(gfx::Rect{0, 0, kArrowWidth, kArrowHeight});
    checkAnswer = FlatPillButton::initWithFrame(gfx::Rect{0, 0, kCheckWidth, kCheckHeight});

    qpViewController = QuizPagingViewController::create();
    qpViewController->setEntity(entity);
    // The pager hands this component and the record on to the pages it builds, so both are set
    // before reloadData asks for pages.
    qpViewController->setQuizComponent(strongSelf<QuizComponent>());
    qpViewController->view()->setFrame(gfx::Rect{0, 0, W, H});

    preBtn->setImage(gfx::Image::named("quiz_pre.png"), ui::ControlStateNormal);
    preBtn->setBackgroundColor(gfx::Color::clear());
    nextBtn->setImage(gfx::Image::named("quiz_next.png"), ui::ControlStateNormal);
    nextBtn->setBackgroundColor(gfx::Color::clear());
    infoBtn->setTitle(counterTitle(1, n), ui::ControlStateNormal);
    infoBtn->setTitleColor(kOrange, ui::ControlStateNormal);
    infoBtn->setBackgroundColor(gfx::Color::clear());
    checkAnswer->setTitle(kCheckTitle, ui::ControlStateNormal);
    checkAnswer->setTitleColor(kOrange, ui::ControlStateNormal);
    checkAnswer->setBackgroundColor(gfx::Color::clear());
    // The pager's view goes in first and fills the whole area; the buttons added after it lie on
    // top and can be tapped.
    view->addSubview(qpViewController->view());
    view->addSubview(infoBtn);
    view->addSubview(preBtn);
    view->addSubview(nextBtn);
    view->addSubview(checkAnswer);

    currentQuestionIndex = 0;
    // The buttons belong to this component, so their actions hold it weakly and do nothing once it
    // is gone.
    auto self = weakSelf<QuizComponent>();
    preBtn->addTarget(self, [self] { if (auto me = self.lock()) me->onPre(); }, ui::ControlEventTouchUpInside);
    nextBtn->addTarget(self, [self] { if (auto me = self.lock()) me->onNext(); }, ui::ControlEventTouchUpInside);

    zoom = ui::TapToFocusZoom::create(std::weak_ptr<ui::TapToFocusZoomDelegate>(self));

    // Centred by halving the spare width: in a quiz 600 wide the counter starts at (600 - 150) / 2
    // = 225 and the check button at 250. The arrows are measured from the bottom, so with a height
    // of 400 they start at 400 - 28 - 8 = 364.
    infoBtn->setFrame(gfx::Rect{(W - kCounterWidth) / 2, 5, kCounterWidth, kCounterHeight});
    preBtn->setFrame(gfx::Rect{5, H - kArrowHeight - 8, kArrowWidth, kArrowHeight});
    nextBtn->setFrame(gfx::Rect{W - kArrowWidth - 5, H - kArrowHeight - 8, kArrowWidth, kArrowHeight});
    checkAnswer->setFrame(gfx::Rect{(W - kCheckWidth) / 2, H - kCheckHeight - 5, kCheckWidth, kCheckHeight});
    checkAnswer->addTarget(self, [self] { if (auto me = self.lock()) me->onCheckAnswer(); },
                           ui::ControlEventTouchUpInside);

    // Loading waits until the buttons, the zoom and the root view exist, since the pages and
    // onIndexChange refer to them.
    qpViewController->reloadData();

    view->addGestureRecognizer(ui::TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTapGesture();
    }));
}

void QuizComponent::onPre() {
    if (!qpViewController) return;
    const int index = qpViewController->getCurrentIndex();
    if (index >= 1) qpViewController->setCurrentPageIndex(index - 1);
}

void QuizComponent::onNext() {
    if (!qpViewController) return;
    const int index = qpViewController->getCurrentIndex();
    // The result page has the index questionCount(): with 5 questions, index 4 still moves on to
    // 5, and 5 stays where it is.
    if (index < questionCount()) qpViewController->setCurrentPageIndex(index + 1);
}

void QuizComponent::onCheckAnswer() {
    if (!qpViewController) return;
    if (qpViewController->getCurrentIndex() < questionCount()) {
        qpViewController->checkAnswer();
        return;
    }
    // The order matters: the answers are cleared before the held pages are loaded from the record
    // again, and checking mode is off before the pager moves, or arriving at the first question
    // would mark it.
    if (entity) entity->clearAnswers();
    qpViewController->isAnswerChecking = false;
    qpViewController->reloadQuestionPages();
    qpViewController->setCurrentPageIndex(0);
}

void QuizComponent::onIndexChange() {
    if (!qpViewController) return;
    const int index = qpViewController->getCurrentIndex();
    if (index < questionCount()) {
        if (infoBtn) infoBtn->setTitle(counterTitle(index + 1, questionCount()), ui::ControlStateNormal);
        // On a page without an illustration view, or when the cast fails, the zoom is not
        // installed again.
        auto page = std::dynamic_pointer_cast<SingleChoiceView>(qpViewController->getCurrentView());
        if (page && page->qimg && zoom) zoom->install({page->qimg});
        if (checkAnswer) checkAnswer->setTitle(kCheckTitle, ui::ControlStateNormal);
    } else if (checkAnswer) {
        checkAnswer->setTitle(kRestartTitle, ui::ControlStateNormal);
    }
}

void QuizComponent::onBtnSelect() {}

// ---- the results table ----

void QuizComponent::onInfoTouch(const base::Strong<ui::Button>& button) {
    if (!button) return;
    std::vector<std::string> topics;
    // A null question still adds an empty topic, so that a row's position stays equal to the
    // question's index.
    if (entity)
        for (const auto& q : entity->questions) topics.push_back(q ? q->topic : std::string());
    if (dropdown) {
        // An open table makes this call a toggle: it is hidden and forgotten, and no new one is
        // built.
        dropdown->hideDropDown(*button);
        rel();
        return;
    }
    dropdown = PakoDropDown::showDropDown(button, kDropDownHeight, topics);
    if (dropdown) dropdown->delegate = std::weak_ptr<PakoDropDownDelegate>(weakSelf<QuizComponent>());
}

void QuizComponent::pakoDropDownDelegateMethod(PakoDropDown& sender) {
    // Rows count from 0 and the counter from 1, so row 2 reads as question 3. The sender is read
    // before rel(), which drops this component's reference to it.
    if (infoBtn) infoBtn->setTitle(counterTitle(sender.currentSelectIndex + 1, questionCount()), ui::ControlStateNormal);
    currentQuestionIndex = sender.currentSelectIndex;
    rel();
}

void QuizComponent::rel() { dropdown.reset(); }

// ---- the zoom ----

std::optional<std::string> QuizComponent::currentIllustrationPath() {
    if (!qpViewController || !entity || entity->rootPath.empty()) return std::nullopt;
    // On the result page the index lies past the last question, so questionAt gives null and there
    // is no path.
    auto question = entity->questionAt(qpViewController->getCurrentIndex());
    if (!question || question->imgid.empty()) return std::nullopt;
    return base::Files::mediaPath(entity->rootPath, question->imgid);
}

gfx::ImagePtr QuizComponent::tapToFocusImageForView(ui::View*) {
    auto path = currentIllustrationPath();
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

std::optional<std::string> QuizComponent::tapToFocusPathForView(ui::View*) { return currentIllustrationPath(); }

gfx::Rect QuizComponent::tapToFocusFinalFrameForView(ui::View*) { return gfx::Rect{0, 0, 200, 200}; }

base::Strong<ui::ViewController> QuizComponent::tapToFocusParentViewController(ui::View*) {
    auto owner = container();
    // The page controller is held weakly and may be gone; the zoom then gets no parent controller.
    auto pc = owner ? owner->pageController.lock() : nullptr;
    return pc ? pc->pageViewController : nullptr;
}

void QuizComponent::teardown() {
    if (dropdown) dropdown->removeFromSuperview();
    dropdown.reset();
    // Two loops, because the arrows and the pill buttons have different pointer types and one
    // initializer list cannot mix them.
    for (auto* button : {&preBtn, &nextBtn}) {
        if (*button) (*button)->removeFromSuperview();
        button->reset();
    }
    for (auto* button : {&infoBtn, &checkAnswer}) {
        if (*button) (*button)->removeFromSuperview();
        button->reset();
    }
    // The zoom is closed while the page views it was installed on still exist; the pager goes next
    // and the root view after its children.
    if (zoom) zoom->close();
    zoom.reset();
    if (qpViewController && qpViewController->isViewLoaded()) qpViewController->view()->removeFromSuperview();
    qpViewController.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    entity.reset();
    Component::teardown();
}
