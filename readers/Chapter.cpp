#include "readers/Chapter.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/xml/HtmlText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

using base::Files;

namespace {

constexpr const char* kLoadLimitTag = "chapter.load-limit";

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
    counting_ = false;
    letGo(given_, true);
    letGo(apart_, true);
    base::Object::teardown();
}

void Chapter::letGo(Layout& layout, bool stop) {
    if (layout.view) {
        // The delegate goes first: a stopped load reports to nobody.
        layout.view->clearDelegate();
        if (stop) layout.view->stopLoading();
    }
    layout = Layout{};
}

namespace {

// One declaration of the reader's layout, given !important.
struct Declaration {
    const char* property;
    std::string value;
};

// The reader's layout: the declarations of the root and of the body.
struct ReaderLayout {
    std::vector<Declaration> root;
    std::vector<Declaration> body;
};

std::string pixels(double length) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10gpx", length);
    return text;
}

// The root is a block in the flow, with no margins, paddings, borders or
// size limits of the book's, in its place (untransformed, on no
// offset path) and still (with no transition or animation: a transition of
// the book's would carry the reader's values in slowly, above every rule,
// and an animation would make the layout one moment's). A chapter that
// reflows is cut into columns exactly one window wide and high, unzoomed,
// its overflow showing (so that the viewport scrolls) and its scrolling
// neither snapped nor narrowed by a scrollbar's gutter, so that the first
// column begins where the window does and the turn lands where it aims;
// its body is a block in the flow of the columns (not taken out of them,
// turned into a box that does not break, or made a box of its own that
// scrolls or hides), set in the reader's text size and zoom, in its place
// and still as the root is. The body is also a formatting context of its
// own: nothing in it (a heading, a paragraph, a box generated before or after
// one) spans the root's columns, whatever the book's style, layers,
// selectors or style attributes say, since only a box in the root's own
// formatting context could. The layout script gives a document written
// vertically columns one window high, and a chapter of fixed pages its
// page's size and zoom.
ReaderLayout readerLayout(double width, double height, int fontPercentSize, bool fixedLayout) {
    ReaderLayout layout;
    const std::vector<Declaration> inFlow = {
        {"position", "static"}, {"transform", "none"}, {"translate", "none"}, {"rotate", "none"},
        {"scale", "none"}, {"offset", "none"}, {"transition", "none"}, {"animation", "none"},
        {"contain", "none"}, {"content-visibility", "visible"}};
    layout.root = {{"display", "block"}, {"margin", "0px"}, {"padding", "0px"}, {"border", "none"},
                   {"min-width", "0px"}, {"max-width", "none"}, {"min-height", "0px"}, {"max-height", "none"}};
    layout.root.insert(layout.root.end(), inFlow.begin(), inFlow.end());
    if (fixedLayout) return layout;
    char zoom[32];
    std::snprintf(zoom, sizeof zoom, "%.10g", Chapter::textZoomFor(fontPercentSize));
    const std::vector<Declaration> columns = {
        {"width", pixels(width)},  {"height", pixels(height)},  {"column-width", pixels(width)},
        {"column-count", "auto"},  {"column-gap", "0px"},       {"overflow", "visible"},
        {"zoom", "1"},             {"scroll-snap-type", "none"}, {"scrollbar-gutter", "auto"}};
    layout.root.insert(layout.root.end(), columns.begin(), columns.end());
    layout.body = {{"display", "flow-root"},
                   {"font-size", pixels(Chapter::kBaseFontSize)},
                   {"zoom", zoom},
                   {"float", "none"},
                   {"height", "auto"},
                   {"min-height", "0px"},
                   {"max-height", "none"},
                   {"overflow", "visible"},
                   {"column-span", "none"}};
    layout.body.insert(layout.body.end(), inFlow.begin(), inFlow.end());
    return layout;
}

std::string ruleOf(const char* selector, const std::vector<Declaration>& declarations) {
    if (declarations.empty()) return {};
    std::string rule = std::string(selector) + " {";
    for (const Declaration& d : declarations) rule += std::string(d.property) + ": " + d.value + " !important; ";
    rule.back() = '}';
    return rule + "\n";
}

} // namespace

