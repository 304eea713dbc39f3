/*
 * Runs one page slot: builds the containers of a page record, starts them, counts what is playing,
 * and moves on to the next group or page. The order is setup, then for each page loadEntity,
 * beginView and clean; teardown ends it. Objects report their starts and ends through addCounter
 * and delCounter, and these counts, with groupPlayIndex, decide when a delayed call to playGroup
 * or onAutoPlay is scheduled. Started objects can turn the page from inside a walk, so the walks
 * that start them compare cleanCount_ before and after each start. Page turns are passed to the
 * behaviour controller, which is held weakly, as is the turner behind it.
 */
#include "page/KXPageController.h"

#include "animation/Animation.h"
#include "book/KXBookEntity.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "page/Component.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXContainerDecoder.h"
#include "page/KXPageTurner.h"
#include "page/KXPageViewController.h"

#include "platform/base/Files.h"
#include "platform/base/FolderListing.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

KXPageController::KXPageController() = default;
KXPageController::~KXPageController() = default;

// ---- set-up ----

void KXPageController::setup(const gfx::Rect& frame) {
    // Both overloads share this guard, so whichever runs first fixes the frame and the colour for
    // the life of the page view controller.
    if (pageViewController) return;
    pageViewController = base::make<KXPageViewController>();
    auto v = pageViewController->view();
    v->setClipsToBounds(true);
    v->setBackgroundColor(gfx::Color::white());
    v->setFrame(frame);
    pageViewController->setPageController(strongSelf<KXPageController>());
    isBeginView = false;
    isRegister = false;
}

void KXPageController::setup(const gfx::Rect& frame, bool clear) {
    if (pageViewController) return;
    pageViewController = base::make<KXPageViewController>(clear);
    auto v = pageViewController->view();
    v->setClipsToBounds(true);
    v->setBackgroundColor(clear ? gfx::Color::clear() : gfx::Color::white());
    v->setFrame(frame);
    pageViewController->setPageController(strongSelf<KXPageController>());
    isBeginView = false;
}

// ---- containers ----

void KXPageController::addContainer(const base::Strong<KXContainer>& container) {
    if (!container) return;
    KXContainer& k = *container;
    auto entity = k.entity;
    if (pageViewController) pageViewController->addComponent(k.component.get());
    auto v = k.view();
    if (v && entity) {
        v->layer()->setOpacity(entity->alpha);
        // Only hiding is done here; an object without the flag keeps the visibility its view
        // already has.
        if (entity->isHideAtBegining) v->setHidden(true);
    }
    if (entity) {
        k.setX(entity->x);
        k.setY(entity->y);
        k.setWidth(entity->width);
        k.setHeight(entity->height);
        k.setRotation(entity->rotation);
        // Runs after position, size and rotation have been applied, so the component fits its
        // picture to the final geometry.
        if (k.component) k.component->fitZoomableImage();
    }
    if (v) v->setUserInteractionEnabled(true);
    k.behaviorController = behaviorController;
    k.pageController = weakSelf<KXPageController>();
    // Must follow the geometry setters above, because it works from the layer's bounds and
    // position.
    resetAnchorPoint(&k, entity ? entity->rotation : 0.0f);
    // Only from here on can getContainerByID find the container. The order of adding matters,
    // since the first match wins when two records share an id.
    objects.push_back(container);
}

// Moves the layer's position from the top-left corner to the centre, so that the corner stays put
// when the anchor is the middle. The vector (dx, dy) runs from the centre to the rotated corner
// and is subtracted. For a 100 by 50 box at (10, 20), angle 0 gives (-50, -25) and the centre (60,
// 45); angle 90 gives (25, -50) and the centre (-15, 70). The position read is taken as the
// corner's, so call this once after each placement.
void KXPageController::resetAnchorPoint(KXContainer* container, float rotation) {
    if (!container) return;
    auto v = container->view();
    if (!v) return;
    layer::Layer& l = *v->layer();
    l.setAnchorPoint(gfx::Point{0.5f, 0.5f});
    const double hw = l.bounds().size.width / 2.0;
    const double hh = l.bounds().size.height / 2.0;
    const double r = static_cast<double>(rotation) * std::numbers::pi / 180.0;
    const double dx = -hw * std::cos(r) + hh * std::sin(r);
    const double dy = -hh * std::cos(r) - hw * std::sin(r);
    const gfx::Point p = l.position();
    l.setPosition(gfx::Point{static_cast<float>(p.x - dx), static_cast<float>(p.y - dy)});
}

