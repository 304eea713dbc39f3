// The web and HTML5 objects on a shown page with the recording web view:
// what they load and when, their indicator and visibility, the change of
// address by a behaviour, the HTML5 start page and its one retry, and what
// they leave behind when the page is cleaned.
#include "components/media/HTML5Entity.h"
#include "components/media/Html5Component.h"
#include "components/media/WebComponent.h"
#include "components/media/WebEntity.h"

#include "book/KXBehaviorEntity.h"
#include "platform/base/Files.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/web/FakeWebView.h"
#include "tests/support/PageObjectFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace web_component_test {

// The ClassName text settles what the decoder makes: with this one the record casts to WebEntity
// and the component to WebComponent, with the next one to HTML5Entity and Html5Component.
const char* const kWebClass = "com.kx.flex.components.objects.html::KXHtmlComponent";
const char* const kHtml5Class = "com.kx.flex.components.objects.html::KXHtml5Component";
// Passed as the flags argument, so it lands beside the container's geometry and not inside Data:
// it belongs to the container, not to the web record.
const char* const kPlayAtStart = "<IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>";

// The arguments are pasted into the XML unescaped, so an address holding & or < would break the
// record. The fixed 300 by 200 size is what the frame checks below count on; a change here moves
// the expected web view frame and the indicator's centre.
std::string object(const std::string& className, const std::string& id, const std::string& data,
                   const std::string& flags = "") {
    return "<Container><ID>" + id + "</ID><X>10</X><Y>20</Y><Width>300</Width><Height>200</Height>"
           "<Rotation>0</Rotation>" + flags + "<Component><ClassName>" + className + "</ClassName><Data>" + data +
           "</Data></Component></Container>";
}

std::string webObject(const std::string& id, const std::string& url, const std::string& flags = "") {
    return object(kWebClass, id, "<HtmlUrl>" + url + "</HtmlUrl>", flags);
}

// The folder comes before the index in the arguments but after it in the XML. Both are plain
// strings, so swapped arguments still compile and decode, into a wrong path.
std::string html5Object(const std::string& id, const std::string& folder, const std::string& index) {
    return object(kHtml5Class, id, "<IndexHtml>" + index + "</IndexHtml><HtmlFolder>" + folder + "</HtmlFolder>");
}

std::string fileUrl(const std::string& path) { return base::Url::fileUrl(path).toString(); }

struct WebPage : testsupport::ShownPage {
    // Installed before a component can be made: fake() casts the view by reference and throws
    // std::bad_cast if it is another kind of web view.
    WebPage() { web::FakeWebView::install(); }

    // Cleans the page before loading, so load({}) is how a test frees the objects of the load
    // before it. The run loop is not turned here; a test sees the state before a load has started
    // and must run the loop itself.
    void load(const std::vector<std::string>& objects) {
        pc->clean();
        pc->loadEntity(testsupport::pageOf(objects));
        pc->beginView();
    }
    // Inside the struct, object(id) is the page's own lookup and not the XML builder above, since
    // class scope is searched first. A missing object or one of another type throws, which ends
    // the test instead of dereferencing null. The reference is good only until the next load()
    // frees the component.
    template <class T> T& component(const std::string& id) const {
        auto k = object(id);
        auto* c = k ? dynamic_cast<T*>(k->component.get()) : nullptr;
        if (!c) throw std::runtime_error("no component " + id);
        return *c;
    }
    WebComponent& web(const std::string& id) const { return component<WebComponent>(id); }
    Html5Component& html5(const std::string& id) const { return component<Html5Component>(id); }
    web::FakeWebView& fake(const base::Strong<web::WebView>& view) const {
        return dynamic_cast<web::FakeWebView&>(*view);
    }
    // Sends the new address through the behaviour runner as a click would, so the way from the
    // behaviour to the component is tested, not just the component's own method.
    void changeUrl(const std::string& target, const std::string& value) {
        KXBehaviorEntity b;
        b.eventName = "BEHAVIOR_ON_CLICK";
        b.functionName = "FUNCTION_CHANGE_URL";
        b.functionObjectID = target;
        b.value = value;
        behavior->runBehavior(target, b);
    }
    void write(const std::string& name, const std::string& text) {
        // The name may contain folders, such as "quiz/index.html", so the parents are made first.
        // The ASSERT below leaves only this helper when it fails; the calling test goes on and
        // fails later at its own checks.
        std::filesystem::create_directories(std::filesystem::path(dir.sub(name)).parent_path());
        ASSERT_TRUE(base::Files::writeAtomic(dir.sub(name), text));
    }
};

