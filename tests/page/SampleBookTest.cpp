// The sample publication as the build packs it (resources/book): every page
// it lists decodes and plays headless through pagerun with all its objects;
// every go-to picture reaches the turner with a page of the book; its pages
// name every animation type; and it carries what the slider turner and the
// basic panel show (sections, thumbnails and titles, button records, cover
// pages, sub-pages, slide bindings, play groups, an upright twin); and its
// page of picture and text components makes each kind from its record.
#include "PagerunLauncher.h"

#include "animation/AdvanceAnimation.h"
#include "animation/Animation.h"
#include "animation/ClockRotateAnimation.h"
#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"
#include "animation/MoveFromBottomFadeInAnimation.h"
#include "animation/MoveFromLeftFadeInAnimation.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromTopFadeInAnimation.h"
#include "animation/MoveFromUp.h"
#include "animation/MovementAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/RotateMoveInAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShakeAnimation.h"
#include "animation/WipeAnimation.h"
#include "book/KXBehaviorEntity.h"
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "book/KXXMLManager.h"
#include "components/exercise/ConnectLineComponent.h"
#include "components/exercise/ConnectLineEntity.h"
#include "components/exercise/CounterComponent.h"
#include "components/exercise/CounterEntity.h"
#include "components/exercise/HorConnectLineComponent.h"
#include "components/exercise/HorConnectLineEntity.h"
#include "components/exercise/PaintComponent.h"
#include "components/exercise/PaintEntity.h"
#include "components/exercise/TimerComponent.h"
#include "components/exercise/TimerEntity.h"
#include "components/image/ButtonComponet.h"
#include "components/image/ButtonContainerEntity.h"
#include "components/image/DrawerComponent.h"
#include "components/image/DrawerEntity.h"
#include "components/image/FontSizeSliderComponent.h"
#include "components/image/FontSizeSliderEntity.h"
#include "components/image/ImageComponent.h"
#include "components/image/ImageEntity.h"
#include "components/image/ImageSliderComponent.h"
#include "components/image/ImageSliderEntity.h"
#include "components/image/KXCoreTextNode.h"
#include "components/image/RollingTextComponent.h"
#include "components/image/RollingTextEntity.h"
#include "components/image/ScrollImageComponent.h"
#include "components/image/ScrollImageEntity.h"
#include "components/image/SphereViewComponent.h"
#include "components/image/SphereViewEntity.h"
#include "page/Component.h"
#include "page/ComponentCreator.h"
#include "page/KXContainerDecoder.h"

#include "platform/gfx/Image.h"
#include "platform/xml/Document.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace pagetest;

namespace {

const std::string kBook = std::string(BOOKLOOM_BINARY_DIR) + "/resources/book";

// Every page of the sample, header and body, read once for all the tests.
struct Sample {
    std::shared_ptr<KXBookEntity> book;
    std::map<std::string, std::shared_ptr<KXPageEntity>> pages;   // by id
    std::map<std::string, std::string> texts;                      // page XML by id
};

const Sample& sample() {
    static const Sample s = [] {
        Sample out;
        // Read in book units (factors 1), leaving the decoder's process-wide
        // state as the other tests set it.
        const float sx = KXPageDecoder::getSX(), sy = KXPageDecoder::getSY();
        const float sx1 = KXPageDecoder::getSX1(), sy1 = KXPageDecoder::getSY1();
        const float bw = KXPageDecoder::getBookWidth(), bh = KXPageDecoder::getBookHeight();
        const bool horVer = KXPageDecoder::getHorVerMode();
        KXPageDecoder::close();
        for (auto set : {KXPageDecoder::setSX, KXPageDecoder::setSY, KXPageDecoder::setSX1, KXPageDecoder::setSY1})
            set(1);
        out.book = KXBookDecoder::decode(kBook);
        if (out.book) KXPageDecoder::setHorVerMode(out.book->isVerHorMode);
        for (const auto& id : out.book ? out.book->pages : std::vector<std::string>{}) {
            auto page = KXPageDecoder::decode(id, kBook);
            KXPageDecoder::load(page.get(), kBook);
            out.pages[id] = page;
            out.texts[id] = KXPageDecoder::xmlManager()->getStringByID(id);
        }
        KXPageDecoder::close();
        KXPageDecoder::setSX(sx);
        KXPageDecoder::setSY(sy);
        KXPageDecoder::setSX1(sx1);
        KXPageDecoder::setSY1(sy1);
        KXPageDecoder::setBookWidth(bw);
        KXPageDecoder::setBookHeight(bh);
        KXPageDecoder::setHorVerMode(horVer);
        return out;
    }();
    return s;
}

std::vector<std::shared_ptr<KXContainerEntity>> objectsOf(const KXPageEntity& page) {
    std::vector<std::shared_ptr<KXContainerEntity>> out;
    if (page.background) out.push_back(page.background);
    out.insert(out.end(), page.containers.begin(), page.containers.end());
    return out;
}

// "X Y" of the middle of an object, for pagerun's --tap.
std::string centre(const KXContainerEntity& o) {
    return std::to_string(o.x + o.width / 2) + " " + std::to_string(o.y + o.height / 2);
}

bool inSomeSection(const KXBookEntity& book, const std::string& id) { return book.getPageSection(id) >= 0; }

class SampleBook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sample().book) << "no book in " << kBook;
        ASSERT_FALSE(sample().pages.empty());
    }
};