// The strong reference returned keeps the container alive for the caller even if a behaviour it
// starts cleans the page.
base::Strong<KXContainer> KXPageController::getContainerByID(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (const auto& c : objects)
        if (c && c->entity && c->entity->entityid == id) return c;
    return nullptr;
}

// ---- pages ----

bool KXPageController::isSliderTurner() const {
    // False also when the behaviour controller or the turner is gone, so without a turner
    // loadEntity still lays a cover background and beginView still listens for its changes.
    auto behavior = behaviorController.lock();
    if (!behavior) return false;
    auto flip = behavior->flipController.lock();
    return flip && !flip->keepsPublicCoverBackground();
}

void KXPageController::loadEntity(const std::shared_ptr<KXPageEntity>& page) {
    if (!page) return;
    if (pageViewController) {
        auto v = pageViewController->view();
        // The page keeps the origin given at setup and takes only its size from the record.
        gfx::Rect f = v->frame();
        f.size = gfx::Size{page->width, page->height};
        v->setFrame(f);
        pageViewController->loadPageEntity(page);
    }

    // Showing the twin of the shown page (its other orientation), or the
    // shown page again (a go-to to the page shown), keeps the memory of the
    // page before; the empty id names no page.
    if (currentPageEntity && (page->entityid.empty() || currentPageEntity->entityid != page->entityid) &&
        (page->linkPageID.empty() || currentPageEntity->entityid != page->linkPageID)) {
        // Has to be read before currentPageEntity is replaced below. With "p1" shown, loading an
        // unrelated "p3" stores "p1" here, while loading a page whose twin is "p1" leaves the
        // earlier memory alone.
        lastPageID = currentPageEntity->entityid;
        lastPageLinkID = currentPageEntity->linkPageID;
        lastPageIsVertical = currentPageEntity->isVerticalPageType;
    }

    // The objects' pictures are looked for in one listing of the book's
    // folder, not one look-up each.
    const base::FolderListing::Scope mediaListing;
    currentPageEntity = page;
    page->isCached = false;
    // A record already marked as loaded is not read again; its containers are used as they stand.
    if (!page->isLoaded) KXPageDecoder::load(page.get(), rootPath);

    // The weak pointer makes the cover a one-time job: the page view holds the image view, and
    // clean takes out only the containers' views, so later pages in this slot find the same cover
    // again.
    if (!isShownAsCover && !isSliderTurner() && page->state == KXPageEntity::PAGE_NORMAL_STATE &&
        !publicCoverBackground.lock() && pageViewController) {
        auto pageView = pageViewController->view();
        auto cover = base::make<ui::ImageView>(pageView->bounds());
        cover->setBackgroundColor(gfx::Color::white());
        // Index 0 puts the cover beneath the views of all containers.
        pageView->insertSubview(cover, 0);
        publicCoverBackground = cover;
    }

    // The background sits at the page's origin whatever position was authored; the change is
    // written into the record itself.
    if (auto background = page->background) {
        background->x = 0;
        background->y = 0;
        background->rootPath = rootPath;
        if (currentPageEntity->state == KXPageEntity::PAGE_STATIC_STATE) {
            // A static page shows its background in the book's shared cover
            // background view and gets no background object.
            gfx::ImagePtr image;
            // When no file is found the image stays null and is still handed to the cover, so the
            // previous page's picture is not left standing.
            if (auto path = base::Files::mediaPath(rootPath, background->dataid)) image = gfx::Image::fromFile(*path);
            auto behavior = behaviorController.lock();
            auto flip = behavior ? behavior->flipController.lock() : nullptr;
            if (auto cover = flip ? flip->publicCoverBackgroundView() : nullptr) cover->setImage(image);
        } else {
            // Added before the other records, which makes it the first entry in objects.
            addContainer(KXContainerDecoder::createContainer(background, strongSelf<KXPageController>()));
        }
    }

    // The page view is white only until its first page is loaded; from then on any white behind
    // the objects comes from the cover background, and without one the layer below can show
    // through.
    if (pageViewController) pageViewController->view()->setBackgroundColor(gfx::Color::clear());

    // A snapshot of the records: the page record keeps them, but the walk
    // must not depend on the list staying put.
    const auto records = page->containers;
    objects.reserve(objects.size() + records.size());
    for (const auto& record : records) {
        if (!record) continue;
        record->rootPath = rootPath;
        addContainer(KXContainerDecoder::createContainer(record, strongSelf<KXPageController>()));
    }

    if (pageViewController) {
        auto& pvc = *pageViewController;
        if (pvc.rightSwipe) pvc.rightSwipe->setEnabled(page->enableGesture);
        if (pvc.leftSwip) pvc.leftSwip->setEnabled(page->enableGesture);
        // Navigation overrides the gesture flag: with enableGesture on and navigation off, both
        // swipes end up disabled. The recognizers may be null, hence the checks.
        if (!page->enbableNavigation) {
            if (pvc.rightSwipe) pvc.rightSwipe->setEnabled(false);
            if (pvc.leftSwip) pvc.leftSwip->setEnabled(false);
        }
    }
}

