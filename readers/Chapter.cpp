#include "readers/Chapter.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/xml/HtmlText.h"

#include <cstdio>

using base::Files;

namespace {

constexpr const char* kLoadLimitTag = "chapter.load-limit";

std::string format(const char* fmt, double a, double b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

} // namespace

Chapter::Chapter(std::string path, std::optional<std::string> title, int chapterIndex)
    : spinePath_(std::move(path)), title_(std::move(title)), chapterIndex_(chapterIndex) {
    text_ = plainTextOf(spinePath_);
}

Chapter::Chapter(std::string path, std::optional<std::string> title, int chapterIndex, std::optional<std::string> text)
    : spinePath_(std::move(path)), title_(std::move(title)), text_(std::move(text)), chapterIndex_(chapterIndex) {}

std::optional<std::string> Chapter::plainTextOf(const std::string& path) {
    if (path.empty() || Files::isDirectory(path)) return std::nullopt;
    auto bytes = Files::readText(path);
    if (bytes && Files::isValidUtf8(*bytes)) return xml::htmlToText(*bytes);
    return std::nullopt;
}

void Chapter::teardown() {
    ++generation_;
    letGoOfWebView(true);
    base::Object::teardown();
}

void Chapter::letGoOfWebView(bool stop) {
    if (!webView_) return;
    // The delegate goes first: a stopped load reports to nobody.
    webView_->clearDelegate();
    if (stop) webView_->stopLoading();
    webView_.reset();
}

std::vector<std::string> Chapter::styleScripts(double width, double height, int fontPercentSize) {
    char size[64];
    std::snprintf(size, sizeof size, "%d", fontPercentSize);
    return {
        "if (document.styleSheets.length == 0) {(document.head || document.documentElement)"
        ".appendChild(document.createElement('style'));}",
        "var mySheet = document.styleSheets[0];",
        "function addCSSRule(selector, newRule) {if (mySheet.addRule) {mySheet.addRule(selector, newRule);} else "
        "{ruleIndex = mySheet.cssRules.length;mySheet.insertRule(selector + '{' + newRule + ';}', ruleIndex);}}",
        format("addCSSRule('html', 'padding: 0px; height: %fpx; -webkit-column-gap: 0px; -webkit-column-width: "
               "%fpx;')",
               height, width),
        "addCSSRule('p', 'text-align: justify;')",
        std::string("addCSSRule('body', '-webkit-text-size-adjust: ") + size + "%;')",
    };
}

double Chapter::textZoomFor(int fontPercentSize) { return fontPercentSize / 100.0; }

void Chapter::loadChapterWithWindowSize(const gfx::Rect& window, int fontPercentSize,
                                        base::Strong<web::WebView> offscreen) {
    windowSize_ = window;
    fontPercentSize_ = fontPercentSize;
    const unsigned generation = ++generation_;
    letGoOfWebView(true);
    if (spinePath_.empty()) {
        // No file: the answer still comes, on a later turn, as for a load
        // that failed.
        TRACE("chapter %d has no content file", chapterIndex_);
        base::RunLoop::main().post([weak = weakSelf<Chapter>(), generation] {
            if (auto self = weak.lock()) self->finish(generation);
        });
        return;
    }
    if (offscreen) {
        webView_ = std::move(offscreen);
        if (webView_->frame() != window) webView_->setFrame(window);
    } else {
        webView_ = web::WebView::create(window);
    }
    webView_->setHidden(true);
    if (!contentRoot_.empty()) webView_->setFileRoot(contentRoot_);
    webView_->setTextZoom(textZoomFor(fontPercentSize));
    webView_->setDelegate(weakSelf<Chapter>());
    webView_->load(base::Url::fileUrl(spinePath_).toString());
    base::RunLoop::main().cancel(this, kLoadLimitTag);
    base::RunLoop::main().performAfter(kLoadTimeLimit, weakSelf<Chapter>(),
                                       [this, generation] { loadTimedOut(generation); }, kLoadLimitTag);
}

void Chapter::loadTimedOut(unsigned generation) {
    if (generation != generation_ || !webView_) return;
    TRACE("chapter %d was not laid out within %.0f s: it counts one page", chapterIndex_, kLoadTimeLimit);
    // The load is stopped before the view goes, so that the next chapter
    // loaded into a shared view is not answered by this one.
    letGoOfWebView(true);
    pageCount_ = 1;
    finish(generation);
}

void Chapter::webViewDidFinishLoad(web::WebView& view) {
    if (&view != webView_.get()) return;
    const gfx::Rect frame = view.frame();
    scripts_ = styleScripts(frame.size.width, frame.size.height, fontPercentSize_);
    scripts_.push_back("document.documentElement.scrollWidth");
    runScripts(generation_);
}

void Chapter::webViewDidFailLoad(web::WebView& view, const web::WebError& error) {
    if (&view != webView_.get()) return;
    TRACE("chapter %d did not load: %s", chapterIndex_, error.description.c_str());
    finish(generation_);
}

void Chapter::runScripts(unsigned generation) {
    if (generation != generation_ || !webView_) return;
    // The scripts go out together and run in order; only the last one's
    // answer, the scroll width, is waited for.
    for (std::size_t i = 0; i + 1 < scripts_.size(); ++i)
        webView_->evaluate(scripts_[i], [](std::optional<std::string>) {});
    webView_->evaluate(scripts_.back(), [weak = weakSelf<Chapter>(), generation](std::optional<std::string> answer) {
        auto self = weak.lock();
        if (!self || generation != self->generation_ || !self->webView_) return;
        const int scrollWidth = answer ? base::readInt(*answer) : 0;
        const float width = static_cast<float>(self->webView_->bounds().size.width);
        if (width > 0) self->pageCount_ = base::toIntSaturating(static_cast<float>(scrollWidth) / width);
        self->finish(generation);
    });
}

void Chapter::finish(unsigned generation) {
    if (generation != generation_) return;
    base::RunLoop::main().cancel(this, kLoadLimitTag);
    letGoOfWebView(false);
    // The delegate may start the next chapter, or let this one go.
    auto keep = strongSelf<Chapter>();
    if (auto delegate = delegate_.lock()) delegate->chapterDidFinishLoad(this);
}
