#pragma once
// The view controller inside whose view the page turner lays out its pages.
// It makes the turner for the book's turning style and owns it.
#include "platform/base/Object.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class KXBookEntity;
class KXFlipBaseController;

class KXFlipBaseViewController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXFlipBaseViewController();

public:
    ~KXFlipBaseViewController() override;

    // Style names, compared as exact text.
    static constexpr char kStrategyCornerCurl[] = "FLIP_CURVERFLIP";
    static constexpr char kStrategySlide[] = "FLIP_SLIDE";
    static constexpr char kStrategyCurl[] = "CURL";

    // The turner made by initStrategy (owned).
    base::Strong<KXFlipBaseController> flipController;
    // The open book (not owned); handed to the turner by initStrategy.
    std::weak_ptr<KXBookEntity> bookEntity;

    void setFlipController(const base::Strong<KXFlipBaseController>& value) { flipController = value; }
    base::Strong<KXFlipBaseController> getFlipController() const { return flipController; }
    void setBookEntity(const std::shared_ptr<KXBookEntity>& value) { bookEntity = value; }
    std::shared_ptr<KXBookEntity> getBookEntity() const { return bookEntity.lock(); }

    // Makes the turner for a style, keeps it in `flipController`, and sets
    // the turner's view controller to this one and its book to this one's
    // book. Styles are compared as exact text: "FLIP_SLIDE" makes the slider
    // turner, "FLIP_CURVERFLIP" the corner curl, "CURL" the page curl and
    // every other text ("HARD_FLIP" included) the hard flip. Answers the
    // turner.
    base::Strong<KXFlipBaseController> initStrategy(const std::string& strategy);

    bool shouldAutorotate() override { return true; }

protected:
    void teardown() override;
};