void KXPageController::beginView() {
    // Done before the guard, so a repeated call takes the accelerometer back for this page even
    // though nothing else is started again.
    if (pageViewController) ui::Accelerometer::shared().setDelegate(pageViewController);
    if (isBeginView) return;
    auto page = currentPageEntity;
    // Remembered so that the walk below can tell whether clean ran while an object was starting.
    const std::uint64_t generation = cleanCount_;

    // Play state, then the first group or the auto-play wait.
    playCounter = 0;
    // Minus one also suits a page without groups: -1 + 1 equals a group count of 0, which
    // onAutoPlay reads as all groups played. The counters are reset before any object starts and
    // counts itself in.
    groupPlayIndex = -1;
    groupCounter = 0;
    isGroupAutoPlay = page && page->isGroupPlay;
    if (isGroupAutoPlay) {
        if (groupCount() > 0)
            schedulePlayGroup(0, groupDelaySeconds(0));
        else
            groupPlayIndex = 0;
    } else if (isAutoPlay) {
        // Needed even if nothing on the page plays, since then no delCounter call would ever start
        // the wait. If media is still running when the wait ends, onAutoPlay does nothing and the
        // last counted end schedules a new one.
        scheduleAutoPlay();
    }

    // Comes before the objects start, so each member already knows its exclusive groups when it
    // begins.
    setCaseComponent();

    // The launch page stays for its authored delay plus the playing time of
    // its longest media or animation sequence.
    auto book = bookEntity.lock();
    bool isLaunchPage = false;
    // Both ids must be non-empty, otherwise two records without an id would pass for the same
    // page.
    if (book && page && !page->entityid.empty() && !book->launchPage.empty()) {
        auto launch = KXPageDecoder::decode(book->launchPage, rootPath);
        isLaunchPage = launch && !launch->entityid.empty() && launch->entityid == page->entityid;
    }

    // Holds the longest single time, not a sum over objects: media of 3 seconds and an animation
    // sequence of 5 give 5. On pages other than the launch page it stays 0 and leaves the book's
    // delay unchanged.
    float total = 0;
    // A snapshot with strong references: starting an object may run
    // behaviours that turn (and clean) the page.
    const auto snapshot = objects;
    for (const auto& k : snapshot) {
        if (!k) continue;
        float d = 0;
        float c = 0;
        if (isLaunchPage) {
            d = startPageTimeWithCom(k->component.get());
            if (k->entity && !k->entity->animations.empty()) c = animationTimewithContainer(k.get());
        }
        total = std::max(total, d);
        // Group members are held back here and started later by playGroup.
        if (!isGroupAutoPlay || !checkContainerInGroups(k->entityId())) k->beginView();
        // Leaves without setting isBeginView or touching the book's delay, because both would now
        // be applied for a page that is gone.
        if (cleanCount_ != generation) return;   // the page went meanwhile
        total = std::max(total, c);
    }

    if (book) book->startDelay = book->startDelay + total;
    // Set only after the walk; until then playGroup refuses to run, so no group can start halfway
    // through the page's own start.
    isBeginView = true;

    // Registered once per controller, not per page: isRegister survives clean, and only teardown
    // removes the observer.
    if (!isSliderTurner() && page && page->state == KXPageEntity::PAGE_NORMAL_STATE && !isRegister) {
        auto self = weakSelf<KXPageController>();
        coverObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            self, kChangeSingleCoverBackgroundNotification, base::Value(),
            [self](const base::Notification& n) {
                if (auto me = self.lock()) me->changepageBackgroundByCover(n);
            });
        isRegister = true;
    }
}

