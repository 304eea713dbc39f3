/*
 * Holds what the engines' views share: choosing the engine, checking addresses, telling the
 * delegate and showing a panel when a page cannot be shown. The panel belongs to one view, while
 * the record of having reported why is one for the process. So several views may show panels, yet
 * only the first failure reaches the handler.
 */
#include "platform/web/WebView.h"

#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Label.h"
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

// An empty function is dropped; any other is queued with no delay rather than run inside this
// call.
void WebView::whenDrawn(std::function<void()> fn) {
    if (fn) base::RunLoop::main().performAfter(0, weakSelf<WebView>(), std::move(fn));
}

void WebView::tellStart() {
    // The delegate may drop the last other reference to the view during the call; self keeps *this
    // valid until it returns.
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

namespace {

struct CannotShowReport {
    WebView::CannotShowHandler handler;
    bool said = false;
};

CannotShowReport& cannotShowReport() {
    static CannotShowReport report;
    // Each test starts with nothing said and no one to tell.
    static const bool reset = (base::onTestReset("web.WebView.cannotShow", [] { report = {}; }), true);
    (void)reset;
    return report;
}

} // namespace

void WebView::setCannotShowHandler(CannotShowHandler handler) {
    cannotShowReport().handler = std::move(handler);
}

void WebView::showCannotShow(const std::string& why) {
    if (!cannotShowPanel_) {
        // A neutral panel over the whole view with one centred line.
        auto panel = ui::View::create(bounds());
        panel->autoresizingMask = ui::FlexibleAll;
        panel->setBackgroundColor(gfx::Color::fromWhite(0.92f));
        auto label = ui::Label::create(panel->bounds());
        label->autoresizingMask = ui::FlexibleAll;
        label->setText(kCannotBeShownText);
        label->setTextColor(gfx::Color::fromWhite(0.3f));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setNumberOfLines(0);
        panel->addSubview(label);
        addSubview(panel);
        cannotShowPanel_ = panel;
    }
    CannotShowReport& report = cannotShowReport();
    if (report.said) return;
    // Set before the call, so a handler that leads back here is not called again. It is set even
    // with no handler: one installed after the first failure hears of neither that one nor later
    // ones.
    report.said = true;
    if (report.handler) report.handler(why);
}

void WebView::clearCannotShow() {
    if (!cannotShowPanel_) return;
    cannotShowPanel_->removeFromSuperview();
    // cannotBeShown reads this pointer, so dropping it ends that state and lets the next
    // showCannotShow build a new panel.
    cannotShowPanel_.reset();
}

base::Strong<WebView> WebView::create(const gfx::Rect& frame) {
    if (FakeWebView::isInstalled()) return makeFakeWebView(frame);
    return makeEngineWebView(frame);
}

} // namespace web
