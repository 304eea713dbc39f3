// The page controller: loading a page record into containers, beginning it
// once, the launch page's playing time, backgrounds, the memory of the page
// before, swipes, orientation, and clean.
#include "PageControllerFixture.h"

#include "animation/Animation.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "page/KXPageViewController.h"

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A record class without a component (as the book-shelf record is).
class ComponentlessEntity : public KXContainerEntity {};

// Fills 4 × 4 = 16 pixels with one ARGB colour, encodes them as PNG and gives the path back, so a
// caller can name and write the file in one expression. A failed write is recorded with EXPECT, so
// the test still goes on and later image checks may fail as well. Callers may read pixels only at
// coordinates 0 to 3.
std::string writePng(const std::string& path, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(4 * 4, argb);
    auto image = gfx::Image::fromPixels(gfx::PixelSize{4, 4}, std::move(pixels));
    const auto bytes = image->encodePng();
    EXPECT_TRUE(base::Files::writeAtomic(path, bytes.data(), bytes.size()));
    return path;
}

} // namespace

TEST(PageController, SetupMakesOnePageViewControllerOnce) {
    auto pc = base::make<KXPageController>();
    pc->setup(gfx::Rect{0, 0, 1024, 768});
    auto pvc = pc->pageViewController;
    ASSERT_TRUE(pvc);
    EXPECT_EQ(pvc->view()->frame(), (gfx::Rect{0, 0, 1024, 768}));
    EXPECT_TRUE(pvc->view()->clipsToBounds());
    EXPECT_EQ(pvc->view()->backgroundColor(), gfx::Color::white());
    // The link back to the page controller is weak, so it has to be locked before it can be
    // compared. It would give null here if pc had already been released.
    EXPECT_EQ(pvc->pageController.lock(), pc);
    // The second rectangle differs from the first on purpose. If setup ran again in full, either
    // the controller's identity or the frame checked below would change.
    pc->setup(gfx::Rect{5, 5, 10, 10});
    EXPECT_EQ(pc->pageViewController, pvc);
    EXPECT_EQ(pvc->view()->frame(), (gfx::Rect{0, 0, 1024, 768}));

    auto cover = base::make<KXPageController>();
    // The second argument asks for a clear page: a see-through view, and no tilt list at all.
    cover->setup(gfx::Rect{0, 0, 100, 100}, true);
    EXPECT_TRUE(cover->pageViewController->isClear);
    EXPECT_EQ(cover->pageViewController->view()->backgroundColor(), gfx::Color::clear());
    // An optional without a value is not the same as an empty list. A normal page that has stopped
    // tilting holds an empty list, while a clear page holds none.
    EXPECT_FALSE(cover->pageViewController->curContainerArr.has_value()) << "a clear page has no tilt list";
}