TEST(WebRecords, FieldsComeFromTheDataElementAndAreEmptyWhenAbsent) {
    auto web = std::dynamic_pointer_cast<WebEntity>(
        testsupport::decodeRecord(webObject("w", "http://example.org/a?b=1")));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "http://example.org/a?b=1");
    // The Data element is there but has no HtmlUrl in it: the field must come out as empty text,
    // with the record still made.
    auto emptyWeb = std::dynamic_pointer_cast<WebEntity>(testsupport::decodeRecord(object(kWebClass, "w", "")));
    ASSERT_TRUE(emptyWeb);
    EXPECT_EQ(emptyWeb->url, "");

    auto html5 = std::dynamic_pointer_cast<HTML5Entity>(testsupport::decodeRecord(html5Object("h", "quiz", "index.html")));
    ASSERT_TRUE(html5);
    EXPECT_EQ(html5->folderName, "quiz");
    EXPECT_EQ(html5->indexName, "index.html");
    auto emptyHtml5 = std::dynamic_pointer_cast<HTML5Entity>(testsupport::decodeRecord(object(kHtml5Class, "h", "")));
    ASSERT_TRUE(emptyHtml5);
    EXPECT_EQ(emptyHtml5->folderName, "");
    EXPECT_EQ(emptyHtml5->indexName, "");
}

TEST(WebRecords, TheHtml5StartPageLiesInTheFolderOrUnderBookForAnApplicationFolder) {
    struct Case {
        std::string root, folder, index, page;
    };
    // An empty page means the name is refused. A root ending in ".app" gets the extra "book"
    // level, while ".apps" does not, so the ending must match whole. The refused rows climb out by
    // the folder, climb out by the index, name an absolute folder, or name none. The test creates
    // none of these folders, so the answer cannot depend on the page being there.
    const Case cases[] = {
        {"/pub/Reader.app", "quiz", "index.html", "/pub/Reader.app/book/quiz/index.html"},
        {"/pub/reader", "quiz", "index.html", "/pub/reader/quiz/index.html"},
        {"/pub/reader.apps", "quiz", "start/index.html", "/pub/reader.apps/quiz/start/index.html"},
        {"/pub/reader", "../quiz", "index.html", ""},
        {"/pub/reader", "quiz", "../../etc/passwd", ""},
        {"/pub/reader", "/etc", "passwd", ""},
        {"/pub/reader", "", "index.html", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " " + c.folder + " " + c.index);
        EXPECT_EQ(Html5Component::startPagePath(c.root, c.folder, c.index), c.page);
    }
}

// The loading of the object asks for the address once, and the play at the start of the page asks
// for it again; without the flag only the first request is made.
TEST(WebObjects, AWebObjectStartingWithItsPageLoadsItsAddressTwice) {
    struct Case {
        const char* flags;
        std::size_t loads;
    };
    for (const Case& c : {Case{kPlayAtStart, 2}, Case{"", 1}}) {
        WebPage page;
        page.load({webObject("w", "http://example.org/a", c.flags)});
        auto& fake = page.fake(page.web("w").curWebView);
        // Compared before the run loop has turned: a request counts in loads() when it is made,
        // not when it finishes.
        EXPECT_EQ(fake.loads(), std::vector<std::string>(c.loads, "http://example.org/a"));
        page.run(1);
        EXPECT_FALSE(fake.isHidden());
    }
}