TEST_F(SampleBook, EveryPageItListsPlaysHeadlessWithAllItsObjects) {
    testsupport::TempDir dir;
    for (const auto& [id, page] : sample().pages) {
        SCOPED_TRACE(id);
        EXPECT_EQ(page->entityid, id) << "the pack has no page " << id;
        const std::string shot = dir.sub(id + ".png");
        const PagerunResult r = pagerun(kBook + " " + id + " --for 3 --shot " + shot);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string ids;
        for (const auto& o : objectsOf(*page)) ids += " " + o->entityid;
        EXPECT_NE(r.out.find("objects:" + ids + "\n"), std::string::npos) << r.out;
        // The page fills the screen in its own orientation.
        const KXBookEntity& book = *sample().book;
        auto image = gfx::Image::fromFile(shot);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelSize().width, page->isVerticalPageType ? book.height : book.width);
        EXPECT_EQ(image->pixelSize().height, page->isVerticalPageType ? book.width : book.height);
    }
}

// A tap in the middle of each picture that goes to a page (once the page's
// animations are over) asks the turner for that page, and that page is one a
// reader can be shown: in a section, or a sub-page of a page in one. At
// least one of them crosses from one section to the other.
// A page as read: each object's class, id, name, frame, picture, flags,
// behaviours and animation classes, then the background and the play groups.
std::string readingOf(const KXPageEntity& page) {
    std::ostringstream out;
    const auto object = [&](const KXContainerEntity& c) {
        out << typeid(c).name() << " " << c.entityid << " '" << c.name << "' " << c.x << "," << c.y << " " << c.width
            << "x" << c.height << " r" << c.rotation << " a" << c.alpha << " " << c.dataid << " hide"
            << c.isHideAtBegining << " play" << c.isPlayAtBegining << " links" << c.beLinkageArray.size() << " pts"
            << c.stroyTellPt.size();
        for (const auto& b : c.behaviors)
            out << " [" << b->eventName << " " << b->functionObjectID << " " << b->functionName << " " << b->value
                << "]";
        for (const auto& a : c.animations) out << " " << (a ? typeid(*a).name() : "none");
        out << "\n";
    };
    for (const auto& c : page.containers) object(*c);
    out << "background: ";
    if (page.background) object(*page.background);
    for (const auto& g : page.groups) out << "group " << g.size() << "\n";
    for (float d : page.groupDelay) out << "delay " << d << "\n";
    return out.str();
}