TEST(PageController, LoadsBackgroundFirstThenObjectsAndAPageWithAComponentlessObject) {
    PageHarness h;
    h.pc->setRootPath("/books/one");
    auto page = makePage("p");
    // The record starts at 40, 30 so the checks below can tell that loading moves the background
    // to 0, 0 while its 1024 × 768 size is left alone.
    page->background = makeRecord("bg", 40, 30, 1024, 768);
    page->containers.push_back(makeRecord("first", 10, 20, 100, 50));
    auto shelf = std::make_shared<ComponentlessEntity>();
    shelf->entityid = "shelf";
    page->containers.push_back(shelf);
    page->containers.push_back(makeRecord("last"));

    h.pc->loadEntity(page);
    // One background and three containers make four objects. The background takes index 0 although
    // it is not part of page->containers, and the rest follow in the order of the record.
    ASSERT_EQ(h.pc->objects.size(), 4u);
    EXPECT_EQ(h.pc->objects[0]->entityId(), "bg");
    EXPECT_EQ(h.pc->objects[0]->entity->x, 0);
    EXPECT_EQ(h.pc->objects[0]->entity->y, 0);
    EXPECT_EQ(h.pc->objects[0]->entity->width, 1024) << "the background keeps its size";
    EXPECT_EQ(h.pc->objects[1]->entityId(), "first");
    EXPECT_EQ(h.pc->objects[2]->entityId(), "shelf");
    EXPECT_FALSE(h.pc->objects[2]->component) << "a record without a component class gets none";
    EXPECT_EQ(h.pc->objects[3]->entityId(), "last");
    // Loading also wires each object: the pack's root path goes into its record, and it gets weak
    // links to the page controller and the behaviour controller. The root path therefore has to be
    // set before loadEntity.
    for (const auto& k : h.pc->objects) {
        EXPECT_EQ(k->entity->rootPath, "/books/one");
        EXPECT_EQ(k->pageController.lock(), h.pc);
        EXPECT_EQ(k->behaviorController.lock(), h.behavior);
    }
    EXPECT_EQ(h.pc->currentPageEntity, page);
    EXPECT_FALSE(page->isCached);
    EXPECT_EQ(h.pc->getContainerByID("shelf"), h.pc->objects[2]);
    // An empty id has to find nothing, just like an unknown one, so callers must be ready for a
    // null container.
    EXPECT_FALSE(h.pc->getContainerByID(""));
    EXPECT_FALSE(h.pc->getContainerByID("nobody"));

    // Begins and cleans without a view or a component to act on.
    h.pc->beginView();
    EXPECT_TRUE(h.pc->isBeginView);
    h.pc->clean();
    EXPECT_TRUE(h.pc->objects.empty());
    // The record has to outlive clean because a page is normally cleaned before the next one is
    // loaded, and that load still has to tell which page came before.
    EXPECT_EQ(h.pc->currentPageEntity, page) << "the record stays until the next page";
}

TEST(PageController, AddContainerPlacesTheObjectAndTurnsItAboutItsCentre) {
    PageHarness h;
    h.pc->loadEntity(makePage("p"));
    auto hidden = makeRecord("hidden", 100, 50, 200, 80);
    hidden->alpha = 0.4f;
    hidden->isHideAtBegining = true;
    auto k = h.add<ViewComponent>(hidden);
    auto v = k->view();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->superview(), h.pc->pageViewController->curScrollView.get());
    EXPECT_TRUE(v->isHidden());
    EXPECT_FLOAT_EQ(v->layer()->opacity(), 0.4f);
    EXPECT_TRUE(v->userInteractionEnabled());
    EXPECT_EQ(v->layer()->anchorPoint(), (gfx::Point{0.5f, 0.5f}));
    // With the anchor in the middle, position names the centre: 100 + 200 / 2 = 200 and 50 + 80 /
    // 2 = 90. The frame still has its corner at 100, 50.
    EXPECT_EQ(v->layer()->position(), (gfx::Point{200, 90}));
    EXPECT_EQ(v->frame(), (gfx::Rect{100, 50, 200, 80}));

    // Turned a quarter about its top-left corner, then re-anchored: the
    // position names the centre of the turned rectangle (dx = 40, dy = -100).
    auto turned = makeRecord("turned", 100, 50, 200, 80);
    // The unturned centre lies 100 right of and 40 below the corner. A quarter turn about that
    // corner carries this offset to 40 left and 100 below, so the centre ends at 60, 150.
    turned->rotation = 90;
    auto t = h.add<ViewComponent>(turned);
    const gfx::Point p = t->view()->layer()->position();
    EXPECT_NEAR(p.x, 100 - 40, 1e-3);
    EXPECT_NEAR(p.y, 50 + 100, 1e-3);
    // A container added after loading goes to the end of the list, which keeps list order the same
    // as the order of adding.
    EXPECT_EQ(h.pc->objects.back(), t);
}