std::string Chapter::readerStyleRules(double width, double height, int fontPercentSize, bool fixedLayout) {
    const ReaderLayout layout = readerLayout(width, height, fontPercentSize, fixedLayout);
    return ruleOf(":root", layout.root) + ruleOf("body", layout.body) + "p {text-align: justify;}\n";
}

namespace {

// The reader's layout goes first: the root and the body get its
// declarations as their own, !important in their style attributes, which
// outrank every rule of every style sheet whatever its selector or layer (a
// declaration of the book's in the same style attribute is replaced).
// Transitions of the book's that the
// reader's declarations set off (a transition of every property carries the
// reader's text size in slowly) are ended at once, as the script ends: the
// layout counted and shown is the one they lead to.
//
// The writing mode of the body is the document's (a book often sets it on
// the body only): the root takes it, so that its columns follow it.
// Vertically, the root is one window wide (its block size) and its columns
// one window high, running downwards. A picture's room is the window less
// the margins, borders and paddings of the picture and of every element
// around it (collapsing margins counted twice, which only leaves more
// room); a picture that would not fit is held to it, keeping its shape, and
// set on the top of its line so that the line is no taller than it. The
// room is counted in the window's pixels, each element's lengths drawn at
// its zoom (the body's text size), and given to the picture in its own.
//
// A chapter the book lays out as fixed pages is shown whole on one page: no
// columns, the root zoomed to fit the window, at the size its viewport
// gives (a width and a height) or else its own laid-out size; its body is
// as the book sets it, whatever the text size. Any other chapter reflows,
// whatever its viewport says.
//
// Chinese, Japanese and Korean characters that the book's own faces lack
// fall back, through the browser's font configuration, to the CJK face of
// the element's language: the serif one, as the browser's standard family
// is serif. The book's font lists are left as they are (its faces for
// Latin text stay), and nothing is set on every element. Only a list whose
// first generic family is sans-serif asks for the reader's sans-serif face
// (Chapter::kCjkSansFamilies, in the region the document's language asks
// for): it goes at the end of that list where the book declares it, in its
// style rules and style attributes. These faces have vertical metrics, so a
// glyph written vertically paints inside its box; a face without them
// paints CJK glyphs well below their boxes, past a page's end. Vertically
// the body also leaves room at the end of every line (half its text size)
// for ink that a book's own face still paints past its box.
constexpr const char* kPageLayoutScript = R"JS((function (width, height, fixedLayout, cjkSans, layout) {
  var root = document.documentElement;
  var body = document.body || root;
  var own = function (element, declarations) {
    for (var d = 0; d < declarations.length; d++) {
      element.style.setProperty(declarations[d][0], declarations[d][1], "important");
    }
  };
  own(root, layout.root);
  if (body != root) { own(body, layout.body); }
  var settle = function () {
    var running = document.getAnimations();
    for (var a = 0; a < running.length; a++) {
      if (running[a] instanceof CSSTransition) { try { running[a].finish(); } catch (e) {} }
    }
  };
  var firstGeneric = function (list) {
    var names = list.split(",");
    for (var n = 0; n < names.length; n++) {
      var name = names[n].trim().toLowerCase();
      if (/^(serif|sans-serif|monospace|cursive|fantasy|math|emoji|fangsong|system-ui|ui-[a-z-]+)$/.test(name)) {
        return name;
      }
    }
    return "";
  };
  var sansLists = [];
  var collect = function (style) {
    if (style && style.fontFamily && firstGeneric(style.fontFamily) == "sans-serif") { sansLists.push(style); }
  };
  var visit = function (rules, depth) {
    for (var r = 0; rules && r < rules.length && depth < 16; r++) {
      var rule = rules[r];
      if (rule instanceof CSSStyleRule) { collect(rule.style); }
      if (rule instanceof CSSImportRule) {
        try { visit(rule.styleSheet && rule.styleSheet.cssRules, depth + 1); } catch (e) {}
      } else if (rule.cssRules && !(rule instanceof CSSFontFaceRule)) {
        visit(rule.cssRules, depth + 1);
      }
    }
  };
  for (var s = 0; s < document.styleSheets.length; s++) {
    try { visit(document.styleSheets[s].cssRules, 0); } catch (e) {}
  }
  var styled = document.querySelectorAll("[style]");
  for (var k = 0; k < styled.length; k++) { collect(styled[k].style); }
  if (sansLists.length && /[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]/.test(body.textContent || "")) {
    var lang = (root.getAttribute("lang") || root.getAttributeNS("http://www.w3.org/XML/1998/namespace", "lang") ||
                body.getAttribute("lang") || body.getAttributeNS("http://www.w3.org/XML/1998/namespace", "lang") ||
                "").toLowerCase();
    var region = /^ko/.test(lang) ? "KR" : /^zh-(hk|mo)|^zh-hant-(hk|mo)/.test(lang) ? "HK" :
                 /^zh-(tw|hant)/.test(lang) ? "TC" : /^zh/.test(lang) ? "SC" : "JP";
    var faces = cjkSans.map(function (f) { return '"' + f + " " + region + '"'; }).join(", ");
    for (var l = 0; l < sansLists.length; l++) {
      var list = sansLists[l].fontFamily;
      if (list.indexOf(cjkSans[0]) >= 0) { continue; }
      sansLists[l].setProperty("font-family", list + ", " + faces, sansLists[l].getPropertyPriority("font-family"));
    }
  }
  var page = null;
  var viewport = fixedLayout ? document.querySelector("meta[name=viewport]") : null;
  if (viewport) {
    var content = viewport.getAttribute("content") || "";
    var w = /(?:^|[\s,;])width\s*=\s*([0-9.]+)/i.exec(content);
    var h = /(?:^|[\s,;])height\s*=\s*([0-9.]+)/i.exec(content);
    if (w && h && parseFloat(w[1]) > 0 && parseFloat(h[1]) > 0) page = [parseFloat(w[1]), parseFloat(h[1])];
  }
  if (fixedLayout) {
    root.style.setProperty("column-width", "auto", "important");
    root.style.setProperty("column-count", "auto", "important");
    root.style.setProperty("height", "auto", "important");
    root.style.setProperty("overflow", "hidden", "important");
    if (!page) page = [Math.max(1, root.scrollWidth), Math.max(1, root.scrollHeight)];
    root.style.setProperty("width", page[0] + "px", "important");
    root.style.setProperty("height", page[1] + "px", "important");
    root.style.setProperty("zoom", String(Math.min(width / page[0], height / page[1])), "important");
    settle();
    return "fixed";
  }
  var mode = getComputedStyle(document.body || root).writingMode;
  var vertical = /^(vertical|sideways)/.test(mode);
  root.style.setProperty("writing-mode", mode, "important");
  if (vertical) {
    root.style.setProperty("width", width + "px", "important");
    root.style.setProperty("height", height + "px", "important");
    root.style.setProperty("-webkit-column-width", height + "px", "important");
    if (body != root) {
      var bodyStyle = getComputedStyle(body);
      var room = Math.ceil(parseFloat(bodyStyle.fontSize) / 2) || 0;
      body.style.setProperty("padding-inline-end", ((parseFloat(bodyStyle.paddingInlineEnd) || 0) + room) + "px",
                             "important");
    }
  }
  var pictures = document.querySelectorAll("img, svg, video, object, embed, canvas, iframe");
  for (var i = 0; i < pictures.length; i++) {
    var picture = pictures[i];
    if (picture.parentElement && picture.parentElement.closest("svg")) { continue; }
    var box = picture.getBoundingClientRect();
    var across = 0, down = 0;
    for (var e = picture; e; e = e.parentElement) {
      var s = getComputedStyle(e), drawn = e.currentCSSZoom || 1;
      across += drawn * (parseFloat(s.marginLeft) + parseFloat(s.marginRight) + parseFloat(s.borderLeftWidth) +
                         parseFloat(s.borderRightWidth) + parseFloat(s.paddingLeft) + parseFloat(s.paddingRight));
      down += drawn * (parseFloat(s.marginTop) + parseFloat(s.marginBottom) + parseFloat(s.borderTopWidth) +
                       parseFloat(s.borderBottomWidth) + parseFloat(s.paddingTop) + parseFloat(s.paddingBottom));
    }
    var roomAcross = Math.max(1, Math.floor(width - across));
    var roomDown = Math.max(1, Math.floor(height - down));
    if (box.width <= roomAcross && box.height <= roomDown) { continue; }
    var scale = picture.currentCSSZoom || 1;
    picture.style.setProperty("max-width", roomAcross / scale + "px", "important");
    picture.style.setProperty("max-height", roomDown / scale + "px", "important");
    picture.style.setProperty("object-fit", "contain", "important");
    if (getComputedStyle(picture).display.indexOf("inline") == 0) {
      picture.style.setProperty("vertical-align", "top", "important");
    }
  }
  settle();
  return vertical ? "vertical" : "horizontal";
}))JS";

} // namespace