TEST_F(SampleBook, ObjectsReadAsTheyAreParsedAreThoseOfTheWholeTree) {
    // The page decoder hands each object over as soon as it is parsed; the
    // walk over the whole tree alone must read every page the same.
    KXPageDecoder::close();
    std::size_t objects = 0;
    for (const auto& id : sample().book->pages) {
        SCOPED_TRACE(id);
        auto streamed = KXPageDecoder::decode(id, kBook);
        KXPageDecoder::load(streamed.get(), kBook);
        KXPageDecoder::setBodyWalk(&KXContainerDecoder::walkPageBody);
        auto whole = KXPageDecoder::decode(id, kBook);
        KXPageDecoder::load(whole.get(), kBook);
        KXContainerDecoder::installBodyWalk();
        EXPECT_EQ(readingOf(*streamed), readingOf(*whole));
        objects += streamed->containers.size();
    }
    KXPageDecoder::close();
    EXPECT_GT(objects, 50u);
}

TEST_F(SampleBook, EveryGoToPictureAsksForAPageOfTheBook) {
    const KXBookEntity& book = *sample().book;
    std::set<std::string> subPages;
    for (const auto& [id, page] : sample().pages)
        if (inSomeSection(book, id)) subPages.insert(page->navPages.begin(), page->navPages.end());
    int goTos = 0;
    int acrossSections = 0;
    for (const auto& [id, page] : sample().pages) {
        for (const auto& o : page->containers) {
            for (const auto& b : o->behaviors) {
                if (b->functionName != "FUNCTION_GOTO_PAGE") continue;
                SCOPED_TRACE(id + "/" + o->entityid);
                ++goTos;
                EXPECT_EQ(b->eventName, "BEHAVIOR_ON_CLICK");
                EXPECT_TRUE(inSomeSection(book, b->value) || subPages.count(b->value)) << b->value;
                if (inSomeSection(book, id) && book.getPageSection(id) != book.getPageSection(b->value))
                    ++acrossSections;
                // A picture hidden at the start is first shown by tapping
                // the picture that shows it.
                std::string taps;
                if (o->isHideAtBegining) {
                    const KXContainerEntity* shower = nullptr;
                    for (const auto& other : page->containers)
                        for (const auto& ob : other->behaviors)
                            if (ob->eventName == "BEHAVIOR_ON_CLICK" && ob->functionName == "FUNCTION_SHOW" &&
                                ob->functionObjectID == o->entityid)
                                shower = other.get();
                    ASSERT_NE(shower, nullptr) << "hidden, and nothing shows it";
                    taps += " --at 3 --tap " + centre(*shower);
                }
                const PagerunResult r = pagerun(kBook + " " + id + " --for 5" + taps + " --at 4 --tap " + centre(*o));
                ASSERT_EQ(r.status, 0) << r.out;
                EXPECT_NE(r.out.find("turn: go to page " + b->value + " requested\n"), std::string::npos) << r.out;
            }
        }
    }
    EXPECT_GE(goTos, 3);
    EXPECT_GE(acrossSections, 2) << "a way to the other section and a way back";
}

// Each animation class's own list of names, and the path animation chosen
// by its class path: the sample names every one of them and nothing else.
TEST_F(SampleBook, NamesEveryAnimationTypeAndNoOther) {
    std::set<std::string> known;
    auto add = [&known](const auto& names) {
        for (auto n : names) known.insert(std::string(n));
    };
    add(FadeInAnimation::kTypeNames);
    add(ScaleAnimation::kTypeNames);
    add(CustomScaleAnimation::kTypeNames);
    add(RotateAnimation::kTypeNames);
    add(RotateMoveInAnimation::kTypeNames);
    add(ClockRotateAnimation::kTypeNames);
    add(ShakeAnimation::kTypeNames);
    add(MoveFromRight::kTypeNames);
    add(MoveFromUp::kTypeNames);
    add(MoveFromRightFadeInAnimation::kTypeNames);
    add(MoveFromLeftFadeInAnimation::kTypeNames);
    add(MoveFromTopFadeInAnimation::kTypeNames);
    add(MoveFromBottomFadeInAnimation::kTypeNames);
    add(AdvanceAnimation::kTypeNames);
    add(WipeAnimation::kTypeNames);

    std::set<std::string> named;
    for (const auto& [id, text] : sample().texts) {
        auto doc = xml::Document::parse(text);
        ASSERT_TRUE(doc) << id;
        auto containers = doc->root().firstChild("Containers");
        if (!containers) continue;
        for (auto c = containers->firstChild("Container"); c; c = c->nextSibling("Container")) {
            auto list = c->firstChild("Animations");
            if (!list) continue;
            for (auto a = list->firstChild("Animation"); a; a = a->nextSibling("Animation")) {
                auto data = a->firstChild("Data");
                auto type = data ? data->firstChild("AnimationType") : std::nullopt;
                if (type) named.insert(type->text());
            }
        }
    }
    for (const auto& n : known) EXPECT_TRUE(named.count(n)) << "no animation of type " << n;
    for (const auto& n : named) EXPECT_TRUE(known.count(n)) << "an unknown animation type " << n;

    // The path animation, and wipes that come in as well as wipes that go.
    bool path = false;
    std::set<bool> wipeOut;
    for (const auto& [id, page] : sample().pages)
        for (const auto& o : page->containers)
            for (const auto& a : o->animations) {
                if (dynamic_cast<MovementAnimation*>(a.get())) path = true;
                if (auto* w = dynamic_cast<WipeAnimation*>(a.get())) wipeOut.insert(w->isWipeOut);
            }
    EXPECT_TRUE(path) << "no path animation";
    EXPECT_EQ(wipeOut.size(), 2u) << "wipes only one way";
}

