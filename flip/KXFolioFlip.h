#pragma once
// The hard-flip turner.
//
// It shows one page at a time in a single page controller and plays a turn
// as a rigid half-page flip in 3D: the page flipper is handed a picture of
// the page being left and a picture of the new page, and flips from one to
// the other over the page area while the real new page already lies loaded
// underneath. A page-turn sound goes with each animated turn. The cover
// layer lies inside the page view, above the page's objects, so the
// pictures the flipper turns include the cover.
//
// The flipper works with five pages, numbered 0 to 4, that exist only as
// pictures: the turner reports 5, keeps the page being left as page 3 and
// flips to page 4 (forward) or page 2 (backward). Whichever number the
// flipper asks for, it gets a picture of the page view as it stands then.
#include "flip/FolioPageFlipper.h"
#include "flip/KXFlipBaseController.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KXBehaviorController;
class KXPageController;
class KXPageEntity;
class KXsingleCoverController;
namespace media { class AudioPlayer; }
namespace ui { class View; }

// Takes the pictures the flipper turns.
class KXViewCrop {
public:
    KXViewCrop() = default;
    // Renders the view's layer into a new picture of the view's bounds size
    // (scale 1.0). The rectangle is accepted and not used.
    static gfx::ImagePtr crop(ui::View& view, const gfx::Rect& rect);
};

class KXFolioFlip : public KXFlipBaseController, public FolioPageFlipperDataSource {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXFolioFlip() = default;

public:
    ~KXFolioFlip() override;

    // The sound of a turn: "flip.mp3" of the framework's resource bundle.
    static constexpr char kFlipSoundName[] = "flip";
    static constexpr char kFlipSoundType[] = "mp3";
    static constexpr char kResourceBundle[] = "bookLoomResources.bundle";
    // The flipper's page count, the page kept for the page being left, and
    // the pages of a forward and a backward flip.
    static constexpr int kFlipperPages = 5;
    static constexpr int kFlipperRestPage = 3;
    static constexpr int kFlipperNextPage = 4;
    static constexpr int kFlipperPrePage = 2;
    // Z position of the flipper while it flips: above every other layer.
    static constexpr float kFlipperZPosition = 500000.0f;
    // The book navigation type that asks for the cover flow.
    static constexpr char kThreeDimensionalNavigation[] = "threed_navigation_view";

    // ---- fields ----
    // The flip view; hidden and outside the view tree except during a flip.
    base::Strong<FolioPageFlipper> pageFlipper;
    // The page-turn sound, prepared once (none when unreadable).
    base::Strong<media::AudioPlayer> audioPlayer;
    // The page controller of the page shown.
    base::Strong<KXPageController> _pageController;

    // Makes the page controller, the behaviour controller, the flipper (with
    // this turner as its data source), the sound and the cover controller.
    // The style choice calls it right after making the turner.
    base::Strong<KXFolioFlip> init();

    // ---- turner ----
    void openBook() override;
    void strartView() override;
    void onLaunched();
    // What comes with the first page (the panel, the navigation view, the
    // music, the page's touches), at the launch or once a go-to on the
    // launch screen has shown it.
    void showAroundFirstPage() override;
    void nextPage() override;
    void prePage() override;
    void homePage() override;
    // A turn asked while a flip runs is refused (and logged as refused).
    bool gotoPage(int index, bool animate) override;
    bool confireGotoPageAnimate(int index, bool animate) override;
    bool returnToLastPage(bool animate) override;
    void loadPage(int index);
    void loadCoverWithPage(int index);
    void loadCoverByPageID(const std::string& pageId);
    // Seconds a page is shown, no turn under way, before the pictures the
    // next flip starts with are taken.
    static constexpr double kPagePictureDelay = 1.0;
    void delayShow() override;
    void displayPage();
    void displayCover();
    void onNav() override;
    void animationFlipNext();
    void animationFlipPre();
    void animationBegin() override;
    void animationEnd() override;
    void setAutoPlay(bool value) override;
    gfx::Rect getPageRect() override;
    bool checkOrientation(int orientation) override;
    void changeToOrientation(int orientation) override;
    void close() override;

