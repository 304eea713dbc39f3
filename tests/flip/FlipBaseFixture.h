#pragma once
// Helpers of the turner-base and cover tests: publication folders written
// from page texts, a turner base whose go-to of the current section lands
// the way a turner does (and notes what the base had prepared by then), a
// navigation view that counts what the turner asks of it, and a page shown
// through a behaviour controller the way a turner shows one.
#include "tests/support/TempDir.h"
#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "panel/KXNavView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fliptest {

using TempDir = testsupport::TempDir;

// A page text: <Page><ID>id</ID> + body + </Page>.
std::string pageXml(const std::string& id, const std::string& body = {});
// Writes `book.xml` and a page pack of (id, page text) pairs into a new
// folder `name` under `dir`; answers the folder.
std::string writeBook(const TempDir& dir, const std::string& name, const std::string& bookXml,
                      const std::vector<std::pair<std::string, std::string>>& pages);
// Reads a folder's book.xml into a record (a read failure fails the test).
std::shared_ptr<KXBookEntity> readBook(const std::string& folder);

class CountingNavView : public KXNavView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CountingNavView() = default;

public:
    int refreshes = 0;
    int popdowns = 0;
    void refresh() override { ++refreshes; }
    void popdown() override { ++popdowns; }
};

// What the base had prepared when it handed a go-to to the turner.
struct Landing {
    int index = 0;
    bool animate = false;
    int pageIndexBefore = 0;
    int section = 0;
    int preSection = 0;
    int nextSection = 0;
    bool confire = false;
    std::vector<std::string> sectionPages;
    std::vector<std::string> sectionSnapshots;
    std::vector<std::string> navSnapshots;
    std::vector<std::string> navTitles;
    int navRefreshes = 0;
};

class LandingTurner : public KXFlipBaseController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LandingTurner() = default;

public:
    std::vector<Landing> landings;
    int delayShows = 0;
    int begins = 0;
    int ends = 0;

    // Lands on the page at once, as a turner does when it takes a go-to.
    bool confireGotoPageAnimate(int index, bool animate) override;
    void delayShow() override { ++delayShows; }
    void animationBegin() override { ++begins; }
    void animationEnd() override { ++ends; }

    // Puts the reading position on a page of a section without a go-to.
    void place(int section, const std::string& pageId);
    base::Strong<CountingNavView> nav() const { return std::static_pointer_cast<CountingNavView>(navView); }
};

// A page controller showing a record, linked to a behaviour controller
// whose turner is `turner`, and that behaviour controller handed to the
// turner: the page the turner's page-change operations act on.
struct ShownPage {
    base::Strong<KXPageController> page;
    base::Strong<KXBehaviorController> behavior;
};
ShownPage showPage(const base::Strong<KXFlipBaseController>& turner, const std::shared_ptr<KXPageEntity>& record);

} // namespace fliptest
