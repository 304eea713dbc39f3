#include "platform/web/WebView.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/web/EngineWebView.h"
#include "platform/web/FakeWebView.h"

#include <utility>

namespace web {

base::Strong<FakeWebView> makeFakeWebView(const gfx::Rect& frame);

WebView::WebView(const gfx::Rect& frame) : View(frame) {}

bool WebView::isLoadableUrl(const std::string& url) {
    auto parsed = base::Url::parse(url);
    if (!parsed) return false;
    const std::string& scheme = parsed->scheme();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

void WebView::whenDrawn(std::function<void()> fn) {
    if (fn) base::RunLoop::main().performAfter(0, weakSelf<WebView>(), std::move(fn));
}

void WebView::tellStart() {
    auto self = strongSelf<WebView>();
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
}

void WebView::tellFinish() {
    auto self = strongSelf<WebView>();
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::tellFail(int code, const std::string& description) {
    auto self = strongSelf<WebView>();
    if (auto d = delegate()) d->webViewDidFailLoad(*this, WebError{code, description});
}

base::Strong<WebView> WebView::create(const gfx::Rect& frame) {
    if (FakeWebView::isInstalled()) return makeFakeWebView(frame);
    return makeEngineWebView(frame);
}

} // namespace web
