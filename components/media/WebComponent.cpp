#include "components/media/WebComponent.h"

#include "components/media/WebEntity.h"

#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/View.h"
#include "platform/web/LocalContent.h"

WebComponent::WebComponent() = default;
WebComponent::~WebComponent() = default;

namespace {

// The address of a text, or none (empty) when it does not parse.
std::string addressOf(const std::string& text) { return base::Url::parse(text) ? text : std::string(); }

} // namespace

void WebComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& record) {
    Component::initWithEntity(record);
    auto entity = std::dynamic_pointer_cast<WebEntity>(record);
    if (!entity) return;
    request = addressOf(entity->url);
    auto root = ui::View::create();
    curWebView = web::WebView::create({0, 0, entity->width, entity->height});
    curWebView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(strongSelf<WebComponent>()));
    // A local page reads only files of the publication.
    publicationFolder_ = entity->rootPath;
    curWebView->setFileRoot(publicationFolder_);
    root->addSubview(curWebView);
    curWebView->setHidden(true);
    setUicomponent(root);
}

void WebComponent::beginView() {
    Component::beginView();
    play();
}

void WebComponent::play() { loadAddress(request); }

void WebComponent::changeUrl(const std::string& text) {
    if (text.empty()) return;
    loadAddress(addressOf(text));
}

void WebComponent::loadAddress(const std::string& address) {
    // A request without an address shows nothing.
    if (!curWebView || address.empty()) return;
    // A file address is shown only when it names a file inside the
    // publication folder, after "..", "." and links are resolved.
    auto parsed = base::Url::parse(address);
    if (parsed && parsed->isFileUrl() &&
        (publicationFolder_.empty() || !web::LocalContent::document(address, publicationFolder_))) {
        TRACE("a web object's file address lies outside the publication: %s", address.c_str());
        return;
    }
    curWebView->load(address);
}

void WebComponent::webViewDidStartLoad(web::WebView& view) {
    if (!uicomponent) return;
    if (!activeView) {
        activeView = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::Gray);
        gfx::Rect web = view.frame();
        gfx::Size size = activeView->frame().size;
        activeView->setFrame({web.size.width / 2 - size.width / 2, web.size.height / 2 - size.height / 2,
                              size.width, size.height});
        uicomponent->addSubview(activeView);
    }
    activeView->startAnimating();
}

void WebComponent::webViewDidFinishLoad(web::WebView& view) {
    if (!hidden) view.setHidden(false);
    if (!view.isLoading() && activeView) {
        activeView->setHidden(true);
        activeView->stopAnimating();
    }
}

// A page the engine cannot show: the view shows so, in place of the page.
void WebComponent::webViewDidFailLoad(web::WebView& view, const web::WebError&) {
    if (!view.cannotBeShown()) return;
    if (!hidden) view.setHidden(false);
    if (activeView) {
        activeView->setHidden(true);
        activeView->stopAnimating();
    }
}

void WebComponent::teardown() {
    if (activeView) activeView->stopAnimating();
    activeView.reset();
    if (uicomponent) uicomponent->removeFromSuperview();
    uicomponent.reset();
    if (curWebView) curWebView->clearDelegate();
    curWebView.reset();
    Component::teardown();
}