TEST(PageController, RemembersThePageBeforeUnlessTheNewPageIsItsTwinOrItself) {
    PageHarness h;
    auto p1 = makePage("p1");
    // p1 and p1v name each other through linkPageID, which makes them two forms of one page.
    // Changing between them must not count as moving to another page.
    p1->linkPageID = "p1v";
    auto p1v = makePage("p1v");
    p1v->linkPageID = "p1";
    p1v->isVerticalPageType = true;
    auto p2 = makePage("p2");

    h.pc->loadEntity(p1);
    EXPECT_EQ(h.pc->lastPageID, "");
    h.pc->clean();
    h.pc->loadEntity(p1v);   // the twin of the shown page
    EXPECT_EQ(h.pc->lastPageID, "");
    h.pc->clean();
    h.pc->loadEntity(p2);
    // The twin did become the current page, though it was not remembered as a step. The page
    // before p2 is therefore p1v and not p1, and the link and the vertical flag come from p1v too.
    EXPECT_EQ(h.pc->lastPageID, "p1v");
    EXPECT_EQ(h.pc->lastPageLinkID, "p1");
    EXPECT_TRUE(h.pc->lastPageIsVertical);
    // The shown page shown again (a go-to to the page shown) is no page
    // before either.
    h.pc->clean();
    // This is a new record with the id of the page already shown, so the match has to be made by
    // id and not by pointer. The memory keeps p1v instead of becoming p2.
    h.pc->loadEntity(makePage("p2"));
    EXPECT_EQ(h.pc->lastPageID, "p1v");
    EXPECT_TRUE(h.pc->lastPageIsVertical);

    // An empty twin id names no page, even after a page without an id.
    auto anonymous = makePage("");
    // The page before p3 has an empty id, and p3 names no twin. Comparing the two empty strings
    // alone would take them for twins and keep the older memory, so the link "x" proves that the
    // anonymous page was recorded.
    anonymous->linkPageID = "x";
    h.pc->clean();
    h.pc->loadEntity(anonymous);
    h.pc->clean();
    h.pc->loadEntity(makePage("p3"));
    EXPECT_EQ(h.pc->lastPageLinkID, "x");
}

TEST(PageController, SwipesFollowTheTurnByHandAndNavigationFlags) {
    struct Case {
        bool enableGesture;
        bool enableNavigation;
        bool enabled;
    };
    // The four cases cover each combination of the two flags. Only both together enable the
    // swipes, so neither flag may override the other.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.enableGesture) + std::to_string(c.enableNavigation));
        PageHarness h;
        // The recognizers are made before the page is loaded, and loading then switches them on or
        // off from the record's flags. The flags must be set on the record before loadEntity for
        // the same reason.
        h.pc->setupGesture();
        auto page = makePage("p");
        page->enableGesture = c.enableGesture;
        page->enbableNavigation = c.enableNavigation;
        h.pc->loadEntity(page);
        auto& pvc = *h.pc->pageViewController;
        ASSERT_TRUE(pvc.rightSwipe && pvc.leftSwip);
        EXPECT_EQ(pvc.rightSwipe->isEnabled(), c.enabled);
        EXPECT_EQ(pvc.leftSwip->isEnabled(), c.enabled);
    }
    PageHarness h;
    // The handlers are called directly here, without a page or recognizers. A swipe to the left
    // asks the turner for the next page, and one to the right for the page before.
    h.pc->onSwipLeft();
    h.pc->onSwipRight();
    EXPECT_EQ(h.turner->nextPageTimes.size(), 1u);
    EXPECT_EQ(h.turner->prePageTimes.size(), 1u);
}

TEST(PageController, BeginsALoadedPageOnceAndHoldsGroupMembersBack) {
    PageHarness h;
    auto page = makePage("p");
    page->isGroupPlay = true;
    // The group holds the object by its id, "member", which must equal the id of the record made
    // below. Without that match the object would start with the page like any other.
    page->groups = {{"member"}};
    page->groupDelay = {60000};
    h.pc->loadEntity(page);
    auto record = makeRecord("sound");
    record->isPlayAudioOrVideoAtBegining = record->isPlayCacheAudioOrVideoAtBegining = true;
    // The object is added after loadEntity so that it gets a test component that counts its plays.
    auto sound = h.add<TimedMediaComponent>(record);
    auto memberRecord = makeRecord("member");
    memberRecord->isPlayAudioOrVideoAtBegining = true;
    auto member = h.add<TimedMediaComponent>(memberRecord);
    auto& s = static_cast<TimedMediaComponent&>(*sound->component);
    auto& m = static_cast<TimedMediaComponent&>(*member->component);

    h.pc->beginView();
    EXPECT_EQ(ui::Accelerometer::shared().delegate(), h.pc->pageViewController);
    // The delegate is taken away between the two begins. Otherwise the one left by the first begin
    // would satisfy the last check even if the second begin did nothing.
    ui::Accelerometer::shared().clearDelegate();
    h.pc->beginView();
    EXPECT_EQ(s.plays, 1) << "a second begin starts nothing";
    // The member's own record asks to play at the beginning, so a zero here shows that belonging
    // to a group wins over that flag.
    EXPECT_EQ(m.plays, 0) << "a group member waits for its group";
    EXPECT_EQ(ui::Accelerometer::shared().delegate(), h.pc->pageViewController)
        << "a second begin only makes the page the accelerometer's delegate again";
}