// What the turner and the panel show: each page of a section has a
// thumbnail that decodes and a title for the navigation, a title and a
// description for the search; the panel's buttons have records inside the
// book; the book is turned by the slider with the basic panel, in one
// orientation, and its music file is there.
TEST_F(SampleBook, GivesTheTurnerAndThePanelWhatTheyShow) {
    const KXBookEntity& book = *sample().book;
    EXPECT_EQ(book.filpType, "slider_flip");
    EXPECT_EQ(book.navType, "threed_navigation_view");
    EXPECT_FALSE(book.isVerHorMode) << "the slider book stays in one orientation";
    ASSERT_GE(book.sections.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_regular_file(kBook + "/" + book.backgroundMusic)) << book.backgroundMusic;
    EXPECT_TRUE(sample().pages.count(book.launchPage)) << book.launchPage;
    EXPECT_TRUE(inSomeSection(book, book.homepageid)) << book.homepageid;

    for (int s = 0; s < int(book.sections.size()); ++s) {
        const auto& ids = book.getSectionPages(s);
        ASSERT_FALSE(ids.empty()) << "section " << s;
        EXPECT_EQ(book.getSectionSnapshots(s).size(), ids.size()) << "section " << s;
        EXPECT_EQ(book.getSectionSnapTitles(s).size(), ids.size()) << "section " << s;
        for (const auto& id : ids) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(sample().pages.count(id));
            const KXPageEntity& page = *sample().pages.at(id);
            EXPECT_FALSE(page.title.empty());
            EXPECT_FALSE(page.description.empty());
            EXPECT_TRUE(page.enbableNavigation);
            const std::string snap = book.getSnapshot(id);
            ASSERT_FALSE(snap.empty());
            auto image = gfx::Image::fromFile(kBook + "/" + snap);
            ASSERT_TRUE(image) << snap;
            EXPECT_GT(image->pixelSize().width, image->pixelSize().height) << "a landscape thumbnail";
        }
    }

    const std::vector<std::pair<const char*, std::shared_ptr<KXButtonEntity>>> buttons = {
        {"home", book.homeBtn}, {"thumbnails", book.snapBtn}, {"search", book.searchBtn},
        {"music", book.bgMusicBtn}};
    for (const auto& [name, b] : buttons) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->isVisible);
        EXPECT_FALSE(b->isUserDef) << "the panel's own pictures";
        EXPECT_GT(b->width, 0);
        EXPECT_GE(b->x, 0);
        EXPECT_GE(b->y, 0);
        EXPECT_LE(b->x + b->width, float(book.width));
        EXPECT_LE(b->y + b->height, float(book.height));
    }
}

