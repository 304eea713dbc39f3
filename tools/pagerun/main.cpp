// pagerun: loads one page of a publication into a page controller on the
// virtual clock, begins it, applies taps through the view toolkit's touch
// injection, and prints a timeline of what ran: behaviours (the runtime's
// traces), play counts, group starts, page-turn requests (next, previous,
// home, go-to and go-back) and notifications.
// Optionally writes a PNG of the page at the end (web objects are waited
// for until the browser has drawn them). Films are waited for:
// the clock moves a frame at a time and does not pass a film that is being
// opened or has yet to show its first picture.
//
//   pagerun DIR PAGEID [--for SECONDS] [--autoplay] [--at T] [--tap X Y ...]
//           [--shot FILE]
//
// Book units are taken as points (scale factors 1). Taps are in upright
// screen points; each happens at the time set by the `--at` before it, or
// one second after the previous tap (the first at 1 s).
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "book/KXStartUp.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageTurner.h"
#include "page/KXPageViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/media/MoviePlayer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Touches.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

double now() { return base::RunLoop::main().now(); }

void line(const std::string& text) { std::printf("%8.3f  %s\n", now(), text.c_str()); }

// The turner of the run: it lays the page out on the whole page rectangle
// and reports the page steps the page asks for.
class TimelineTurner : public base::Object, public KXPageTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TimelineTurner() = default;

public:
    gfx::Rect pageRect;
    void nextPage() override { line("turn: next page requested"); }
    void prePage() override { line("turn: previous page requested"); }
    void homePage() override { line("turn: home page requested"); }
    // Go-to and go-back requests are printed; the page stays (no page is
    // changed, so the request answers NO).
    bool gotoPageWithPageID(const std::string& pageId, bool animate) override {
        line("turn: go to page " + pageId + (animate ? " requested" : " requested without animation"));
        return false;
    }
    bool returnToLastPage(bool animate) override {
        line(std::string("turn: back to the last page requested") + (animate ? "" : " without animation"));
        return false;
    }
    gfx::Rect getPageRect() override { return pageRect; }
};

struct Tap {
    double at = 0;
    gfx::Point point;
};

struct Options {
    std::string dir;
    std::string pageId;
    double seconds = 10;
    bool autoPlay = false;
    std::vector<Tap> taps;
    std::string shot;
};

int usage() {
    std::fprintf(stderr,
                 "usage: pagerun DIR PAGEID [--for SECONDS] [--autoplay] [--at T] [--tap X Y ...] "
                 "[--shot FILE]\n");
    return 2;
}

