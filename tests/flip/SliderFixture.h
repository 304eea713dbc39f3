#pragma once
// Helpers of the slider tests: a publication written to a temporary folder
// (book.xml and a page pack built in memory), a control panel that records
// its refreshes, a recorder of the notifications the slider posts, and a
// harness that opens the book in a slider turner the way the book screen
// does, on the virtual clock.
#include "tests/support/TempDir.h"

#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class KXBookEntity;
class KXNavView;
class KXPageTurner;
class KXFlipBaseController;
class KXFlipBaseViewController;
class KXPageController;
class KXPageEntity;
class KXSliderFlipController;
class KXSliderPageController;
namespace ui {
class ScrollView;
class ViewController;
class Window;
} // namespace ui

namespace slidertest {

// Page size of the fixture books, in points (the factors stay 1).
inline constexpr float kW = 1024;
inline constexpr float kH = 768;

// One page of a fixture publication.
struct PageSpec {
    std::string id;
    std::vector<std::string> subPages;   // "NavePageIds"
    std::string cover;                   // "BeCoveredPageID"
    std::string effect;                  // "PageChangeEffectType" (none when empty), 0.4 s
    std::string link;                    // "LinkPageID"
    bool navigation = true;              // "EnableNavigation"
    bool byHand = true;                  // "EnablePageTurnByHand"
    bool vertical = false;               // "Type" PAGE_TYPE_VER
    float width = kW;
    float height = kH;
    // A fixed background: the page is "PAGE_STATIC_STATE" and its
    // "Background" object shows this picture (none when empty).
    std::string fixedBackground;
    // "Container" elements of the page's objects; none: one small picture.
    std::vector<std::string> objects;
};

// A page with this id and every other field at its default.
PageSpec pageSpec(const std::string& id);

struct BookSpec {
    // Page ids per section, in order.
    std::vector<std::vector<std::string>> sections;
    // Every page of the pack: section pages, sub-pages, covers, launch page.
    std::vector<PageSpec> pages;
    std::string launch = "launch";
    // Seconds the launch page shows ("StartPageTime").
    std::string startTime = "0.5";
    std::string home;
    std::string navType = "indesign_slider_view";
    std::string bookType = "interact_book_hor";
};

// The fixture book of most tests. Section 0: six pages "a0".."a5"; "a1"
// has one sub-page ("a1-0"), "a3" five ("a3-0".."a3-4"), "a4" two
// ("a4-0", "a4-1"). Section 1: four pages "b0".."b3". Every page has one
// object, so a loaded page has a container. Launch page "launch".
BookSpec twoSectionBook();
// A book of one section with these page ids (no sub-pages).
BookSpec oneSectionBook(const std::vector<std::string>& ids);

// Writes the publication into `folder` (created).
void writeBook(const BookSpec& spec, const std::string& folder);

// A panel that records every refresh: (index, count, enableNav).
class RecordingPanel : public KXBaseControlPanelViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RecordingPanel() = default;

public:
    struct Refresh {
        int index;
        int count;
        bool enableNav;
    };
    std::vector<Refresh> refreshes;
    void refreshPanel(int index, int count, bool enableNav) override {
        refreshes.push_back({index, count, enableNav});
    }
};

// Records the posts of the given names: name and object.
class NotificationLog {
public:
    explicit NotificationLog(const std::vector<std::string>& names);
    ~NotificationLog();
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;
    struct Post {
        std::string name;
        base::Value object;
    };
    std::vector<Post> posts;
    // Objects of the posts of one name, as texts (ids) or integers.
    std::vector<std::string> texts(const std::string& name) const;
    std::vector<int> ints(const std::string& name) const;
    void clear() { posts.clear(); }

private:
    std::vector<base::ObserverToken> tokens_;
};

// A book opened in the turner that the style choice makes for `strategy`,
// the way the book screen does it: page sizes set from the book, the flip
// view controller with its view of kW x kH, the turner with its root path,
// shown in a window so that fingers reach the pages. The turner's own type
// and its panel are the using harness's. On destruction the turner is
// closed and everything let go in the book screen's order.
struct TurnerInWindow {
    TurnerInWindow(const BookSpec& spec, const std::string& strategy);
    // The publication already in this folder (a copy is not made).
    TurnerInWindow(const std::string& bookFolder, const std::string& strategy);
    ~TurnerInWindow();
    TurnerInWindow(const TurnerInWindow&) = delete;
    TurnerInWindow& operator=(const TurnerInWindow&) = delete;

    // Only openBook and strartView (the launch page shows).
    void openToLaunch();
    // openBook, strartView and the start delay: the first page is shown.
    void open();
    void run(double seconds) { base::RunLoop::main().advance(seconds); }

    testsupport::TempDir dir;
    std::string folder;
    std::shared_ptr<KXBookEntity> book;
    base::Strong<KXFlipBaseViewController> flipViewController;
    base::Strong<KXFlipBaseController> madeTurner;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;

private:
    void openIn(const std::string& strategy);
};

// A book opened in a slider turner: the flip view controller with its view
// of kW x kH in a window, the turner made by the style choice, a recording
// panel, the book record read from the folder.
struct SliderHarness : TurnerInWindow {
    explicit SliderHarness(const BookSpec& spec = twoSectionBook());
    // The publication already in this folder (a copy is not made).
    explicit SliderHarness(const std::string& bookFolder);

    base::Strong<KXSliderFlipController> turner;
    base::Strong<RecordingPanel> panel;

    // The current column, and the page id it shows (its shown sub-page's
    // id when it shows one).
    base::Strong<KXSliderPageController> current() const;
    std::string currentMainId() const;
    std::string shownId() const;
    // Main page id of the column at x = 0, W, 2W ("" when none loaded).
    std::string idAtX(float x) const;
    // Page ids loaded in any column's page controllers (each controller
    // with containers counts once).
    std::vector<std::string> loadedPages() const;
    // Page ids loaded in one column's page controllers.
    static std::vector<std::string> loadedPages(const base::Strong<KXSliderPageController>& column);

    // The reader drags the pages by dx points (negative: toward the next
    // page), lets go with a fling velocity and the deceleration runs to its
    // end on the clock, then the settle wait.
    void swipe(float dx, float velocity = 0);
    void swipeColumn(float dy, float velocity = 0);
    // Runs the clock until no animated scroll or deceleration is left.
    void settle();

private:
    // The slider turner and its recording panel.
    void takeTurner();
};

// A turner's navigation view after its opening: the cover flow when `flow`,
// the thumbnail strip otherwise, linked to the turner and the book folder,
// vertical for a portrait book, and hidden until the first page shows.
void expectNavViewMadeFor(const std::shared_ptr<KXNavView>& nav, const std::shared_ptr<KXPageTurner>& turner,
                          const std::string& folder, bool flow, bool vertical);

} // namespace slidertest