float KXPageController::startPageTimeWithCom(Component* component) {
    return component ? component->startPageTime() : 0.0f;
}

float KXPageController::animationTimewithContainer(KXContainer* container) {
    if (!container || !container->entity) return 0;
    float total = 0;
    // The steps run one after another, so their times add up: a duration of 2 played 3 times with
    // a delay of 1 contributes 7 seconds.
    for (const auto& a : container->entity->animations)
        if (a) total += a->duration * a->times + a->delay;
    return total;
}

void KXPageController::setCaseComponent() {
    const auto snapshot = objects;
    for (const auto& k : snapshot) {
        if (!k || !k->component) continue;
        auto members = k->component->caseMemberIds();
        if (!members) continue;
        // Ids that name no container on the page are passed over. The group's id is appended
        // without a check for duplicates, so a second run over the same containers would add it
        // again.
        for (const auto& id : *members)
            if (auto member = getContainerByID(id)) member->caseIdArray.push_back(k->entityId());
    }
}

void KXPageController::changepageBackgroundByCover(const base::Notification& notification) {
    auto cover = publicCoverBackground.lock();
    if (!cover) return;
    // Stays null when the path is missing or empty, and setting it then takes the old cover
    // picture away.
    gfx::ImagePtr image;
    if (auto path = notification.userInfo.get(kFullCoverBackgroundSourceKey).asString(); path && !path->empty())
        image = gfx::Image::fromFile(*path);
    cover->setImage(image);
}

// Leaves currentPageEntity in place on purpose of the next loadEntity, which reads it to fill
// lastPageID and its companions.
void KXPageController::clean() {
    // Raised first, so that a beginView or playGroup walk that led here stops as soon as control
    // returns to it.
    ++cleanCount_;
    if (pageViewController && pageViewController->curContainerArr) pageViewController->curContainerArr->clear();
    ui::Accelerometer::shared().clearDelegate();
    isBeginView = false;
    cancelWaits();
    // Strong references for the walk: a component's clean may call back.
    const auto snapshot = objects;
    std::vector<base::Strong<ui::View>> views;
    views.reserve(snapshot.size());
    for (const auto& k : snapshot) {
        if (!k) continue;
        // Marked before the component is cleaned, so anything that runs during the cleaning
        // already sees the container as cleaned.
        k->setIsCleaned(true);
        if (k->component) k->component->clean();
        if (auto v = k->view()) views.push_back(std::move(v));
    }
    // All at once: one pass over the page's views, however many objects.
    ui::View::removeFromSuperviews(views);
    auto released = std::move(objects);
    objects.clear();
    released.clear();
    // Releasing the containers stops their media and animations, which may
    // count out and ask for a wait again: nothing of the page outlives it.
    cancelWaits();
}

bool KXPageController::checkOrientation(int orientation) const {
    if (!currentPageEntity) return false;
    if ((orientation == 1 || orientation == 2) && currentPageEntity->isVerticalPageType) return true;
    return !currentPageEntity->linkPageID.empty();
}

// ---- gestures ----

void KXPageController::setupGesture() {
    if (pageViewController) pageViewController->setupGesture();
}

// A swipe to the right goes back and one to the left goes forward; with the behaviour controller
// gone, neither does anything.
void KXPageController::onSwipRight() {
    if (auto behavior = behaviorController.lock()) behavior->prePage();
}

void KXPageController::onSwipLeft() {
    if (auto behavior = behaviorController.lock()) behavior->nextPage();
}

// ---- groups and auto-play ----