std::string Chapter::pageLayoutScript(double width, double height, int fontPercentSize, bool fixedLayout) {
    std::string sans;
    for (const char* family : kCjkSansFamilies) sans += std::string(sans.empty() ? "" : ", ") + "\"" + family + "\"";
    const ReaderLayout reader = readerLayout(width, height, fontPercentSize, fixedLayout);
    auto listed = [](const std::vector<Declaration>& declarations) {
        nlohmann::json list = nlohmann::json::array();
        for (const Declaration& d : declarations) list.push_back({d.property, d.value});
        return list;
    };
    const nlohmann::json layout = {{"root", listed(reader.root)}, {"body", listed(reader.body)}};
    char call[96];
    std::snprintf(call, sizeof call, "(%f, %f, %s, ", width, height, fixedLayout ? "true" : "false");
    return std::string(kPageLayoutScript) + call + "[" + sans + "], " + layout.dump() + ")";
}

double Chapter::textZoomFor(int fontPercentSize) { return fontPercentSize / 100.0; }

void Chapter::loadChapterWithWindowSize(const gfx::Rect& window, int fontPercentSize,
                                        base::Strong<web::WebView> offscreen) {
    windowSize_ = window;
    fontPercentSize_ = fontPercentSize;
    const unsigned generation = ++generation_;
    countedApart_ = false;
    engineFailures_ = 0;
    base::RunLoop::main().cancel(this, kLoadLimitTag);
    letGo(given_, true);
    letGo(apart_, true);
    counting_ = true;
    if (spinePath_.empty()) {
        // No file: the answer still comes, on a later turn, as for a load
        // that failed.
        TRACE("chapter %d has no content file", chapterIndex_);
        base::RunLoop::main().post([weak = weakSelf<Chapter>(), generation] {
            if (auto self = weak.lock()) self->finish(generation);
        });
        return;
    }
    if (scriptsUndoLayout_) {
        // Its scripts undo its layout: it is laid out with them off only.
        apart_.view = web::WebView::create(window);
        load(apart_);
        return;
    }
    if (offscreen) {
        given_.view = std::move(offscreen);
        if (given_.view->frame() != window) given_.view->setFrame(window);
    } else {
        given_.view = web::WebView::create(window);
    }
    load(given_);
    // With its scripts off nothing of the chapter's own can hold its layout:
    // it is waited for, however slowly it is laid out.
    if (scriptsOff()) return;
    base::RunLoop::main().performAfter(kLoadTimeLimit, weakSelf<Chapter>(),
                                       [this, generation] { notLaidOutInTime(generation); }, kLoadLimitTag);
}

