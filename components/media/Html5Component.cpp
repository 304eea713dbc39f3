/*
 * Shows a local web page in a web view that stays out of sight until it has something to show.
 * initWithEntity turns the record's names into a file address and builds the hidden views, and
 * beginView starts the load. The web view answers through the delegate methods: a finished load
 * reveals the root view, a first failure swaps in a second address and loads again. An address
 * that cannot be formed takes the same failure path, so both cases are handled in
 * webViewDidFailLoad.
 */
#include "components/media/Html5Component.h"

#include "components/media/HTML5Entity.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

Html5Component::Html5Component() = default;
Html5Component::~Html5Component() = default;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction is unsigned and would wrap round for a
    // text shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string fileAddress(const std::string& path) { return path.empty() ? std::string() : base::Url::fileUrl(path).toString(); }

} // namespace

std::string Html5Component::startPagePath(const std::string& rootPath, const std::string& folderName,
                                          const std::string& indexName) {
    // A root of "/x/Reader.app" becomes "/x/Reader.app/book"; other roots are used as they are.
    std::string root = endsWith(rootPath, ".app") ? base::Files::appendComponent(rootPath, "book") : rootPath;
    // Each name must stay inside the publication folder.
    auto folder = base::Files::mediaPath(root, folderName);
    if (!folder) return {};
    return base::Files::mediaPath(*folder, indexName).value_or(std::string());
}

void Html5Component::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    entity = std::dynamic_pointer_cast<HTML5Entity>(record);
    if (!entity) return;
    // The address is empty when a name is refused; loadRequest then reports a failure instead of
    // loading.
    request = fileAddress(startPagePath(entity->rootPath, entity->folderName, entity->indexName));

    auto root = ui::View::create();
    curWebView = web::WebView::create({0, 0, entity->width, entity->height});
    curWebView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(strongSelf<Html5Component>()));
    curWebView->setClipsToBounds(true);
    root->addSubview(curWebView);

    auto weak = weakSelf<Html5Component>();
    root->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->onTapGesture();
    }));
    root->setHidden(true);
    auto pan = ui::PanGestureRecognizer::create(weak, [weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->didPan();
    });
    pan->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(strongSelf<Html5Component>()));
    root->addGestureRecognizer(pan);
    isFirstFail = true;
    setUicomponent(root);
}

void Html5Component::beginView() {
    Component::beginView();
    loadRequest();
}

void Html5Component::loadRequest() {
    if (!curWebView) return;
    if (!request.empty()) {
        curWebView->load(request);
        return;
    }
    // No page to load counts as a failed load, a turn later as a load's end.
    base::RunLoop::main().performAfter(0, weakSelf<Html5Component>(), [this] {
        if (curWebView) webViewDidFailLoad(*curWebView, {web::WebView::kErrorNotFound, "no start page"});
    });
}

void Html5Component::didPan() {}

void Html5Component::webViewDidFinishLoad(web::WebView&) {
    if (!hidden && uicomponent) uicomponent->setHidden(false);
}

void Html5Component::webViewDidFailLoad(web::WebView& view, const web::WebError&) {
    // A page the engine cannot show: the view shows so, in place of the page.
    if (view.cannotBeShown()) {
        if (!hidden && uicomponent) uicomponent->setHidden(false);
        return;
    }
    if (!isFirstFail || !entity) return;
    // Cleared before the new load, because that load may fail too; the second failure then returns
    // above and the tries end. For folder "web" and index "index.html" the first try is
    // web/index.html and the second index.html directly under the root path.
    isFirstFail = false;
    auto page = base::Files::mediaPath(entity->rootPath, entity->indexName);
    request = fileAddress(page.value_or(std::string()));
    loadRequest();
}

bool Html5Component::gestureRecognizerShouldBegin(ui::GestureRecognizer*) { return true; }

bool Html5Component::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer*, ui::GestureRecognizer*) {
    return false;
}

void Html5Component::teardown() {
    if (curWebView) {
        curWebView->stopLoading();
        curWebView->load("");
        // The delegate is cleared before the view is let go, so that later load reports do not
        // reach a component that is being taken down.
        curWebView->clearDelegate();
        curWebView->removeFromSuperview();
    }
    curWebView.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    Component::teardown();
}