std::optional<double> number(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<Options> parse(int argc, char** argv) {
    if (argc < 3) return std::nullopt;
    Options o;
    o.dir = argv[1];
    o.pageId = argv[2];
    // The time --at gave the next tap; below 0 for none (then a second after
    // the tap before). A plain number: an optional draws a false warning of
    // gcc 12 here.
    double nextAt = -1;
    double lastTap = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--for" && i + 1 < argc) {
            auto v = number(argv[++i]);
            if (!v || *v < 0 || *v > 24 * 3600) return std::nullopt;
            o.seconds = *v;
        } else if (arg == "--autoplay") {
            o.autoPlay = true;
        } else if (arg == "--at" && i + 1 < argc) {
            auto v = number(argv[++i]);
            if (!v || *v < 0) return std::nullopt;
            nextAt = *v;
        } else if (arg == "--tap" && i + 2 < argc) {
            auto x = number(argv[++i]);
            auto y = number(argv[++i]);
            if (!x || !y) return std::nullopt;
            Tap t;
            t.at = nextAt >= 0 ? nextAt : lastTap + 1.0;
            t.point = gfx::Point{static_cast<float>(*x), static_cast<float>(*y)};
            if (!o.taps.empty() && t.at < o.taps.back().at) return std::nullopt;
            lastTap = t.at;
            nextAt = -1;
            o.taps.push_back(t);
        } else if (arg == "--shot" && i + 1 < argc) {
            o.shot = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// Prints what changed on the page since the last turn: the play counts,
// the group index and the objects that started in a group.
class Watcher {
public:
    explicit Watcher(base::Strong<KXPageController> pc) : pc_(std::move(pc)) {}

    void check() {
        const auto& pc = *pc_;
        if (pc.playCounter != playCounter_ || pc.groupCounter != groupCounter_) {
            playCounter_ = pc.playCounter;
            groupCounter_ = pc.groupCounter;
            line("count: page " + std::to_string(playCounter_) + ", group " + std::to_string(groupCounter_));
        }
        if (pc.groupPlayIndex != groupPlayIndex_) {
            groupPlayIndex_ = pc.groupPlayIndex;
            line("group index: " + std::to_string(groupPlayIndex_));
        }
        std::string started;
        std::set<const KXContainer*> now;
        for (const auto& k : pc.objects) {
            if (!k || !k->isGroupPlay) continue;
            now.insert(k.get());
            if (!inGroup_.count(k.get())) started += " " + k->entityId();
        }
        inGroup_ = std::move(now);
        if (!started.empty()) line("group " + std::to_string(pc.groupPlayIndex) + " plays:" + started);
    }

private:
    base::Strong<KXPageController> pc_;
    int playCounter_ = 0;
    int groupCounter_ = 0;
    int groupPlayIndex_ = 0;
    std::set<const KXContainer*> inGroup_;
};

// Web objects load and draw in the browser, in real time: before the shot
// the run waits, the page's clock standing still, until each web view of
// the page shows a picture (at most kWebWaitSeconds of real time in all).
// Without a browser nothing is waited for.
constexpr int kWebWaitSeconds = 20;

void collectWebViews(const base::Strong<ui::View>& view, std::vector<base::Strong<web::WebView>>& out) {
    if (!view) return;
    if (auto web = std::dynamic_pointer_cast<web::WebView>(view)) out.push_back(web);
    for (const auto& sub : view->subviews()) collectWebViews(sub, out);
}

bool showsPicture(const web::WebView& view, const ui::View* root) {
    if (view.isLoading() || !view.layer()->contents()) return false;
    for (const ui::View* v = &view; v && v != root; v = v->superview())
        if (v->isHidden()) return false;
    return true;
}

void waitForWebPictures(const base::Strong<ui::View>& root) {
    if (web::Browser::program().empty()) return;
    std::vector<base::Strong<web::WebView>> views;
    collectWebViews(root, views);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kWebWaitSeconds);
    for (const auto& view : views) {
        while (!showsPicture(*view, root.get()) && std::chrono::steady_clock::now() < until) {
            base::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!showsPicture(*view, root.get())) line("web: a web object showed no picture in time");
    }
    if (views.empty()) return;
    // The first picture may come before the page has painted what it
    // loaded: the shot waits until no picture has changed for a while.
    constexpr auto kSettle = std::chrono::milliseconds(300);
    std::vector<const gfx::Image*> last;
    auto stableSince = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<const gfx::Image*> now;
        for (const auto& view : views) now.push_back(view->layer()->contents().get());
        const auto t = std::chrono::steady_clock::now();
        if (now != last) {
            last = std::move(now);
            stableSince = t;
        } else if (t - stableSince >= kSettle || t >= until) {
            break;
        }
        base::RunLoop::main().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = parse(argc, argv);
    if (!parsed) return usage();
    const Options& o = *parsed;

    KXStartUp::run();
    auto book = KXBookDecoder::decode(o.dir);
    if (!book) {
        std::fprintf(stderr, "pagerun: no book in %s\n", o.dir.c_str());
        return 1;
    }
    KXPageDecoder::setHorVerMode(book->isVerHorMode);
    auto page = KXPageDecoder::decode(o.pageId, o.dir);
    if (!page || page->entityid.empty()) {
        // A pack that cannot be read holds no page: said as the cause.
        const std::string why = KXPageDecoder::packProblem();
        std::fprintf(stderr, "pagerun: no page %s in %s%s\n", o.pageId.c_str(), o.dir.c_str(),
                     why.empty() ? "" : (" (" + why + ")").c_str());
        return 1;
    }
    page->width = static_cast<float>(page->contentWidth > 0 ? page->contentWidth : book->width);
    page->height = static_cast<float>(page->contentHeight > 0 ? page->contentHeight : book->height);

    // The screen: landscape for a page wider than tall.
    if (page->width > page->height) ui::Application::shared().setStatusBarOrientation(ui::OrientationLandscapeRight);
    auto window = ui::Window::create();
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    base::RunLoop::main().runUntilIdle();

    // What the page reports along the way.
    base::setTraceSink([](const base::TraceRecord& r) { line("trace: " + r.function + ": " + r.message); });
    auto listener = base::make<base::Object>();
    base::NotificationCenter::defaultCenter().addObserver(
        listener, "", base::Value(), [](const base::Notification& n) {
            std::string text = "notification: " + n.name;
            if (!n.object.isNull()) text += " " + n.object.debugString();
            line(text);
        });

    auto turner = base::make<TimelineTurner>();
    const gfx::Rect pageRect = root->view()->bounds();
    turner->pageRect = pageRect;
    auto behavior = base::make<KXBehaviorController>();
    auto pc = base::make<KXPageController>();
    behavior->setFlipController(turner);
    behavior->setPageController(pc);
    pc->setBehaviorController(behavior);
    pc->setBookEntity(book);
    pc->setRootPath(o.dir);
    pc->setIsAutoPlay(o.autoPlay);
    pc->setup(pageRect);
    pc->setupGesture();
    root->view()->addSubview(pc->pageViewController->view());

    line("load: page " + page->entityid + (page->isGroupPlay ? " (plays by groups)" : "") +
         (o.autoPlay ? ", auto-play on" : ""));
    pc->loadEntity(page);
    {
        std::string ids;
        for (const auto& k : pc->objects) ids += " " + (k->entityId().empty() ? std::string("-") : k->entityId());
        line("objects:" + ids);
        for (std::size_t g = 0; g < page->groups.size(); ++g) {
            std::string members;
            for (const auto& id : page->groups[g]) members += " " + id;
            const double delay = g < page->groupDelay.size() ? page->groupDelay[g] / 1000.0 : 0.0;
            char buf[64];
            std::snprintf(buf, sizeof buf, " (after %.3f s)", delay);
            line("group " + std::to_string(g) + ":" + members + buf);
        }
    }

    Watcher watcher(pc);
    auto hook = base::RunLoop::main().addPhaseHook(base::TurnPhase::Commit, [&watcher] { watcher.check(); });
    line("begin");
    pc->beginView();
    watcher.check();

    for (const auto& tap : o.taps) {
        if (tap.at > o.seconds) break;
        media::MoviePlayer::runClockWithFilms(base::RunLoop::main(), tap.at);
        char buf[64];
        std::snprintf(buf, sizeof buf, "tap (%g, %g)", tap.point.x, tap.point.y);
        line(buf);
        ui::Touches::tap(tap.point);
    }
    media::MoviePlayer::runClockWithFilms(base::RunLoop::main(), o.seconds);
    line("end");

    int rc = 0;
    if (!o.shot.empty()) {
        waitForWebPictures(pc->pageViewController->view());
        const layer::Layer& pageLayer = *pc->pageViewController->view()->layer();
        auto image = render::Renderer::shared().renderAt(pageLayer, now());
        if (!image) {
            // No picture: say why, rather than blame the file.
            const gfx::Rect b = pageLayer.evaluate(now()).bounds.standardized();
            if (b.isEmpty())
                std::fprintf(stderr, "pagerun: the page has no size; no shot written to %s\n", o.shot.c_str());
            else
                std::fprintf(stderr,
                             "pagerun: the page is %g x %g points, larger than a picture can be (at most %lld "
                             "pixels a side and %lld in all); no shot written to %s\n",
                             double(b.width()), double(b.height()), static_cast<long long>(gfx::Image::kMaxSide),
                             static_cast<long long>(gfx::Image::kMaxPixels), o.shot.c_str());
            rc = 1;
        } else if (!render::Renderer::writePng(*image, o.shot)) {
            std::fprintf(stderr, "pagerun: cannot write %s\n", o.shot.c_str());
            rc = 1;
        }
    }

    base::RunLoop::main().removePhaseHook(hook);
    base::setTraceSink({});
    pc->clean();
    pc.reset();
    window.reset();
    root.reset();
    base::RunLoop::main().runUntilIdle();
    return rc;
}