TEST(PageController, LaunchPageAddsItsLongestSequenceToTheStartDelay) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    auto book = KXBookDecoder::decode(root);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->launchPage, "launch");
    // beginView adds to startDelay in the shared book record itself, so the authored value has to
    // be read before a page begins.
    const float authored = book->startDelay;

    // Both pages carry the same 5.5 s of animations and share one book. If the plain page added
    // its time as well, the result would be authored + 11 instead of authored + 5.5.
    for (const char* id : {"plain", "launch"}) {
        PageHarness h;
        h.pc->setRootPath(root);
        h.pc->setBookEntity(book);
        auto page = KXPageDecoder::decode(id, root);
        h.pc->loadEntity(page);
        ASSERT_EQ(h.pc->objects.size(), 1u);
        ASSERT_EQ(h.pc->objects[0]->entity->animations.size(), 2u);
        // (1 s × 2 runs + 0.5 s delay) + (3 s × 1 run + 0)
        EXPECT_FLOAT_EQ(h.pc->animationTimewithContainer(h.pc->objects[0].get()), 5.5f);
        h.pc->beginView();
    }
    EXPECT_FLOAT_EQ(book->startDelay, authored + 5.5f) << "only the launch page adds its playing time";
}

TEST(PageController, APageThePackLacksLoadsEmptyAndBeginsWithNothingToPlay) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    PageHarness h;
    h.pc->setIsAutoPlay(true);
    h.pc->setRootPath(root);
    auto page = KXPageDecoder::decode("missing", root);
    // The id is set by hand so that the empty page still has a name when it is loaded.
    page->entityid = "missing";
    h.pc->loadEntity(page);
    // A page without content still counts as loaded, so the later steps run as usual instead of
    // waiting for it.
    EXPECT_TRUE(page->isLoaded);
    EXPECT_TRUE(h.pc->objects.empty());
    h.pc->beginView();
    h.run(5);
    // With auto-play on and nothing to wait for, the page has to ask for the next one by itself,
    // and exactly once in the time run here. Otherwise an empty page would halt the book.
    EXPECT_EQ(h.turner->nextPageTimes.size(), 1u);
}

TEST(PageController, StaticPageShowsItsBackgroundInTheBookScreen) {
    TempDir dir;
    const std::string bg = writePng(dir.sub("bg.png"), 0xff00ff00u);
    // One cover view serves all three cases, and the good file comes first. The two later cases
    // therefore start with an image in place and show that it is taken away, not merely never set.
    // Reordering the list would lose that.
    auto coverView = base::make<ui::ImageView>();

    for (const std::string file : {"bg.png", "missing.png", "../bg.png"}) {
        SCOPED_TRACE(file);
        PageHarness h;
        h.turner->coverView = coverView;
        h.pc->setRootPath(dir.path());
        auto page = makePage("static");
        // In this state the background goes into the turner's cover view instead of becoming a
        // container, so the object list below starts with "obj".
        page->state = KXPageEntity::PAGE_STATIC_STATE;
        page->background = makeRecord("bg");
        page->background->dataid = file;
        page->containers.push_back(makeRecord("obj"));
        h.pc->loadEntity(page);
        ASSERT_EQ(h.pc->objects.size(), 1u) << "no container for the background";
        EXPECT_EQ(h.pc->objects[0]->entityId(), "obj");
        EXPECT_FALSE(h.pc->publicCoverBackground.lock()) << "only normal pages have one";
        const auto& shown = coverView->image();
        if (file == "bg.png") {
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->pixelAt(1, 1), 0xff00ff00u);
        } else {
            EXPECT_FALSE(shown) << "a missing file, or a name leaving the folder, shows no image";
        }
    }
}

