#pragma once
// The pager of a quiz: one page per question, reused among the question
// pages under the identifier "identifier", and a result page after the last
// question, made new each time it is built.
//
// Checking mode: off when the pager's view loads and after a restart; on as
// soon as the result page is built, which the paging view's preloading does
// once the current page is within two pages of it. While it is on, a
// question page marks its chosen answer when it is built and when it
// becomes the current page.
//
// Page changes: the page being left stops (its sound); the page arrived at
// updates the quiz's counter and check titles, begins, and in checking mode
// marks its answer.
#include "platform/ui/PagingView.h"

#include <memory>
#include <string>

class QuizComponent;
class QuizEntity;
namespace ui { class Label; }

class QuizPagingViewController : public ui::PagingViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    QuizPagingViewController();

public:
    ~QuizPagingViewController() override;

    static constexpr const char* kReuseIdentifier = "identifier";
    static constexpr float kPageGap = 30;

    static base::Strong<QuizPagingViewController> create() { return base::make<QuizPagingViewController>(); }

    // ---- fields ----
    bool isAnswerChecking = false;
    std::weak_ptr<QuizEntity> entity;     // not owned
    base::Weak<QuizComponent> quizComponent;

    void setIsAnswerChecking(bool value) { isAnswerChecking = value; }
    void setEntity(const std::shared_ptr<QuizEntity>& value) { entity = value; }
    void setQuizComponent(const base::Strong<QuizComponent>& value) { quizComponent = value; }

    int getCurrentIndex();
    base::Strong<ui::PageView> getCurrentView();
    // Pages there, animated.
    void setCurrentPageIndex(int index);
    // Builds the pages again from the first one and begins it.
    void reloadData();
    // Marks the current question page's answer; nothing on the result page.
    void checkAnswer();
    // Lays out every built question page again for its question, so a
    // cleared choice shows as cleared.
    void reloadQuestionPages();

    // Clear background, the gap between pages, checking mode off.
    void viewDidLoad() override;

    int numberOfPagesInPagingView(ui::PagingView* pagingView) override;
    base::Strong<ui::PageView> pagingViewPageAtIndex(ui::PagingView* pagingView, int index) override;
    void pagingViewWillBeginPaging(ui::PagingView* pagingView) override;
    void pagingViewDidScrollToPage(ui::PagingView* pagingView, int index) override;

private:
    int questionCount() const;
};

// The last page of a quiz: how many of the questions are answered right,
// and a hint to go back or start again.
class ResultPageView : public ui::PageView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ResultPageView();

public:
    ~ResultPageView() override;
    static base::Strong<ResultPageView> create() { return base::make<ResultPageView>(); }

    // Counts the right answers and lays out the score line ("%d题中答对%d题"
    // with the number of questions and of right answers) in the middle of
    // the quiz view, the hint line under it.
    void checkResult();
    // The count is taken again each time the page becomes current.
    void beginView() override;

    std::weak_ptr<QuizEntity> qe;         // not owned
    base::Weak<QuizComponent> component;  // not owned
    base::Strong<ui::Label> resultLable;  // made on first use
    base::Strong<ui::Label> infoLable;    // made on first use

protected:
    void teardown() override;
};