void Chapter::load(Layout& layout) {
    web::WebView& view = *layout.view;
    view.setHidden(true);
    // The chapter's handlers for being left never run: the next chapter
    // loaded into a shared view does not wait behind one that spins.
    view.setSilencesLeaving(true);
    // Nor does a navigation or reload of its own take its document away.
    view.setKeepsDocument(true);
    view.setScriptsDisabled(&layout == &apart_ || scriptsOff());
    if (!contentRoot_.empty()) view.setFileRoot(contentRoot_);
    view.setDelegate(weakSelf<Chapter>());
    view.load(base::Url::fileUrl(spinePath_).toString());
}

// The wait ends in another way to count, never in a count: the layout in
// the view given goes on (a busy machine is slow, and is counted when it is
// done), and the chapter is laid out apart as well, where its scripts, if
// they hold their renderer, cannot hold the layout.
void Chapter::notLaidOutInTime(unsigned generation) {
    if (generation != generation_ || !counting_ || apart_.view) return;
    TRACE("chapter %d not laid out within %.0f s: laid out apart as well, with its scripts off", chapterIndex_,
          kLoadTimeLimit);
    countedApart_ = true;
    layOutApart("not laid out in time");
}

void Chapter::layOutApart(const char* why) {
    base::logEvent("epub", "chapter " + base::logFileName(spinePath_) + " laid out again with its scripts off (" +
                               why + ")");
    apart_.view = web::WebView::create(windowSize_);
    load(apart_);
}