TEST(PageController, NormalPageHasACoverBackgroundThatFollowsTheCoverNotification) {
    TempDir dir;
    const std::string cover = writePng(dir.sub("cover.png"), 0xffff0000u);
    {
        PageHarness h;
        auto page = makePage("p");
        page->state = KXPageEntity::PAGE_NORMAL_STATE;
        h.pc->loadEntity(page);
        // The page keeps only a weak link to this view. The test locks it once and holds it, so it
        // can follow the image through the posts below.
        auto view = h.pc->publicCoverBackground.lock();
        ASSERT_TRUE(view);
        auto pageView = h.pc->pageViewController->view();
        ASSERT_FALSE(pageView->subviews().empty());
        EXPECT_EQ(pageView->subviews().front(), view) << "behind everything";
        EXPECT_EQ(view->backgroundColor(), gfx::Color::white());

        base::Value info;
        info.set(KXPageController::kFullCoverBackgroundSourceKey, cover);
        // The same notification is posted before and after beginView. The first must have no
        // effect, which shows that beginning the page, not loading it, starts the listening.
        base::NotificationCenter::defaultCenter().post(KXPageController::kChangeSingleCoverBackgroundNotification,
                                                       {}, info);
        EXPECT_FALSE(view->image()) << "not listening before the page begins";
        h.pc->beginView();
        EXPECT_TRUE(h.pc->isRegister);
        base::NotificationCenter::defaultCenter().post(KXPageController::kChangeSingleCoverBackgroundNotification,
                                                       {}, info);
        ASSERT_TRUE(view->image());
        // Pure red at 0, 0 shows that the picture comes from the path sent under the source key.
        EXPECT_EQ(view->image()->pixelAt(0, 0), 0xffff0000u);
    }
    {
        // A slider page has none and does not listen.
        PageHarness h;
        // This must be set before loadEntity, since whether the page gets a cover background is
        // already settled when it is loaded. Beginning such a page must then not register for the
        // notification either.
        h.turner->sharesCover = false;
        auto page = makePage("p");
        page->state = KXPageEntity::PAGE_NORMAL_STATE;
        h.pc->loadEntity(page);
        h.pc->beginView();
        EXPECT_FALSE(h.pc->publicCoverBackground.lock());
        EXPECT_FALSE(h.pc->isRegister);
    }
}

TEST(PageController, CheckOrientation) {
    struct Case {
        bool vertical;
        std::string link;
        int orientation;
        bool answer;
    };
    // With a twin, the answer is yes in each row, whichever way the page itself lies. Without one,
    // only the vertical page under 1 or 2 gets a yes. The rows pair a vertical page with 3, and a
    // page that is not vertical with 4 and 1, for the refusals.
    const Case cases[] = {
        {true, "", 1, true},    {true, "", 2, true},   {true, "", 3, false},  {false, "", 4, false},
        {false, "", 1, false},  {false, "tw", 1, true}, {false, "tw", 3, true}, {true, "tw", 4, true},
    };
    for (const auto& c : cases) {
        PageHarness h;
        auto page = makePage("p");
        page->isVerticalPageType = c.vertical;
        page->linkPageID = c.link;
        h.pc->loadEntity(page);
        EXPECT_EQ(h.pc->checkOrientation(c.orientation), c.answer)
            << c.vertical << " '" << c.link << "' " << c.orientation;
    }
    // This controller was never set up and has no page, so the question must be answered without
    // reading a page record.
    auto empty = base::make<KXPageController>();
    EXPECT_FALSE(empty->checkOrientation(1));
}