// The page relations the sample shows, each checked where it is used.
TEST_F(SampleBook, HasSubPagesCoversSlideBindingsGroupsAndATwin) {
    const KXBookEntity& book = *sample().book;
    const auto& pages = sample().pages;
    auto page = [&pages](const std::string& id) -> const KXPageEntity* {
        auto it = pages.find(id);
        return it == pages.end() ? nullptr : it->second.get();
    };

    // Sub-pages: a page of a section with at least two, each readable.
    std::size_t mostSubPages = 0;
    for (const auto& [id, p] : pages) {
        if (!inSomeSection(book, id)) continue;
        for (const auto& sub : p->navPages) EXPECT_NE(page(sub), nullptr) << id << " names sub-page " << sub;
        mostSubPages = std::max(mostSubPages, p->navPages.size());
    }
    EXPECT_GE(mostSubPages, 2u);

    // Covers: neighbours in a section that share a cover page, and at least
    // two cover pages; a cover page has no background of its own, so the
    // page shows through.
    std::set<std::string> covers;
    int sharedNeighbours = 0;
    for (int s = 0; s < int(book.sections.size()); ++s) {
        const auto& ids = book.getSectionPages(s);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const KXPageEntity* p = page(ids[k]);
            ASSERT_NE(p, nullptr);
            if (p->beCoveredPageID.empty()) continue;
            covers.insert(p->beCoveredPageID);
            if (k + 1 < ids.size() && page(ids[k + 1])->beCoveredPageID == p->beCoveredPageID) ++sharedNeighbours;
        }
    }
    EXPECT_GE(covers.size(), 2u);
    EXPECT_GE(sharedNeighbours, 1);
    for (const auto& c : covers) {
        SCOPED_TRACE(c);
        ASSERT_NE(page(c), nullptr);
        EXPECT_FALSE(page(c)->background);
        EXPECT_FALSE(page(c)->containers.empty());
    }

    // Slide bindings: a page that takes part, with objects bound to the
    // turn (with a slide place that differs from their own) and one bound
    // to the page's own scroll instead.
    int bound = 0;
    int inner = 0;
    for (const auto& [id, p] : pages) {
        if (!p->isUseSlide) continue;
        for (const auto& o : p->containers) {
            if (!o->isUseSlide) continue;
            if (o->isPageInnerSlide) {
                ++inner;
            } else {
                ++bound;
                EXPECT_TRUE(o->sliderX != o->x || o->sliderY != o->y) << id << "/" << o->entityid;
            }
        }
    }
    EXPECT_GE(bound, 2);
    EXPECT_GE(inner, 1);

    // Play groups: every member of every group is an object of its page.
    int groupPages = 0;
    for (const auto& [id, p] : pages) {
        if (!p->isGroupPlay) continue;
        ++groupPages;
        EXPECT_GE(p->groups.size(), 2u) << id;
        EXPECT_EQ(p->groupDelay.size(), p->groups.size()) << id;
        std::set<std::string> objects;
        for (const auto& o : p->containers) objects.insert(o->entityid);
        for (const auto& g : p->groups)
            for (const auto& member : g) EXPECT_TRUE(objects.count(member)) << id << " group member " << member;
    }
    EXPECT_GE(groupPages, 1);

    // The twin: each names the other and they are of the two orientations.
    int twins = 0;
    for (const auto& [id, p] : pages) {
        if (p->linkPageID.empty()) continue;
        SCOPED_TRACE(id);
        const KXPageEntity* other = page(p->linkPageID);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->linkPageID, id);
        EXPECT_NE(other->isVerticalPageType, p->isVerticalPageType);
        ++twins;
    }
    EXPECT_GE(twins, 2);
}

// The pages of picture and text components and of exercises, the last three
// of the first section: the components, rich text, then the exercises.
const char* const kWordsPage = "page6";
const char* const kRichTextPage = "page7";
const char* const kExercisePage = "page8";

const KXContainerEntity* objectOf(const KXPageEntity& page, const std::string& id) {
    for (const auto& o : page.containers)
        if (o->entityid == id) return o.get();
    return nullptr;
}

template <class T>
bool isA(const KXContainerEntity& record) {
    return dynamic_cast<const T*>(&record) != nullptr;
}