TEST(WebObjects, TheIndicatorSpinsCentredWhileLoadingAndTheViewShowsWhenTheLoadFinishes) {
    WebPage page;
    // Must come before the page is loaded, as the requests are made during load().
    web::FakeWebView::failUrl("http://example.org/broken");
    page.load({webObject("w", "http://example.org/a"), webObject("x", "http://example.org/broken")});
    auto& w = page.web("w");
    EXPECT_TRUE(w.curWebView->isHidden());
    // The indicator does not exist until a load has started, so code that touches it must allow
    // for null.
    EXPECT_EQ(w.activeView, nullptr);
    // The web view's frame is in the object's own coordinates, so it starts at 0, 0 and not at the
    // container's 10, 20.
    EXPECT_EQ(w.curWebView->frame(), (gfx::Rect{0, 0, 300, 200}));

    // A single turn stops between the start and the finish of the load; runUntilIdle here would
    // pass over the state checked next.
    base::RunLoop::main().runOneTurn();   // the load starts
    ASSERT_NE(w.activeView, nullptr);
    EXPECT_TRUE(w.activeView->isAnimating());
    EXPECT_EQ(w.activeView->style(), ui::ActivityIndicatorStyle::Gray);
    // Centred in the 300 by 200 object at a size of 20: (300 - 20) / 2 = 140 and (200 - 20) / 2 =
    // 90.
    EXPECT_EQ(w.activeView->frame(), (gfx::Rect{140, 90, 20, 20}));
    EXPECT_EQ(w.activeView->superview(), w.uicomponent.get());
    EXPECT_TRUE(w.curWebView->isHidden());

    base::RunLoop::main().runUntilIdle();   // it finishes
    EXPECT_FALSE(w.curWebView->isHidden());
    EXPECT_FALSE(w.activeView->isAnimating());
    EXPECT_TRUE(w.activeView->isHidden());

    // A failed load leaves the web view hidden and the indicator spinning.
    auto& x = page.web("x");
    EXPECT_TRUE(x.curWebView->isHidden());
    ASSERT_NE(x.activeView, nullptr);
    EXPECT_TRUE(x.activeView->isAnimating());

    // The indicator is made once and spins again at the next load.
    auto indicator = w.activeView;
    w.play();
    base::RunLoop::main().runOneTurn();
    EXPECT_EQ(w.activeView, indicator);
    EXPECT_TRUE(w.activeView->isAnimating());
    EXPECT_FALSE(w.activeView->isHidden());

    // A finish told while the web view still loads (a frame of the page)
    // leaves the indicator spinning until all loading has ended.
    ASSERT_TRUE(w.curWebView->isLoading());
    // The delegate method is called by hand in the middle of a load, which the ASSERT above makes
    // sure of; the component has to ask isLoading() and not take the call itself as the end.
    w.webViewDidFinishLoad(*w.curWebView);
    EXPECT_TRUE(w.activeView->isAnimating());
    EXPECT_FALSE(w.activeView->isHidden());
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(w.activeView->isAnimating());
    EXPECT_TRUE(w.activeView->isHidden());
}

TEST(WebObjects, AChangeOfAddressLoadsItOnceAndPlayGoesBackToTheRecordsAddress) {
    WebPage page;
    page.load({webObject("w", "http://example.org/a")});
    auto& fake = page.fake(page.web("w").curWebView);
    page.changeUrl("w", "http://example.org/other");
    page.changeUrl("w", "");                 // no value: nothing
    page.changeUrl("w", "not an address");   // shows nothing
    page.web("w").play();
    // The first entry comes from the loading of the page, the second from the behaviour and the
    // third from play(). The empty value and the text that does not parse add none, and play()
    // takes the address from the record, not the last one shown.
    EXPECT_EQ(fake.loads(), (std::vector<std::string>{"http://example.org/a", "http://example.org/other",
                                                      "http://example.org/a"}));
    EXPECT_EQ(page.web("w").request, "http://example.org/a");
}