int KXPageController::groupCount() const {
    return currentPageEntity ? static_cast<int>(currentPageEntity->groups.size()) : 0;
}

double KXPageController::groupDelaySeconds(int index) const {
    if (!currentPageEntity || index < 0) return 0;
    const auto& delays = currentPageEntity->groupDelay;
    if (static_cast<std::size_t>(index) >= delays.size()) return 0;
    // Delays are stored in milliseconds: an entry of 1500 becomes 1.5 seconds.
    return delays[static_cast<std::size_t>(index)] / 1000.0;
}

void KXPageController::schedulePlayGroup(int index, double delay) {
    auto self = weakSelf<KXPageController>();
    // The call is registered under this object, which is what lets cancelWaits find it, and it
    // holds only a weak reference.
    base::RunLoop::main().performAfter(delay, self, [self, index] {
        if (auto me = self.lock()) me->playGroup(index);
    });
}

void KXPageController::scheduleAutoPlay() {
    // Drops pending waits first, so repeated requests restart the delay and cannot add up to
    // several page turns.
    cancelWaits();
    auto self = weakSelf<KXPageController>();
    base::RunLoop::main().performAfter(AUTOPLAY_DELAY, self, [self] {
        if (auto me = self.lock()) me->onAutoPlay();
    });
}

void KXPageController::cancelWaits() { base::RunLoop::main().cancel(this); }

void KXPageController::askNextPage() {
    if (auto behavior = behaviorController.lock()) behavior->nextPage();
}

void KXPageController::addCounter(KXContainer* container) {
    playCounter = playCounter + 1;
    // Membership is judged against the group current at this moment; an object outside it counts
    // for the page only.
    if (container && checkContainerInGroup(container->entityId())) groupCounter = groupCounter + 1;
}

void KXPageController::delCounter(KXContainer* container) {
    // Settled before groupPlayIndex can change below, so the end is booked against the group that
    // is current now.
    const bool member = container && checkContainerInGroup(container->entityId());
    playCounter = playCounter - 1;
    if (member) groupCounter = groupCounter - 1;
    const int groups = groupCount();
    if (isAutoPlay) {
        // Without group play, or in the last group, only the page count matters: the wait for the
        // next page starts once it falls below 1. In an earlier group control goes on to the group
        // step below.
        if (!isGroupAutoPlay || groupPlayIndex + 1 == groups) {
            if (playCounter < 1) scheduleAutoPlay();
            return;
        }
    } else if (!isGroupAutoPlay) {
        return;
    }
    // A counted end moves the sequence on once group play has begun and the
    // current group has nothing left running; an end before the first group
    // starts never starts one (that would start the first group twice). A
    // group whose members count nothing thus moves on at the next counted
    // end, whoever's it is.
    if (groupPlayIndex < 0 || groupCounter != 0 || !(groupPlayIndex + 1 < groups)) return;
    groupPlayIndex = groupPlayIndex + 1;
    // With three groups and index 0, the index becomes 1 and group 1 is scheduled after its own
    // delay, not that of group 0.
    schedulePlayGroup(groupPlayIndex, groupDelaySeconds(groupPlayIndex));
}

void KXPageController::onAutoPlay() {
    // With two groups and index -1 this plays group 0, the next step plays group 1, and at index 1
    // the page branch is reached.
    if (groupPlayIndex + 1 != groupCount()) {
        groupPlayIndex = groupPlayIndex + 1;
        playGroup(groupPlayIndex);
    } else if (playCounter < 1) {
        askNextPage();
    }
}

void KXPageController::playGroup(int index) {
    // clean resets this flag, so a call that arrives after the page has gone starts nothing.
    if (!isBeginView) return;
    cleanGroupPlay();
    // Zeroed before the members start, because playAll may count them in at once.
    groupCounter = 0;
    groupPlayIndex = index;
    auto page = currentPageEntity;
    const int groups = groupCount();
    // The casts check both ends in one comparison: -1 turns into the largest unsigned value and
    // fails like an index that is too high.
    if (page && static_cast<unsigned>(index) < static_cast<unsigned>(groups)) {
        const std::uint64_t generation = cleanCount_;
        // A copy, as playAll can run behaviours that change the page while this list is being
        // walked.
        const auto ids = page->groups[static_cast<std::size_t>(index)];
        for (const auto& id : ids) {
            auto k = getContainerByID(id);
            if (!k) continue;
            // Set before playing, so the container already knows it plays as part of a group when
            // it starts.
            k->setIsGroupPlay(true);
            k->playAll();
            if (cleanCount_ != generation) return;   // a behaviour turned the page
        }
    } else {
        // Puts the index on the last group, or on -1 when there are none, so index + 1 equals the
        // group count and the sequence reads as finished.
        groupPlayIndex = groups - 1;
    }
}

