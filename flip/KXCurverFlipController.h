#pragma once
// The corner-curl page turner.
//
// Shows one page at a time in a single page controller reused for every
// page, and turns with the view curl transition: curl up for a forward turn,
// curl down for a backward one, 1.0 s, with the page-turn sound. A go-to
// decides the direction, updates the reading position at once and starts the
// turn 0.1 s later; that window is not guarded, so a second request within it
// is carried out too, starting from the index the first already set. The
// cover page (named by the page's `beCoveredPageID`) lives in a see-through
// layer inside the page view, so it curls with the page, and is reloaded only
// when the covered page id changes. Pages that show a full-page cover
// background hear which picture to show through
// "changeSingleCoverBackgroundNotification".
//
// Names keep their established spelling (`strartView`, `confireGotoPage`).
#include "flip/KXFlipBaseController.h"

#include <memory>
#include <string>

class KXPageController;
class KXsingleCoverController;

class KXCurverFlipController : public KXFlipBaseController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // Makes the page controller, its behaviour controller, the page-turn
    // sound player (none when the sound file is missing) and the single
    // cover controller.
    KXCurverFlipController();

public:
    ~KXCurverFlipController() override;

    // Posted with the new page's id each time a page is shown.
    static constexpr char kPageChangeRefreshTag[] = "PageChangeRefreshTag";
    // Posted with the cover page's background picture path (user information
    // key kFullCoverBackgroundSourceKey; the empty text when the cover page
    // has no usable background) after the first page and at every turn.
    static constexpr char kChangeSingleCoverBackgroundNotification[] = "changeSingleCoverBackgroundNotification";
    static constexpr char kFullCoverBackgroundSourceKey[] = "fullCoverBackgroundSourceKey";
    // The page-turn sound: resource, type and bundle.
    static constexpr char kFlipSoundName[] = "flip";
    static constexpr char kFlipSoundType[] = "mp3";
    static constexpr char kResourceBundle[] = "bookLoomResources.bundle";
    // Animation ids of the forward and backward curl.
    static constexpr char kFlipNextAnimationID[] = "Flip";
    static constexpr char kFlipPreAnimationID[] = "Flip2";
    // The navigation type of a book that reads through the cover flow.
    static constexpr char kThreeDNavigationType[] = "threed_navigation_view";
    // Seconds between a go-to and the start of its turn.
    static constexpr double kTurnDelay = 0.1;
    // Seconds of one curl.
    static constexpr double kTurnDuration = 1.0;
    // Seconds after a go-to at which the page still shown is pictured, in
    // the wait before its curl: the curl's first frame then finds the
    // picture of the page it lifts, unless the page changed meanwhile.
    static constexpr double kPagePictureLead = kTurnDelay / 2;

    // ---- fields ----
    // The page-turn sound (owned); none when the sound file is missing.
    base::Strong<media::AudioPlayer> audioPlayer;
    // The turn under way must reload the cover page.
    bool isChangeCover = false;
    // The one page controller of the turner (owned).
    base::Strong<KXPageController> pageController;

    // ---- accessors ----
    base::Strong<KXPageController> getPageController() const { return pageController; }
    void setPageController(const base::Strong<KXPageController>& value) { pageController = value; }
    // The cover controller, seen as the single cover controller it is.
    base::Strong<KXsingleCoverController> singleCoverController() const;

    // ---- operations ----
    // The navigation view of the book's navigation type: the cover flow or
    // the thumbnail strip.
    base::Strong<KXNavView> makeNavView() const;
    void openBook() override;
    void strartView() override;
    // Shows the first page after the launch page.
    void onLaunched();
    // What comes with the first page (the panel, the navigation view, the
    // music, the page's touches), at the launch or once a go-to on the
    // launch screen has shown it.
    void showAroundFirstPage() override;
    // Shows the page at this index of the current section, not begun.
    void loadPage(int index);
    // Reloads the cover for the page at this index of the current section.
    void loadCoverWithPage(int index);
    // Reloads the cover for this page id.
    void loadCoverByPageID(const std::string& pageId);
    void displayPage();
    void displayCover();
    void delayShow() override;
    void nextPage() override;
    void prePage() override;
    void homePage() override;
    bool confireGotoPageAnimate(int index, bool animate) override;
    void onNav() override;
    void delayNext();
    void delayPre();
    void animationFlipNext();
    void animationFlipPre();
    void animationBegin() override;
    void animationEnd() override;
    void setAutoPlay(bool value) override;
    bool returnToLastPage(bool animate) override;
    bool checkOrientation(int orientation) override;
    gfx::Rect getPageRect() override;
    void changeToOrientation(int orientation) override;
    // The end of a turn told by a flipper: as animationEnd.
    void flipEnd();
    void close() override;

    // The background picture path of the cover page shown: the book folder
    // joined with its background's media id, or the empty text when it has
    // none or the name would leave the book folder.
    std::string coverBackgroundPath() const;

protected:
    void teardown() override;

private:
    // Gives the behaviour controller, the cover controller and the cover's
    // behaviour controller this turner (needs the turner made).
    void linkSelf();
    void postCoverBackground();
    // Writes the page now shown, with the go-back history, to the event log.
    void logShownPage();
    // The page a go-back reaches from the page shown.
    std::string goBackPageID() const;
    // Runs one of the turn steps on this turner after the turn delay; the
    // turner's release or close drops it.
    void scheduleTurnStep(void (KXCurverFlipController::*step)());
    // Pictures the page shown kPagePictureLead after a go-to that curls,
    // and learns whether the picture is opaque.
    void schedulePagePicture();
    void runCurl(const char* animationID, int transition);
    // The step of a go-to without a turn: the page shown at once or
    // through the page-change transition; without a transition under way
    // afterwards the go-to has ended.
    void showWithoutTurn();
    // A go-to has ended: the turner is no longer busy and a kept page key
    // may turn.
    void endGoTo();

    // linkSelf has run.
    bool linked_ = false;
    // Set by close: a curl still running when the book closed neither shows
    // nor begins anything at its start or end.
    bool closed_ = false;
    // The page loaded last has had its line in the event log.
    bool shownPageLogged_ = false;
};