TEST(PageController, CleanMarksContainersCleanedAndTakesTheirViewsOff) {
    PageHarness h;
    h.pc->loadEntity(makePage("p"));
    auto k = h.add<ViewComponent>(makeRecord("a"));
    // Both the container and its view are held here, because clean drops the page's own list and
    // the test has to look at them afterwards.
    auto v = k->view();
    h.pc->beginView();
    ui::Accelerometer::shared().setDelegate(h.pc->pageViewController);
    h.pc->clean();
    EXPECT_TRUE(k->isCleaned);
    EXPECT_FALSE(v->superview());
    EXPECT_FALSE(ui::Accelerometer::shared().delegate());
    // The call must not reach for the page or the component any more, so a behaviour arriving late
    // at a cleaned object ends there.
    EXPECT_TRUE(k->runBehavior("BEHAVIOR_ON_CLICK")) << "a cleaned object answers YES at once";
}

TEST(PageController, ABehaviourThatTurnsThePageWhileItBeginsEndsTheBeginning) {
    PageHarness h;
    // The turner cleans the page at once, as a turner that shows another
    // page in the same slot does.
    h.turner->onGoto = [&h](const std::string&) {
        // This runs inside beginView: the first object plays, its play behaviour asks for a page,
        // and the turner cleans the controller. The object list is emptied while beginView is
        // still working through it.
        h.pc->clean();
        return true;
    };
    h.pc->loadEntity(makePage("p"));
    auto first = makeRecord("first");
    first->isPlayAudioOrVideoAtBegining = true;
    auto turn = std::make_shared<KXBehaviorEntity>();
    // The event is matched by this exact spelling, so correcting it here would leave the behaviour
    // without a trigger.
    turn->eventName = "BEHAVIRO_ON_AUDIO_VIDEO_PLAY";
    turn->functionName = "FUNCTION_GOTO_PAGE";
    turn->value = "elsewhere";
    first->behaviors.push_back(turn);
    h.add<TimedMediaComponent>(first);
    auto second = makeRecord("second");
    second->isPlayAudioOrVideoAtBegining = true;
    // Holding the component keeps it alive after clean has emptied the list, so its play count can
    // still be read at the end.
    auto secondComponent = h.add<TimedMediaComponent>(second)->component;

    h.pc->beginView();   // under the memory checker: no use after release
    EXPECT_TRUE(h.pc->objects.empty());
    EXPECT_FALSE(h.pc->isBeginView) << "the page went while it began";
    // The second object also asks to play at the beginning. A count of zero shows that the walk
    // stopped when the page was cleaned instead of going on with the old list.
    EXPECT_EQ(static_cast<TimedMediaComponent&>(*secondComponent).plays, 0);
    // Running the clock on gives anything the broken-off beginning may have scheduled a chance to
    // fire on the cleaned page.
    h.run(5);
}

TEST(PageController, AReleasedPageRunsNothingLater) {
    auto turner = base::make<RecordingTurner>();
    auto behavior = base::make<KXBehaviorController>();
    behavior->setFlipController(turner);
    // The timer is watched through a weak link, since a strong one would keep it alive and hide
    // whether it goes with its page.
    base::Weak<base::Timer> tiltTimer;
    {
        // Tilting needs a landscape orientation, so this has to be in place for the reading below
        // to start the timer.
        ui::Application::shared().setStatusBarOrientation(3);
        auto pc = base::make<KXPageController>();
        behavior->setPageController(pc);
        // The turner and the behaviour controller live outside the block while pc ends with it.
        // The parts that could still receive a late call are therefore there to notice one.
        pc->setBehaviorController(behavior);
        pc->setIsAutoPlay(true);
        pc->setup(gfx::Rect{0, 0, 1024, 768});
        auto page = makePage("p");
        auto record = makeRecord("tilt");
        record->isEnableGyroHor = true;
        page->containers.push_back(record);
        pc->loadEntity(page);
        pc->beginView();
        ui::Accelerometer::shared().inject(0, 0.5, 0);
        base::RunLoop::main().runUntilIdle();
        tiltTimer = pc->pageViewController->timer;
        ASSERT_TRUE(tiltTimer.lock());
    }
    base::RunLoop::main().advance(10);
    EXPECT_TRUE(turner->nextPageTimes.empty()) << "the auto-play wait went with its page";
    auto timer = tiltTimer.lock();
    // Either outcome is fine: the timer is already released, or something still holds it but it is
    // no longer valid and cannot fire.
    EXPECT_TRUE(!timer || !timer->isValid()) << "the tilt timer stops when its controller goes";
}

