/*
 * Feeds the paging view with one page per question and a result page at the end, and passes paging
 * events on to the pages and the quiz component. Leaving a page stops it; arriving updates the
 * component, begins the page and, in checking mode, marks its answer. Building the result page
 * turns that mode on, and a restart from the component turns it off. The record and the component
 * are held weakly, so a missing record counts as a quiz without questions.
 */
#include "components/exercise/QuizPagingViewController.h"

#include "components/exercise/QuizComponent.h"
#include "components/exercise/QuizEntity.h"
#include "components/exercise/SingleChoiceView.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

// ---- QuizPagingViewController ----

QuizPagingViewController::QuizPagingViewController() = default;
QuizPagingViewController::~QuizPagingViewController() = default;

int QuizPagingViewController::questionCount() const {
    auto record = entity.lock();
    return record ? record->questionCount() : 0;
}

void QuizPagingViewController::viewDidLoad() {
    PagingViewController::viewDidLoad();
    if (auto paging = pagingView()) {
        paging->setBackgroundColor(gfx::Color::clear());
        paging->setGapBetweenPages(kPageGap);
    }
    isAnswerChecking = false;
}

// Five questions make six pages: indexes 0 to 4 are questions and 5 is the result.
int QuizPagingViewController::numberOfPagesInPagingView(ui::PagingView*) { return questionCount() + 1; }

base::Strong<ui::PageView> QuizPagingViewController::pagingViewPageAtIndex(ui::PagingView* paging, int index) {
    auto record = entity.lock();
    const int n = questionCount();
    if (index < n) {
        base::Strong<SingleChoiceView> page;
        // A reused page may still show another question, so it goes through the same loading as a
        // new one.
        if (paging) page = std::dynamic_pointer_cast<SingleChoiceView>(paging->dequeueReusablePageWithIdentifier(kReuseIdentifier));
        if (!page) page = SingleChoiceView::initWithReuseIdentifier(kReuseIdentifier);
        page->component = quizComponent;
        page->loadQuestion(record ? record->questionAt(index) : nullptr, record ? record->rootPath : std::string());
        // Marking comes after loading, because it applies to the question the page now holds.
        if (isAnswerChecking) page->checkAnswer();
        return page;
    }
    auto result = ResultPageView::create();
    result->qe = entity;
    result->component = quizComponent;
    result->checkResult();
    // From here on questions are shown marked when the reader pages back to them.
    isAnswerChecking = true;
    return result;
}

void QuizPagingViewController::pagingViewWillBeginPaging(ui::PagingView*) {
    if (auto page = getCurrentView()) page->stopView();
}

void QuizPagingViewController::pagingViewDidScrollToPage(ui::PagingView*, int index) {
    if (auto quiz = quizComponent.lock()) quiz->onIndexChange();
    auto page = getCurrentView();
    if (!page) return;
    page->beginView();
    // A page built before checking mode was switched on was not marked then, so it is marked on
    // arrival.
    if (index < questionCount() && isAnswerChecking) checkAnswer();
}

int QuizPagingViewController::getCurrentIndex() {
    auto paging = pagingView();
    return paging ? paging->currentPageIndex() : 0;
}

base::Strong<ui::PageView> QuizPagingViewController::getCurrentView() {
    auto paging = pagingView();
    return paging ? paging->currentPageView() : nullptr;
}

void QuizPagingViewController::setCurrentPageIndex(int index) {
    if (auto paging = pagingView()) paging->setCurrentPageIndex(index, true);
}

void QuizPagingViewController::reloadData() {
    auto paging = pagingView();
    if (!paging) return;
    paging->reloadData();
    paging->setCurrentPageIndex(0, false);
    // The first page is begun here directly, without waiting for a scroll to come to rest.
    if (auto page = getCurrentView()) page->beginView();
}

void QuizPagingViewController::checkAnswer() {
    // On the result page the cast gives null and nothing is marked.
    if (auto page = std::dynamic_pointer_cast<SingleChoiceView>(getCurrentView())) page->checkAnswer();
}

void QuizPagingViewController::reloadQuestionPages() {
    auto paging = pagingView();
    auto record = entity.lock();
    if (!paging || !record) return;
    // Only pages the paging view holds need this; others are loaded from the record when they are
    // built. The cast skips the result page.
    for (int index : paging->loadedPageIndexes()) {
        auto page = std::dynamic_pointer_cast<SingleChoiceView>(paging->pageViewAtIndex(index));
        if (page) page->loadQuestion(record->questionAt(index), record->rootPath);
    }
}

// ---- ResultPageView ----

ResultPageView::ResultPageView() : PageView("") {}
ResultPageView::~ResultPageView() = default;

void ResultPageView::checkResult() {
    // This method runs when the page is built and again each time it begins, so the labels are
    // made once and later calls only renew the score and the layout.
    if (!resultLable) {
        resultLable = ui::Label::create();
        addSubview(resultLable);
    }
    if (!infoLable) {
        infoLable = ui::Label::create();
        infoLable->setText("返回检查错误或重新开始。");
        infoLable->setFont(gfx::Font::system(20));
        infoLable->sizeToFit();
        addSubview(infoLable);
    }
    auto record = qe.lock();
    const int n = record ? record->questionCount() : 0;
    const int right = record ? record->rightCount() : 0;
    resultLable->setText(base::formatC("%d题中答对%d题", n, right));
    resultLable->setFont(gfx::Font::system(30));
    resultLable->sizeToFit();

    auto quiz = component.lock();
    // On the first call the page has just been created and not yet placed, so the quiz's view
    // supplies the size when there is one.
    const gfx::Size size = quiz && quiz->uicomponent ? quiz->uicomponent->bounds().size : bounds().size;
    const gfx::Size score = resultLable->frame().size;
    const gfx::Size hint = infoLable->frame().size;
    // The score is centred and the hint hangs below it, one hint height plus 10 further down. With
    // a height of 400, a score 36 high and a hint 24 high, the score starts at 200 - 18 = 182 and
    // the hint at 182 + 36 + 24 + 10 = 252.
    const float scoreY = size.height / 2 - score.height / 2;
    resultLable->setFrame(gfx::Rect{size.width / 2 - score.width / 2, scoreY, score.width, score.height});
    infoLable->setFrame(
        gfx::Rect{size.width / 2 - hint.width / 2, scoreY + score.height + hint.height + 10, hint.width, hint.height});
}

// Counts again on arrival, since answers may have changed after the page was built.
void ResultPageView::beginView() { checkResult(); }

void ResultPageView::teardown() {
    if (resultLable) resultLable->removeFromSuperview();
    if (infoLable) infoLable->removeFromSuperview();
    resultLable.reset();
    infoLable.reset();
    PageView::teardown();
}