void Chapter::layOutWithScriptsOff() {
    if (scriptsOff()) return;
    scriptsUndoLayout_ = true;
    if (!counting_ || spinePath_.empty()) {
        base::logEvent("epub", "chapter " + base::logFileName(spinePath_) + " is laid out with its scripts off");
        return;
    }
    // What the view given answers no longer counts.
    if (given_.view) {
        countedApart_ = true;
        letGo(given_, true);
    }
    if (apart_.view) {
        base::logEvent("epub", "chapter " + base::logFileName(spinePath_) + " is laid out with its scripts off");
        if (apart_.failed) finish(generation_);
        return;
    }
    layOutApart("its scripts undo its layout");
}

Chapter::Layout* Chapter::layoutOf(const web::WebView& view) {
    if (given_.view.get() == &view) return &given_;
    if (apart_.view.get() == &view) return &apart_;
    return nullptr;
}

Chapter::Layout* Chapter::current(unsigned generation, bool apart, unsigned run) {
    Layout& layout = apart ? apart_ : given_;
    if (generation != generation_ || !counting_ || !layout.view || run != layout.run) return nullptr;
    return &layout;
}

void Chapter::webViewDidStartLoad(web::WebView& view) {
    // A load of the chapter after it had loaded: the view loads it again by
    // itself, its engine having lost the page while it was measured. What
    // the lost page answers (none) does not count; the scripts run again
    // once the chapter has loaded again.
    Layout* layout = layoutOf(view);
    if (!layout || !layout->loaded) return;
    layout->loaded = false;
    ++layout->run;
}

void Chapter::webViewDidFinishLoad(web::WebView& view) {
    Layout* layout = layoutOf(view);
    if (!layout || !counting_) return;
    layout->loaded = true;
    runScripts(*layout);
}

void Chapter::webViewDidFailLoad(web::WebView& view, const web::WebError& error) {
    Layout* layout = layoutOf(view);
    if (!layout || !counting_) return;
    TRACE("chapter %d did not load%s: %s", chapterIndex_, layout == &apart_ ? " with its scripts off" : "",
          error.description.c_str());
    layout->failed = true;
    // The other layout, while under way, may still count.
    const Layout& other = layout == &given_ ? apart_ : given_;
    if (other.view && !other.failed) return;
    // The engine stopped (its browser was lost, busy or gone), which says
    // nothing of the chapter: it is laid out again apart, a few times, so
    // that a browser lost on a busy machine leaves no chapter uncounted.
    if (error.code == web::WebView::kErrorEngine && engineFailures_ < kEngineAttempts) {
        ++engineFailures_;
        letGo(apart_, false);
        layOutApart("the web engine stopped");
        return;
    }
    finish(generation_);
}

void Chapter::runScripts(Layout& layout) {
    // The reader's style rules, then the scripts, go out together and run
    // in order; the layout script's answer tells the paging axis, and the
    // measure's the extents and whether the reader's layout held. The rules
    // are the view's own, which the document's scripts can neither see nor
    // remove, and the scripts run in the view's own script world, where
    // nothing the document's scripts redefine (its extent, its boxes) is
    // seen: the count is what the engine laid out with the reader's rules.
    const gfx::Rect frame = layout.view->frame();
    layout.view->setStyleRules(
        readerStyleRules(frame.size.width, frame.size.height, fontPercentSize_, fixedLayout_),
        [](std::optional<std::string>) {});
    layout.vertical = false;
    layout.fixedPage = false;
    const unsigned generation = generation_, run = layout.run;
    const bool apart = &layout == &apart_;
    auto weak = weakSelf<Chapter>();
    layout.view->evaluateIsolated(
        pageLayoutScript(frame.size.width, frame.size.height, fontPercentSize_, fixedLayout_),
        [weak, generation, apart, run](std::optional<std::string> axis) {
            auto self = weak.lock();
            Layout* now = self ? self->current(generation, apart, run) : nullptr;
            if (!now) return;
            now->vertical = axis == kVerticalAxis;
            now->fixedPage = axis == kFixedPage;
        });
    layout.view->evaluateIsolated(kMeasureScript, [weak, generation, apart, run](std::optional<std::string> answer) {
        auto self = weak.lock();
        Layout* now = self ? self->current(generation, apart, run) : nullptr;
        if (!now) return;
        // Counted apart, with its scripts off, while its scripts held the
        // layout in the view given past the wait: they hold their renderer,
        // and the chapter's pages, searches and later counts run without
        // them.
        if (apart && self->countedApart_) self->scriptsUndoLayout_ = true;
        if (now->fixedPage) {
            // One fixed page, scaled into the window.
            self->pageCount_ = 1;
            self->finish(generation);
            return;
        }
        self->count(*now, answer);
    });
}