template <class T>
bool made(const Component& component) {
    return dynamic_cast<const T*>(&component) != nullptr;
}

// Each object of the two pages is read into the record of its kind (from
// its class path and module id) and makes the component of its kind; the
// records carry what the pages show.
TEST_F(SampleBook, WordsPagesMakeEachComponentFromItsRecord) {
    const KXBookEntity& book = *sample().book;
    ASSERT_TRUE(sample().pages.count(kWordsPage));
    ASSERT_TRUE(sample().pages.count(kRichTextPage));
    ASSERT_TRUE(sample().pages.count(kExercisePage));
    const auto& first = book.getSectionPages(0);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[first.size() - 3], kWordsPage) << "the first section ends with the three pages";
    EXPECT_EQ(first[first.size() - 2], kRichTextPage);
    EXPECT_EQ(first.back(), kExercisePage);
    const KXPageEntity& page = *sample().pages.at(kWordsPage);
    const KXPageEntity& richPage = *sample().pages.at(kRichTextPage);
    const KXPageEntity& exercisePage = *sample().pages.at(kExercisePage);

    struct Kind {
        const KXPageEntity* page;
        const char* id;
        std::function<bool(const KXContainerEntity&)> record;
        std::function<bool(const Component&)> component;
    };
    const Kind kinds[] = {
        {&richPage, "rich_text", isA<RollingTextEntity>, made<RollingTextComponent>},
        {&page, "sized_text", isA<RollingTextEntity>, made<RollingTextComponent>},
        {&page, "font_slider", isA<FontSizeSliderEntity>, made<FontSizeSliderComponent>},
        {&page, "spin_button", isA<ButtonContainerEntity>, made<ButtonComponet>},
        {&page, "picture_slider", isA<ImageSliderEntity>, made<ImageSliderComponent>},
        {&page, "picture_column", isA<ScrollImageEntity>, made<ScrollImageComponent>},
        {&page, "turning_box", isA<SphereViewEntity>, made<SphereViewComponent>},
        {&page, "drawer", isA<DrawerEntity>, made<DrawerComponent>},
        {&page, "words_star", isA<ImageEntity>, made<ImageComponent>},
        {&exercisePage, "counter", isA<CounterEntity>, made<CounterComponent>},
        {&exercisePage, "counter_plus", isA<ImageEntity>, made<ImageComponent>},
        {&exercisePage, "timer", isA<TimerEntity>, made<TimerComponent>},
        {&exercisePage, "match_columns", isA<ConnectLineEntity>, made<ConnectLineComponent>},
        {&exercisePage, "match_rows", isA<HorConnectLineEntity>, made<HorConnectLineComponent>},
        {&exercisePage, "paint", isA<PaintEntity>, made<PaintComponent>},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.id);
        const KXContainerEntity* o = objectOf(*k.page, k.id);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(k.record(*o)) << "read into another record: " << typeid(*o).name();
        // The component is made as the page makes it, with the book as the
        // publication folder its pictures are found in.
        std::shared_ptr<KXContainerEntity> record;
        for (const auto& c : k.page->containers)
            if (c.get() == o) record = c;
        ASSERT_TRUE(record);
        if (record->rootPath.empty()) record->rootPath = kBook;
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        EXPECT_TRUE(k.component(*component)) << "made another component: " << typeid(*component).name();
    }

    // The rich text: runs with their own styles, one of them in Chinese;
    // the text beside the slider is plain and takes the shared size.
    const auto& rich = dynamic_cast<const RollingTextEntity&>(*objectOf(richPage, "rich_text"));
    EXPECT_TRUE(rich.isNewTextStyle);
    bool underlined = false, chinese = false;
    for (const auto& run : rich.textNodeArray) {
        underlined = underlined || run->isUnderLine;
        chinese = chinese || (run->text && run->text->find("\u4e2d\u6587") != std::string::npos);
    }
    EXPECT_TRUE(underlined);
    EXPECT_TRUE(chinese);
    const auto& sized = dynamic_cast<const RollingTextEntity&>(*objectOf(page, "sized_text"));
    EXPECT_FALSE(sized.isNewTextStyle) << "the slider resizes plain text only";
    EXPECT_TRUE(sized.isStatic);
    const auto& slider = dynamic_cast<const FontSizeSliderEntity&>(*objectOf(page, "font_slider"));
    EXPECT_LT(slider.minFontSize, sized.fontSize);
    EXPECT_GT(slider.maxFontSize, sized.fontSize);

    // The picture slider shows its dots and a description for each picture;
    // the column holds more than its height; the box turns by hand through
    // a whole turn of frames; the drawer has a handle and one behaviour per
    // menu button; the button has two looks and a tap behaviour.
    const auto& pictures = dynamic_cast<const ImageSliderEntity&>(*objectOf(page, "picture_slider"));
    EXPECT_GE(pictures.images.size(), 3u);
    EXPECT_TRUE(pictures.isShowPageControl);
    for (const auto& name : pictures.images) EXPECT_TRUE(pictures.imageDesDic.count(name)) << name;
    const auto& column = dynamic_cast<const ScrollImageEntity&>(*objectOf(page, "picture_column"));
    EXPECT_GT(column.itemHeight * float(column.images.size()), column.height);
    const auto& box = dynamic_cast<const SphereViewEntity&>(*objectOf(page, "turning_box"));
    EXPECT_EQ(box.images.size(), 36u);
    EXPECT_FALSE(box.isAutoRotation);
    EXPECT_FALSE(box.isVertical);
    const auto& drawer = dynamic_cast<const DrawerEntity&>(*objectOf(page, "drawer"));
    EXPECT_FALSE(drawer.btnPic.empty());
    EXPECT_EQ(drawer.segCount, 3);
    EXPECT_EQ(drawer.segBtnSelPics.size(), drawer.segBtnPics.size());
    std::set<std::string> items;
    for (const auto& b : drawer.behaviors) items.insert(b->value);
    EXPECT_EQ(items, (std::set<std::string>{"0", "1", "2"}));
    const auto& button = dynamic_cast<const ButtonContainerEntity&>(*objectOf(page, "spin_button"));
    EXPECT_NE(button.upImgName, button.downImgName);
    ASSERT_EQ(button.behaviors.size(), 1u);
    EXPECT_EQ(button.behaviors[0]->eventName, "BEHAVIOR_ON_CLICK");

    // Every picture the components name is in the book.
    std::vector<std::string> names = {button.upImgName, button.downImgName, drawer.btnPic, drawer.btnSelPic};
    for (const auto* list : {&pictures.images, &column.images, &box.images, &drawer.segBtnPics, &drawer.segBtnSelPics})
        names.insert(names.end(), list->begin(), list->end());
    for (const auto& name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(gfx::Image::fromFile(kBook + "/" + name)) << name;
    }
}