    // ---- data source of the flipper ----
    base::Strong<ui::View> viewForPage(int page, FolioPageFlipper* flipper) override;
    int numberOfPagesForPageFlipper(FolioPageFlipper* flipper) override;
    void flipEnd() override;

    // ---- accessors ----
    base::Strong<FolioPageFlipper> getPageFlipper() const { return pageFlipper; }
    void setPageFlipper(const base::Strong<FolioPageFlipper>& value) { pageFlipper = value; }
    base::Strong<KXPageController> pageController() const { return _pageController; }
    void setPageController(const base::Strong<KXPageController>& value) { _pageController = value; }

protected:
    void teardown() override;

private:
    // The thumbnail view of the book's navigation type.
    base::Strong<KXNavView> makeNavView() const;
    // The flip of a turn: page 3 pictured, the new page loaded, then the
    // flip to `target` shown above the page view.
    void animationFlip(int target);
    // The view of the page controller's page, or none.
    base::Strong<ui::View> pageView() const;
    // Takes, once the page has been shown kPagePictureDelay with no turn
    // under way, the pictures the next flip starts with: the page's, and
    // the flipper's page view holding it, and the pictures of the pages
    // before and after it, built off-screen (see pictureAhead). The
    // renderer keeps them, and a flip that starts while the page still
    // shows the same takes them instead of drawing them in its first frame.
    void schedulePagePictures();
    // Builds the section's page at `index` off-screen as a flip to it
    // would show it (its objects loaded, and its cover), without beginning
    // it or its cover, and pictures it. A flip to that page takes this
    // picture when its page view then shows the same looks in the same
    // places, instead of drawing the new page in its first frame.
    void pictureAhead(int index);
    // Cleans and lets go the pages pictureAhead built.
    void dropPagesAhead();
    // The pictures of the latest schedulePagePictures are still to be
    // taken: no later page shown, no turn under way, the book open.
    bool picturesWanted(std::uint64_t generation) const;
    // pictureAhead(index), then pictureAhead(thenIndex), each on a turn of
    // the run loop of its own, while the pictures are still wanted.
    void pictureAheadLater(std::uint64_t generation, int index, int thenIndex);
    // The flipper's view of the page shown: its picture, as large as the
    // page.
    base::Strong<ui::View> pictureViewOfPage() const;
    // The flip view controller's view, or none.
    base::Strong<ui::View> turnerView() const;
    // The page a go-back reaches from the page shown.
    std::string goBackPageID() const;
    // Writes the page now shown, with the go-back history, to the event log.
    void logShownPage();
    // Set by close: a flip or transition still running when the book
    // closed ends without touching the pages or the panel.
    bool closed_ = false;

    // The page loaded last has had its line in the event log.
    bool shownPageLogged_ = false;

    // A page built ahead: held until the next flip has taken its picture,
    // so that the pictures and images its looks name stay the same ones.
    // Nothing of it is ever begun: none of its behaviours, sounds or
    // animations runs, and it is never the page shown.
    struct PageAhead {
        base::Strong<KXPageController> page;
        base::Strong<KXBehaviorController> behavior;
        base::Strong<KXsingleCoverController> cover;
    };
    std::vector<PageAhead> pagesAhead_;
    // Counts schedulePagePictures: only the latest one's pictures are taken.
    std::uint64_t pictureGeneration_ = 0;

    // The cover layer's view, or none.
    base::Strong<ui::View> coverView() const;
    // Between two pages under one cover the cover stays still: the flip's
    // pictures are taken without it, and while the flip runs its view lies
    // above the flipper; putCoverBack returns it to the page view. So the
    // cover is drawn once, never also on the turning half.
    void liftCoverAboveFlipper();
    void putCoverBack();
    // Where the cover's view stood among the page view's subviews while it
    // is lifted above the flipper.
    base::Weak<ui::View> liftedFrom_;
    std::size_t liftedIndex_ = 0;
};