void KXPageController::stopGroup(int index) {
    auto page = currentPageEntity;
    if (page && static_cast<unsigned>(index) < static_cast<unsigned>(groupCount())) {
        const auto ids = page->groups[static_cast<std::size_t>(index)];
        for (const auto& id : ids) {
            auto k = getContainerByID(id);
            if (!k) continue;
            k->stop();
            // Animations are stopped as well here, whereas cleanGroupPlay calls only stop on its
            // members.
            k->stopAnimation();
            k->setIsGroupPlay(false);
        }
    }
    // Written after the walk, so whatever the members counted while stopping is overwritten; it
    // happens for an index out of range too.
    groupCounter = 0;
}

// Works on groupPlayIndex as it stands at the call. Before the first group that is -1, which fails
// the range check, and only the counter is reset.
void KXPageController::cleanGroupPlay() {
    auto page = currentPageEntity;
    if (page && static_cast<unsigned>(groupPlayIndex) < static_cast<unsigned>(groupCount())) {
        const auto ids = page->groups[static_cast<std::size_t>(groupPlayIndex)];
        for (const auto& id : ids) {
            auto k = getContainerByID(id);
            if (!k) continue;
            k->stop();
            k->setIsGroupPlay(false);
        }
    }
    groupCounter = 0;
}

// An id listed in a group counts only if a container on the page carries it, so before loadEntity
// has built the containers the answer is false.
bool KXPageController::checkContainerInGroups(const std::string& entityId) const {
    if (!currentPageEntity || entityId.empty()) return false;
    for (const auto& group : currentPageEntity->groups)
        for (const auto& id : group)
            if (auto k = getContainerByID(id); k && k->entityId() == entityId) return true;
    return false;
}

bool KXPageController::checkContainerInGroup(const std::string& entityId) const {
    if (!currentPageEntity || entityId.empty()) return false;
    // False before the first group begins, so objects that start with the page are not counted
    // into a group.
    if (static_cast<unsigned>(groupPlayIndex) >= static_cast<unsigned>(groupCount())) return false;
    for (const auto& id : currentPageEntity->groups[static_cast<std::size_t>(groupPlayIndex)])
        if (auto k = getContainerByID(id); k && k->entityId() == entityId) return true;
    return false;
}

void KXPageController::onTap() {
    const int groups = groupCount();
    // On a page without groups or group play the tap is ignored, even when auto-play is on.
    if (!isGroupAutoPlay && groups == 0) return;
    if (groupPlayIndex + 1 < groups) {
        // Cancels a group still waiting for its delay, so the tap does not lead to a second start.
        // The tapped group plays at once, without its authored delay.
        cancelWaits();
        groupPlayIndex = groupPlayIndex + 1;
        playGroup(groupPlayIndex);
    } else {
        cancelWaits();
        // Unlike onAutoPlay, this does not look at playCounter: the reader's tap turns the page
        // even while media is still running.
        if (isAutoPlay) askNextPage();
    }
}

// ---- release ----

void KXPageController::teardown() {
    if (isRegister) {
        coverObserver_.remove();
        isRegister = false;
    }
    // The page view holds the cover and this pointer is weak, so it is taken out before
    // pageViewController is released below.
    if (auto cover = publicCoverBackground.lock()) cover->removeFromSuperview();
    // The member list is emptied before the containers are let go, so a callback during their
    // release finds no half-destroyed entries in objects. The page record goes only afterwards,
    // because delCounter still reads its groups.
    auto released = std::move(objects);
    objects.clear();
    released.clear();
    currentPageEntity.reset();
    pageViewController.reset();
    base::Object::teardown();
}