TEST(WebObjects, AnAddressThatDoesNotParseShowsNothing) {
    WebPage page;
    // With the play flag both ways of loading are tried, at page load and at play, and neither may
    // make a request.
    page.load({webObject("w", "www.example.org/no scheme", kPlayAtStart)});
    auto& w = page.web("w");
    EXPECT_EQ(w.request, "");
    page.run(1);
    EXPECT_TRUE(page.fake(w.curWebView).loads().empty());
    EXPECT_TRUE(w.curWebView->isHidden());
    EXPECT_EQ(w.activeView, nullptr);
}

TEST(WebObjects, AFileAddressIsShownOnlyWhenItLiesInsideThePublicationFolder) {
    WebPage page;
    testsupport::TempDir elsewhere;
    ASSERT_TRUE(base::Files::writeAtomic(elsewhere.sub("secret.html"), "<p>secret</p>"));
    page.write("pages/inside.html", "<p>inside</p>");
    // Both links have a path inside the folder and a target outside it, so the path has to be
    // resolved through links before it is compared.
    std::filesystem::create_symlink(elsewhere.sub("secret.html"), page.dir.sub("pages/link.html"));
    std::filesystem::create_symlink(elsewhere.path(), page.dir.sub("away"));
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) {
        // Other sources trace too; the filter keeps the counts below to the refusals of the web
        // component.
        if (r.file == "WebComponent.cpp") traces.push_back(r.message);
    });
    // The sink writes into the local vector above. The guard is declared after it and so destroyed
    // first, which removes the sink before the vector goes, also when an ASSERT leaves the test
    // early.
    struct SinkGuard {
        ~SinkGuard() { base::setTraceSink({}); }
    } guard;

    // An object whose own address lies outside loads and shows nothing.
    page.load({webObject("w", "file:///etc/passwd")});
    page.run(1);
    auto& w = page.web("w");
    auto& fake = page.fake(w.curWebView);
    EXPECT_TRUE(fake.loads().empty());
    EXPECT_TRUE(w.curWebView->isHidden());
    EXPECT_EQ(w.activeView, nullptr);
    EXPECT_EQ(traces.size(), 1u);
    // The view itself reads files of the publication folder only.
    EXPECT_EQ(w.curWebView->fileRoot(), page.folder());

    // Apart from the first, these addresses begin with the publication folder's path, so comparing
    // the beginning of the text would let them through.
    const std::string refused[] = {
        "file:///etc/passwd",
        "file://" + page.folder() + "/../" + std::filesystem::path(elsewhere.path()).filename().string() +
            "/secret.html",
        fileUrl(page.dir.sub("pages/link.html")),   // a link out of the folder
        fileUrl(page.dir.sub("away/secret.html")),  // a folder link out of it
        fileUrl(page.folder()),                     // the folder is no file
    };
    for (const std::string& address : refused) page.changeUrl("w", address);
    EXPECT_TRUE(fake.loads().empty());
    // One trace for each refusal: 1 from the object's own address and 5 from this list make 6.
    EXPECT_EQ(traces.size(), 1u + std::size(refused));

    std::string inside = fileUrl(page.dir.sub("pages/inside.html"));
    page.changeUrl("w", inside);
    page.changeUrl("w", "file://" + page.folder() + "/pages/../pages/inside.html");
    // A ".." that stays inside the folder is accepted, and the address is loaded as it was
    // written: resolving it serves the check and does not change the request.
    EXPECT_EQ(fake.loads(), (std::vector<std::string>{inside, "file://" + page.folder() + "/pages/../pages/inside.html"}));
    page.run(1);
    EXPECT_FALSE(w.curWebView->isHidden());
}