TEST(PageController, CoverPageLetsTouchesThroughWhereNoVisibleObjectLies) {
    auto turner = base::make<RecordingTurner>();
    auto behavior = base::make<KXBehaviorController>();
    behavior->setFlipController(turner);
    auto pc = base::make<KXPageController>();
    pc->setBehaviorController(behavior);
    pc->setup(gfx::Rect{0, 0, 1024, 768}, true);
    auto page = makePage("cover");
    pc->loadEntity(page);
    auto pvc = pc->pageViewController;
    // The clear page uses its own kind of scroll view. It is that view's hit testing that the
    // points below go through.
    ASSERT_TRUE(dynamic_cast<KXClearScrollView*>(pvc->curScrollView.get()));
    auto object = ui::View::create(gfx::Rect{100, 100, 100, 100});
    auto hiddenObject = ui::View::create(gfx::Rect{400, 100, 100, 100});
    hiddenObject->setHidden(true);
    pvc->curScrollView->addSubview(object);
    pvc->curScrollView->addSubview(hiddenObject);
    auto root = pvc->view();
    // The point 150, 150 lies inside the object's square from 100 to 200. A null answer for the
    // other two points lets the touch go on to whatever lies behind the cover.
    EXPECT_EQ(root->hitTest({150, 150}, nullptr), object);
    EXPECT_FALSE(root->hitTest({50, 50}, nullptr)) << "empty cover area";
    EXPECT_FALSE(root->hitTest({450, 150}, nullptr)) << "a hidden object takes nothing";
    pc->clean();
}

namespace {

// A component that plays for a known time at the launch page's start.
class TimedStartComponent : public ViewComponent {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TimedStartComponent() = default;

public:
    float seconds = 0;
    // Gives back whatever the test has put into seconds, so an object's playing time can be chosen
    // without real media.
    float startPageTime() override { return seconds; }
};

} // namespace

TEST(PageController, LaunchPageStaysForItsLongestObjectWhicheverComesFirst) {
    TempDir dir;
    const std::string root = packFixture("playbook", dir);
    auto book = KXBookDecoder::decode(root);
    ASSERT_TRUE(book);
    const float authored = book->startDelay;

    PageHarness h;
    h.pc->setRootPath(root);
    h.pc->setBookEntity(book);
    h.pc->loadEntity(KXPageDecoder::decode("launch", root));
    ASSERT_EQ(h.pc->objects.size(), 1u) << "the fixture's object: 5.5 s of animations";
    // After it: a 7 s sound, then a 3 s one whose object also animates
    // (1 s); the longest of all counts, not the last nor the sum.
    auto longest = h.add<TimedStartComponent>(makeRecord("seven"));
    static_cast<TimedStartComponent&>(*longest->component).seconds = 7.0f;
    auto record = makeRecord("three");
    // This object has two times of its own, 3 s from the component and 1 s from the fade. It
    // stands last and is the shortest, so a result taken from the last object would be too small.
    record->animations = {makeFade(1.0f)};
    auto last = h.add<TimedStartComponent>(record);
    static_cast<TimedStartComponent&>(*last->component).seconds = 3.0f;

    EXPECT_FLOAT_EQ(h.pc->startPageTimeWithCom(longest->component.get()), 7.0f);
    EXPECT_FLOAT_EQ(h.pc->startPageTimeWithCom(nullptr), 0.0f);
    h.pc->beginView();
    // The candidates are 5.5, 7 and 3 seconds, so 7 is added. Keeping the last value would add 3,
    // and summing them would add at least 15.5.
    EXPECT_FLOAT_EQ(book->startDelay, authored + 7.0f);
}