// The exercises: the counter has room above its start, the plus button
// adds to it; the timer counts down from a positive maximum and starts with
// the page; both line-matching forms have whole rows whose every first cell
// links to exactly one second cell (and back), not always the one across;
// the colouring picture is in the book.
TEST_F(SampleBook, ExercisePageRecordsHoldWhatThePageShows) {
    ASSERT_TRUE(sample().pages.count(kExercisePage));
    const KXPageEntity& page = *sample().pages.at(kExercisePage);

    const auto* counter = dynamic_cast<const CounterEntity*>(objectOf(page, "counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->isGlobal);
    EXPECT_LT(counter->minValue, counter->maxValue);
    const KXContainerEntity* plus = objectOf(page, "counter_plus");
    ASSERT_NE(plus, nullptr);
    ASSERT_EQ(plus->behaviors.size(), 1u);
    EXPECT_EQ(plus->behaviors[0]->functionName, "FUNCTION_COUNTER_PLUS");
    EXPECT_EQ(plus->behaviors[0]->functionObjectID, "counter");

    const auto* timer = dynamic_cast<const TimerEntity*>(objectOf(page, "timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isDesOrder);
    EXPECT_GT(timer->maxValue, 0.0f);
    EXPECT_TRUE(timer->isPlayAudioOrVideoAtBegining) << "the timer starts with the page";

    std::vector<std::string> names;
    for (const char* id : {"match_columns", "match_rows"}) {
        SCOPED_TRACE(id);
        // fields() hands out references into the record: take the page's own
        // (non-const) record.
        std::shared_ptr<LineMatchEntity> lines;
        for (const auto& c : page.containers)
            if (c->entityid == id) lines = std::dynamic_pointer_cast<LineMatchEntity>(c);
        ASSERT_NE(lines, nullptr);
        EXPECT_FALSE(lines->hasIncompleteRow);
        const auto f = lines->fields();
        ASSERT_EQ(f.idArray.size(), 6u);
        ASSERT_EQ(f.answerArray.size(), f.idArray.size());
        ASSERT_EQ(f.sourceArray.size(), f.idArray.size());
        EXPECT_GT(f.lineWidth, 0);
        EXPECT_GT(f.lineAlpha, 0.0f);
        int across = 0;
        for (std::size_t first = 0; first < f.idArray.size(); first += 2) {
            int partners = 0;
            for (std::size_t second = 1; second < f.idArray.size(); second += 2) {
                if (f.answerArray[first] != f.idArray[second]) continue;
                ++partners;
                EXPECT_EQ(f.answerArray[second], f.idArray[first]) << "linked back";
                if (second == first + 1) ++across;
            }
            EXPECT_EQ(partners, 1) << f.idArray[first];
        }
        EXPECT_LT(across, 3) << "not every partner is the one across";
        names.insert(names.end(), f.sourceArray.begin(), f.sourceArray.end());
    }

    const auto* paint = dynamic_cast<const PaintEntity*>(objectOf(page, "paint"));
    ASSERT_NE(paint, nullptr);
    EXPECT_GT(paint->lineWidth, 0);
    names.push_back(paint->img);
    names.push_back(plus->dataid);
    for (const auto& name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(gfx::Image::fromFile(kBook + "/" + name)) << name;
    }
}

// Under pagerun: a tap on the drawer's handle opens its menu and a tap on
// the menu's first button runs its behaviour, which hides the star; without
// the taps the star shows.
TEST_F(SampleBook, WordsPageDrawerButtonHidesTheStar) {
    const KXPageEntity& page = *sample().pages.at(kWordsPage);
    const KXContainerEntity* star = objectOf(page, "words_star");
    const KXContainerEntity* drawer = objectOf(page, "drawer");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(drawer, nullptr);
    // A point on the star's upper arm, halfway out, where it is deep yellow.
    const int sx = int(star->x + star->width / 2), sy = int(star->y + star->height / 4);
    // The handle at the middle of the drawer's right edge; the first menu
    // button at the top of the opened menu.
    const std::string handle = std::to_string(drawer->x + drawer->width - 10) + " " +
                               std::to_string(drawer->y + drawer->height / 2);
    const std::string first = std::to_string(drawer->x + drawer->width / 2) + " " + std::to_string(drawer->y + 30);

    auto starPixel = [&](const std::string& taps) -> std::uint32_t {
        testsupport::TempDir dir;
        const std::string shot = dir.sub("shot.png");
        const PagerunResult r = pagerun(kBook + " " + kWordsPage + " --for 3" + taps + " --shot " + shot);
        EXPECT_EQ(r.status, 0) << r.out;
        auto image = gfx::Image::fromFile(shot);
        EXPECT_TRUE(image) << r.out;
        return image ? image->pixelAt(sx, sy) : 0;
    };
    // Yellow: red and green high, blue low, in whichever byte order.
    auto yellow = [](std::uint32_t p) {
        const int b0 = int(p & 0xff), b1 = int((p >> 8) & 0xff), b2 = int((p >> 16) & 0xff);
        const int lo = std::min(b0, b2), hi = std::max(b0, b2);
        return b1 > 150 && hi > 200 && lo < 150;
    };
    EXPECT_TRUE(yellow(starPixel(""))) << std::hex << starPixel("");
    EXPECT_FALSE(yellow(starPixel(" --at 1 --tap " + handle + " --at 2 --tap " + first)));
}

} // namespace