TEST(WebObjects, AWebViewHiddenWhenItsLoadFinishesStaysHiddenUntilALaterLoadFinishesShown) {
    WebPage page;
    page.load({webObject("w", "http://example.org/a")});
    auto k = page.object("w");
    // Hidden before the run loop turns, so the load finishes while the object is hidden. There are
    // two levels: show() below brings back the object's root view, but the web view is unhidden by
    // a finished load, so a further play() is needed.
    k->hide();
    page.run(1);
    auto& w = page.web("w");
    EXPECT_TRUE(w.curWebView->isHidden());
    k->show();
    EXPECT_FALSE(w.uicomponent->isHidden());
    EXPECT_TRUE(w.curWebView->isHidden());
    w.play();
    page.run(1);
    EXPECT_FALSE(w.curWebView->isHidden());
}

TEST(WebObjects, AFreedWebObjectLeavesNoViewAndItsWebViewNoDelegate) {
    WebPage page;
    page.load({webObject("w", "http://example.org/a")});
    page.run(1);
    // These strong references keep the view and the root alive after the component is freed, so
    // that what it left on them can be looked at. web("w") would throw by then.
    auto view = page.web("w").curWebView;
    auto root = page.web("w").uicomponent;
    EXPECT_NE(view->delegate(), nullptr);
    page.load({});
    // A delegate left set would send a late finish to a component that no longer exists.
    EXPECT_EQ(view->delegate(), nullptr);
    EXPECT_EQ(root->superview(), nullptr);
}

TEST(Html5Objects, TheStartPageLoadsAndTheObjectShowsWhenItHasLoaded) {
    WebPage page;
    page.write("quiz/index.html", "<p>quiz</p>");
    page.load({html5Object("h", "quiz", "index.html")});
    auto& h = page.html5("h");
    // Here the object's whole root view is hidden until the page has loaded, where a web object
    // hides just its web view.
    EXPECT_TRUE(h.uicomponent->isHidden());
    EXPECT_TRUE(h.curWebView->clipsToBounds());
    EXPECT_EQ(h.curWebView->frame(), (gfx::Rect{0, 0, 300, 200}));
    EXPECT_EQ(page.fake(h.curWebView).loads(),
              std::vector<std::string>{fileUrl(page.folder() + "/quiz/index.html")});
    page.run(1);
    EXPECT_FALSE(h.uicomponent->isHidden());
}

TEST(Html5Objects, AFailedStartPageIsTriedOnceMoreDirectlyInThePublicationFolder) {
    struct Case {
        bool rootPageExists;
        bool shown;
    };
    // The start page in "quiz" is missing in both cases; they differ in whether the retry finds a
    // page.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.rootPageExists);
        WebPage page;
        web::FakeWebView::setMissingFilesFail(true);
        if (c.rootPageExists) page.write("index.html", "<p>root</p>");
        page.load({html5Object("h", "quiz", "index.html")});
        page.run(1);
        auto& h = page.html5("h");
        // The retry drops the folder name and keeps the index name. In the second case it fails as
        // well, and the list still ends at two: isFirstFail, false by then, is what stops a third
        // load.
        EXPECT_EQ(page.fake(h.curWebView).loads(),
                  (std::vector<std::string>{fileUrl(page.folder() + "/quiz/index.html"),
                                            fileUrl(page.folder() + "/index.html")}));
        EXPECT_FALSE(h.isFirstFail);
        EXPECT_EQ(h.uicomponent->isHidden(), !c.shown);
    }
}