int Chapter::mostPages() const {
    // Every page shows something of the file, so a file cannot fill more
    // pages than it has bytes.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(spinePath_, error);
    if (error || bytes < 1) return 1;
    return static_cast<int>(std::min<std::uintmax_t>(bytes, kMaxPages));
}

int Chapter::addPages(int total, int pages) {
    const long long sum = static_cast<long long>(total) + std::max(pages, 0);
    return static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
}

void Chapter::count(Layout& layout, const std::optional<std::string>& measured) {
    const nlohmann::json answer = nlohmann::json::parse(measured.value_or(""), nullptr, false);
    auto number = [&answer](const char* name) {
        const auto found = answer.is_object() ? answer.find(name) : answer.end();
        return found != answer.end() && found->is_number() ? found->get<double>() : -1.0;
    };
    const gfx::Size bounds = layout.view->bounds().size;
    // The reader's layout held when the root is one window, its columns one
    // window wide (high, written vertically), its box the window's at the
    // document's origin (so that the first column sits where the window
    // begins, and every other one a whole window on), and the body at the
    // reader's text size and zoom: the extent read with them is the count
    // of pages.
    const double width = bounds.width, height = bounds.height;
    const double column = layout.vertical ? height : width;
    auto near = [](double a, double b, double within) { return std::abs(a - b) <= within; };
    const bool held = near(number("width"), width, 0.01) && near(number("height"), height, 0.01) &&
                      near(number("columnWidth"), column, 0.01) && near(number("left"), 0, 0.01) &&
                      near(number("top"), 0, 0.01) && near(number("right"), width, 0.01) &&
                      near(number("bottom"), height, 0.01) && near(number("fontSize"), kBaseFontSize, 0.01) &&
                      near(number("zoom"), textZoomFor(fontPercentSize_), 1e-4);
    if (!held) {
        // A layout the chapter's scripts undid counts nothing: the chapter
        // is laid out again with them off. One laid out with its scripts off
        // (or once it is known to need them off) that still does not hold
        // is counted as measured, once.
        if (!layout.view->scriptsDisabled() && !scriptsOff()) {
            TRACE("chapter %d: the reader's layout did not hold (%s): laid out again with its scripts off",
                  chapterIndex_, measured.value_or("no answer").c_str());
            layOutWithScriptsOff();
            return;
        }
        TRACE("chapter %d: the reader's layout did not hold with its scripts off (%s): counted as measured",
              chapterIndex_, measured.value_or("no answer").c_str());
    }
    // The extent is measured out of the document's scripts' reach; still,
    // a laid-out chapter has at least one page and no more than its file
    // can fill.
    // A last page that the text only partly fills is a page too (less a
    // pixel of rounding).
    const double scrolled = std::max(0.0, number(layout.vertical ? "down" : "across"));
    const double window = layout.vertical ? height : width;
    if (window > 0)
        pageCount_ = std::clamp(base::toIntSaturating(std::ceil((scrolled - 1.0) / window)), 1, mostPages());
    finish(generation_);
}

void Chapter::finish(unsigned generation) {
    if (generation != generation_) return;
    counting_ = false;
    base::RunLoop::main().cancel(this, kLoadLimitTag);
    // A layout still under way (the other one counted first) is stopped.
    letGo(given_, given_.view && given_.view->isLoading());
    letGo(apart_, apart_.view && apart_.view->isLoading());
    // The delegate may start the next chapter, or let this one go.
    auto keep = strongSelf<Chapter>();
    if (auto delegate = delegate_.lock()) delegate->chapterDidFinishLoad(this);
}
