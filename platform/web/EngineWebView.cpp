#include "platform/web/EngineWebView.h"

#include "platform/base/RunLoop.h"

namespace web {

namespace {

// Until the browser engine is wired in, every load fails as an engine error.
class UnavailableWebView : public WebView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit UnavailableWebView(const gfx::Rect& frame) : WebView(frame) {}

public:
    void load(const std::string& url) override {
        if (!url.empty() && !isLoadableUrl(url)) return;
        setUrl(url);
        base::RunLoop::main().performAfter(0, weakSelf<UnavailableWebView>(), [this] {
            tellStart();
            tellFail(kErrorEngine, "no web engine");
        });
    }
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    void evaluate(const std::string&, EvaluateCallback callback) override {
        base::RunLoop::main().performAfter(0, weakSelf<UnavailableWebView>(),
                                           [callback = std::move(callback)] { if (callback) callback(std::nullopt); });
    }
    void snapshot(SnapshotCallback callback) override {
        base::RunLoop::main().performAfter(0, weakSelf<UnavailableWebView>(),
                                           [callback = std::move(callback)] { if (callback) callback(nullptr); });
    }
};

} // namespace

base::Strong<WebView> makeEngineWebView(const gfx::Rect& frame) { return base::make<UnavailableWebView>(frame); }

} // namespace web