// A page the engine cannot show (no browser, no server for local
// documents): the object shows its view, which says so in place of the
// page, with no spinner left turning and no other page tried.
TEST(WebObjects, AnObjectWhosePageCannotBeShownShowsItsViewSayingSo) {
    WebPage page;
    page.write("quiz/index.html", "<p>quiz</p>");
    const std::string address = "http://example.org/a";
    const std::string start = fileUrl(page.folder() + "/quiz/index.html");
    web::FakeWebView::cannotShowUrl(address, "no browser");
    web::FakeWebView::cannotShowUrl(start, "no server");
    page.load({webObject("w", address), html5Object("h", "quiz", "index.html")});
    page.run(2);
    auto& w = page.web("w");
    EXPECT_FALSE(w.curWebView->isHidden());
    EXPECT_TRUE(w.curWebView->cannotBeShown());
    ASSERT_NE(w.activeView, nullptr);
    EXPECT_FALSE(w.activeView->isAnimating());
    EXPECT_TRUE(w.activeView->isHidden());
    auto& h = page.html5("h");
    EXPECT_FALSE(h.uicomponent->isHidden());
    EXPECT_FALSE(h.curWebView->isHidden());
    EXPECT_TRUE(h.curWebView->cannotBeShown());
    // An ordinary failure would have added the folder's own index.html as a second request; a page
    // that cannot be shown does not use the retry.
    EXPECT_EQ(page.fake(h.curWebView).loads(), std::vector<std::string>{start});
}

TEST(Html5Objects, AStartPageNamedOutsideThePublicationIsNeverLoaded) {
    WebPage page;
    web::FakeWebView::setMissingFilesFail(true);
    // The folder name ".." gives an empty start page path, so the first attempt makes no request
    // and goes straight on to the retry.
    page.load({html5Object("h", "..", "secret.html")});
    page.run(1);
    auto& h = page.html5("h");
    // Counted as a failed start page: only the retry in the folder is loaded.
    EXPECT_EQ(page.fake(h.curWebView).loads(), std::vector<std::string>{fileUrl(page.folder() + "/secret.html")});
    EXPECT_TRUE(h.uicomponent->isHidden());
}

TEST(Html5Objects, AnObjectHiddenWhenItsPageLoadsShowsWhenTheContainerShowsIt) {
    WebPage page;
    page.write("quiz/index.html", "<p>quiz</p>");
    page.load({html5Object("h", "quiz", "index.html")});
    auto k = page.object("h");
    // Set after the load was requested and before it finishes: the finish must respect the flag
    // and leave the root hidden. Unlike the web object, no new load is needed afterwards, since
    // show() unhides the same root view.
    k->component->hidden = true;
    page.run(1);
    auto& h = page.html5("h");
    EXPECT_TRUE(h.uicomponent->isHidden());
    k->show();
    EXPECT_FALSE(h.uicomponent->isHidden());
}

TEST(Html5Objects, AFreedObjectStopsItsWebViewLoadsNothingAndLetsGoOfIt) {
    WebPage page;
    page.write("quiz/index.html", "<p>quiz</p>");
    page.load({html5Object("h", "quiz", "index.html")});
    page.run(1);
    auto view = page.html5("h").curWebView;
    // The plain reference stays good after the object is freed because the strong view above holds
    // the web view.
    auto& fake = page.fake(view);
    int stops = fake.stopCount();
    page.load({});
    EXPECT_EQ(fake.stopCount(), stops + 1);
    // The last request is the empty address, which replaces the page, so its content does not go
    // on in a web view that something else still holds.
    EXPECT_EQ(fake.loads().back(), "");
    EXPECT_EQ(view->delegate(), nullptr);
    EXPECT_EQ(view->superview(), nullptr);
}

TEST(Html5Objects, ThePanIsCaughtAloneAndDoesNothing) {
    WebPage page;
    page.load({html5Object("h", "quiz", "index.html")});
    auto& h = page.html5("h");
    // Null recognizers are enough here: the answers do not depend on which recognizer asks.
    EXPECT_TRUE(h.gestureRecognizerShouldBegin(nullptr));
    EXPECT_FALSE(h.gestureRecognizerShouldRecognizeSimultaneously(nullptr, nullptr));
    EXPECT_EQ(h.uicomponent->gestureRecognizers().size(), 2u);
}

} // namespace web_component_test
