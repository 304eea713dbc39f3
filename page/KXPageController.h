#pragma once
// One shown page at run time.
//
// A page turner makes one page controller per page slot, sets it up once
// with the slot's frame, then for every page the slot shows: loadEntity
// (turns each object record into a container with its component and lays
// their views into the page scroll view), beginView when the page becomes
// current (starts the objects, the play groups or the auto-play wait) and
// clean when the page goes (stops and removes everything).
//
// Play counting: every container that starts media or an animation
// sequence counts itself in once (addCounter) and out once when it ends
// (delCounter). With auto-play on, the page asks for the next page
// AUTOPLAY_DELAY seconds after the count reaches zero. A page that plays by
// groups holds its group members back at page start and plays the groups
// one after another, each after its own delay, or at the reader's tap.
//
// Every wait (auto-play step, next group) is a delayed call on the main run
// loop aimed at this object; clean and release cancel all of them.
//
// Ownership: the page controller owns its page view controller, its
// containers and the shown page record; the book record and the behaviour
// controller (through which it reaches the turner) are not owned.
#include "platform/base/NotificationCenter.h"
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Component;
class KXBehaviorController;
class KXBookEntity;
class KXContainer;
class KXPageEntity;
class KXPageViewController;
namespace ui { class ImageView; }

// The wait between the end of the page's last counted activity and the
// automatic turn, in seconds.
inline constexpr float AUTOPLAY_DELAY = 2.0f;

class KXPageController : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXPageController();

public:
    ~KXPageController() override;

    // Name of the notification a corner-curl turner posts when it shows a
    // cover page; its user information holds the image path under
    // kFullCoverBackgroundSourceKey.
    static constexpr const char* kChangeSingleCoverBackgroundNotification =
        "changeSingleCoverBackgroundNotification";
    static constexpr const char* kFullCoverBackgroundSourceKey = "fullCoverBackgroundSourceKey";

    // ---- fields ----
    // The book plays by itself (set by the turner).
    bool isAutoPlay = false;
    // The shown page plays by groups; copied from the page when it begins.
    bool isGroupAutoPlay = false;
    // The public cover background view of a normal page on the page-flip
    // turners; the page view holds it.
    base::Weak<ui::ImageView> publicCoverBackground;
    // The page is shown as a cover, in a layer above another page (set by
    // the cover controller that owns this page controller): it then lays no
    // white cover background of its own, so the page below shows through.
    bool isShownAsCover = false;
    // Listening for cover background changes.
    bool isRegister = false;
    // Orientation of the previously shown page.
    bool lastPageIsVertical = false;
    // The loaded page has been begun; guards beginView.
    bool isBeginView = false;
    // The open book (not owned).
    std::weak_ptr<KXBookEntity> bookEntity;
    // The page's view controller and scroll view (owned; made by setup).
    base::Strong<KXPageViewController> pageViewController;
    // The publication folder.
    std::string rootPath;
    // The shown page (owned).
    std::shared_ptr<KXPageEntity> currentPageEntity;
    // The page's containers in the order they were added: the background
    // first (when it is an object), then the objects in document order.
    std::vector<base::Strong<KXContainer>> objects;
    // Id and twin id of the previously shown page.
    std::string lastPageID;
    std::string lastPageLinkID;
    // The turner's behaviour controller (not owned).
    base::Weak<KXBehaviorController> behaviorController;
    // Running media and animation sequences of the current group and of the
    // page, and the index of the current group (-1 before the first).
    std::int32_t groupCounter = 0;
    std::int32_t playCounter = 0;
    std::int32_t groupPlayIndex = 0;

    // Plain setters used by the turners.
    void setIsAutoPlay(bool value) { isAutoPlay = value; }
    void setIsBeginView(bool value) { isBeginView = value; }
    void setIsShownAsCover(bool value) { isShownAsCover = value; }
    void setBookEntity(const std::shared_ptr<KXBookEntity>& book) { bookEntity = book; }
    void setRootPath(const std::string& path) { rootPath = path; }
    void setBehaviorController(const base::Strong<KXBehaviorController>& controller) {
        behaviorController = controller;
    }
    void setLastPageID(const std::string& id) { lastPageID = id; }
    void setLastPageLinkID(const std::string& id) { lastPageLinkID = id; }

    // ---- set-up and pages ----
    // Makes the page view controller (white, clipping, frame R); later calls
    // change nothing.
    void setup(const gfx::Rect& frame);
    // As setup, for cover pages: a see-through page when `clear` is YES.
    void setup(const gfx::Rect& frame, bool clear);
    // Puts one container on the page; takes over the caller's reference.
    void addContainer(const base::Strong<KXContainer>& container);
    // Shows a page record: reads its body when needed and builds its
    // containers. Call clean before loading another page.
    void loadEntity(const std::shared_ptr<KXPageEntity>& page);
    // Starts the loaded page once.
    void beginView();
    // Stops and removes everything; cancels every wait.
    void clean();

    // Shows the cover background image named by the notification.
    void changepageBackgroundByCover(const base::Notification& notification);
    // Playing time of a component at page start, in seconds.
    float startPageTimeWithCom(Component* component);
    // Length of a container's animation sequence, in seconds.
    float animationTimewithContainer(KXContainer* container);
    // Links exclusive media groups to their members.
    void setCaseComponent();
    // The first container whose record id equals the id; none for the
    // empty id.
    base::Strong<KXContainer> getContainerByID(const std::string& id) const;
    // Turns the container's layer about its centre by the angle (degrees).
    void resetAnchorPoint(KXContainer* container, float rotation);

    // ---- groups and auto-play ----
    // Plays group n (stops the current group first). Does nothing on a page
    // that has not begun.
    void playGroup(int index);
    // Stops every member of group n.
    void stopGroup(int index);
    // Stops the current group.
    void cleanGroupPlay();
    // The object is a member of some group.
    bool checkContainerInGroups(const std::string& entityId) const;
    // The object is a member of the current group.
    bool checkContainerInGroup(const std::string& entityId) const;
    // The automatic step: the next group, or the next page.
    void onAutoPlay();
    // Counts a container's media or animation sequence in and out.
    void addCounter(KXContainer* container);
    void delCounter(KXContainer* container);
    // The reader's tap on the page: the next group, or with auto-play the
    // next page.
    void onTap();

    // ---- gestures and orientation ----
    void setupGesture();
    void onSwipRight();
    void onSwipLeft();
    // Can the shown page stay in this interface orientation?
    bool checkOrientation(int orientation) const;

protected:
    void teardown() override;

private:
    // Number of groups of the shown page (0 when none).
    int groupCount() const;
    // Delay before group i, in seconds (a missing entry counts as 0).
    double groupDelaySeconds(int index) const;
    // Schedules playGroup(index) after the delay.
    void schedulePlayGroup(int index, double delay);
    void scheduleAutoPlay();
    void cancelWaits();
    void askNextPage();
    bool isSliderTurner() const;

    base::ObserverToken coverObserver_;
    // Counts the cleans, so that a walk that started objects can tell the
    // page went while it ran.
    std::uint64_t cleanCount_ = 0;
};
