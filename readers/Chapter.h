#pragma once
// One chapter of an EPUB spine: its content file, its title and position,
// the plain text of the file that the search looks in, and its page count
// for a window and a text size.
//
// Pagination lays the file out in an off-screen web view whose document is
// cut into columns exactly one window wide and one window high; the scroll
// width over the window width is the page count, measured in the view's own
// script world, so that no script of the document sets it. The count is
// taken only from a layout seen to hold the reader's layout (the root's size
// and column width, its box where the window begins, and the body's text
// size and zoom, read with the scroll width): a chapter whose scripts undid
// it is laid out again with its scripts off; one whose layout does not hold
// even then is counted as measured, which the trace says. The answer comes
// later, through the delegate, also when the load fails (the count then
// stays as it was), so whoever paginates chapter after chapter always goes
// on.
//
// No count comes from a time limit. A chapter not laid out and counted
// within kLoadTimeLimit seconds of the run loop's clock is still being
// counted, and is counted when it is laid out; meanwhile it is also laid
// out apart, with its scripts off, in a web view of its own (a renderer that
// its scripts cannot hold: a loop that never ends, a stopped load, a flood
// of frames), and the first of the two layouts to be counted gives the
// count; when that is the layout apart, the chapter's scripts hold their
// renderer, and it runs without them from then on (its pages, searches and
// later counts). A chapter whose scripts are known to undo its layout is
// laid out with its scripts off only (layOutWithScriptsOff). The event log
// says when a chapter is laid out again with its scripts off.
//
// A chapter's scripts run only when its book declares them (scripted): any
// other chapter is laid out, shown and searched with its scripts off from
// its first load, in the view given, with nothing of its own that could
// hold it and so no second layout apart.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/web/WebView.h"

#include <optional>
#include <string>
#include <vector>

class Chapter;

class ChapterDelegate {
public:
    virtual ~ChapterDelegate() = default;
    virtual void chapterDidFinishLoad(Chapter* chapter) = 0;
};

class Chapter : public base::Object, public web::WebViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // initWithPath:title:chapterIndex: — reads the file and keeps its
    // plain text (none when it cannot be read as UTF-8). An empty path is
    // a chapter whose file does not exist.
    Chapter(std::string path, std::optional<std::string> title, int chapterIndex);
    // The same with the plain text already read (plainTextOf), for a
    // chapter whose file was read on another thread.
    Chapter(std::string path, std::optional<std::string> title, int chapterIndex, std::optional<std::string> text);

public:
    // The plain text of the file at path: none when it cannot be read as
    // UTF-8 (or the path is empty). Safe on any thread.
    static std::optional<std::string> plainTextOf(const std::string& path);

    const std::string& spinePath() const { return spinePath_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& text() const { return text_; }
    int chapterIndex() const { return chapterIndex_; }
    int pageCount() const { return pageCount_; }
    const gfx::Rect& windowSize() const { return windowSize_; }
    int fontPercentSize() const { return fontPercentSize_; }

    base::Weak<ChapterDelegate> delegate() const { return delegate_; }
    void setDelegate(base::Weak<ChapterDelegate> delegate) { delegate_ = std::move(delegate); }
    // The folder the chapter's document may read from (the unpack folder,
    // so that style sheets and pictures beside the text folder load).
    void setContentRoot(std::string folder) { contentRoot_ = std::move(folder); }
    const std::string& contentRoot() const { return contentRoot_; }
    // The book lays the chapter out as fixed pages (only the book says so:
    // a chapter's own viewport does not).
    void setFixedLayout(bool fixed) { fixedLayout_ = fixed; }
    bool fixedLayout() const { return fixedLayout_; }
    // The book declares that the chapter's scripts run (its package's
    // manifest item says "scripted"). A chapter made without it runs none.
    void setScripted(bool scripted) { scripted_ = scripted; }
    bool scripted() const { return scripted_; }

    // The most pages one chapter counts, whatever its document answers.
    static constexpr int kMaxPages = 100000;

    // Pages of several chapters added up: the sum stops at the largest int.
    static int addPages(int total, int pages);

    // Seconds of the run loop's clock a layout of a chapter is waited for
    // before another way is taken: the count lays the chapter out apart as
    // well, with its scripts off; the search searches it again with its
    // scripts off.
    static constexpr double kLoadTimeLimit = 10.0;

    // Times a count lays the chapter out again, apart, after its layouts
    // were ended by the engine stopping (not by the chapter): then its
    // count stays as it was.
    static constexpr int kEngineAttempts = 3;

    // Lays the file out off screen in a window of this size and text size:
    // in `offscreen` when given (one off-screen web view then serves chapter
    // after chapter, its frame set to the window, with no new page of the
    // engine for each), else in a web view made for this run.
    void loadChapterWithWindowSize(const gfx::Rect& window, int fontPercentSize,
                                   base::Strong<web::WebView> offscreen = nullptr);

    // The reader's layout of a chapter for a window and a text size: its
    // root is cut into columns exactly one window wide and high (a chapter
    // of fixed pages is not, see pageLayoutScript), with no margins,
    // paddings, borders, size limits, zoom, transform, offset path,
    // transition, animation, scroll snapping or scrollbar gutter of the
    // book's, so that its first column begins where the window does; its
    // body is set in the reader's text size (kBaseFontSize) and zoomed by
    // textZoomFor, so that every length in it scales, `px` too, and is a
    // formatting context of its own, so that nothing in it spans the
    // columns. The root and the body are the reader's: the book styles what
    // they hold.
    //
    // The reader's style rules that a chapter, a page and the search give a
    // loaded chapter document: the layout's declarations on the root and the
    // body, and justified paragraphs. They are set as the view's own style
    // rules (setStyleRules), which the document's scripts neither see nor
    // remove and which apply whatever the book's own sheets are (alternate,
    // for print, missing, none); a page adds its marks' rules. Being rules
    // of a style sheet, they lose to a book's rule with a more specific
    // selector and !important: the layout script gives the root and the
    // body the same declarations as their own (their style attributes),
    // which outrank every rule of every style sheet.
    static std::string readerStyleRules(double width, double height, int fontPercentSize, bool fixedLayout);
    // The script run after the style rules: it first gives the root and the
    // body the reader's layout as declarations of their own (!important in
    // their style attributes), the root taking the body's writing mode, so
    // that no rule of the book, whatever its selector, undoes the columns
    // or the text size. It lays
    // a document written vertically out in columns one window high that run
    // top to bottom (its lines running across the window in the writing
    // mode's block direction), and gives every picture that would not fit in
    // a column, with the margins, borders and paddings around it, the size
    // that fits, so that a full-page picture shows on its own page. It
    // answers kVerticalAxis for a document paged top to bottom, anything
    // else for one paged sideways. Transitions that the reader's layout
    // sets off in the book's elements are ended before it answers.
    // A chapter of fixed pages (fixedLayout) is not cut into columns: it is
    // one page of its viewport's width and height (or, without both, its
    // laid-out size), scaled to fit the window, and the script answers
    // kFixedPage; the text size does not change it. Any other chapter's
    // viewport is ignored.
    // The script also adds the reader's sans-serif CJK face at the end of
    // the book's font lists whose first generic family is sans-serif (the
    // other lists get the serif face of the text's language from the
    // browser's font configuration), and leaves room at the end of a
    // vertical line for ink past a glyph's box.
    // It is run with the view's evaluateIsolated, out of the reach of the
    // document's scripts (which could otherwise change the boxes and
    // extents it reads), by the chapter, the page and the search alike.
    static std::string pageLayoutScript(double width, double height, int fontPercentSize, bool fixedLayout);
    // The script that measures a laid-out chapter, run after the layout
    // script in the view's own world: in one answer, the root's scroll
    // width and height and what shows whether the reader's layout holds
    // (the root's size and column width, where its box lies in the
    // document, the body's text size and zoom), a JSON object {"across",
    // "down", "width", "height", "columnWidth", "left", "top", "right",
    // "bottom", "fontSize", "zoom"}, lengths in CSS pixels, the box the
    // root's border box as drawn (moved, turned or bordered as it is), the
    // zoom the body's effective one.
    static constexpr const char* kMeasureScript =
        "(function () { var root = document.documentElement, body = document.body || root;"
        " var r = getComputedStyle(root), b = getComputedStyle(body), box = root.getBoundingClientRect();"
        " return JSON.stringify({across: root.scrollWidth, down: root.scrollHeight, width: parseFloat(r.width) || 0,"
        " height: parseFloat(r.height) || 0, columnWidth: parseFloat(r.columnWidth) || 0,"
        " left: box.left + scrollX, top: box.top + scrollY, right: box.right + scrollX,"
        " bottom: box.bottom + scrollY, fontSize: parseFloat(b.fontSize) || 0, zoom: body.currentCSSZoom || 0}); })()";
    // The reader's text size of a chapter's body at 100 %, in CSS pixels.
    static constexpr double kBaseFontSize = 16;
    // The reader's sans-serif CJK faces, by family name without the region
    // ("JP", "KR", "SC", "TC" or "HK", from the document's language; "JP"
    // without one): families with vertical metrics, so that vertical text
    // paints inside its boxes. The setup installs them (Debian's
    // fonts-noto-cjk, which also holds the serif faces the browser's font
    // configuration prefers).
    static constexpr const char* kCjkSansFamilies[] = {"Noto Sans CJK"};
    static constexpr const char* kVerticalAxis = "vertical";
    static constexpr const char* kFixedPage = "fixed";

    // The zoom of a chapter's body for a text size (a percentage): every
    // length of the body scales with it, text, margins, pictures and sizes
    // given in `px` alike.
    static double textZoomFor(int fontPercentSize);

    // The last pagination was not counted in time in the view it was given
    // and laid the chapter out apart: the document may still be running its
    // scripts in that view, which serves no further chapter.
    bool countedApart() const { return countedApart_; }

    // From now on the chapter is laid out with its scripts off only (its
    // scripts undo the reader's layout, or hold their renderer): the count
    // under way, if any, goes on in a view of its own with scripts off,
    // what the view it was given answers no longer counting; so do the
    // chapter's later counts. Said in the event log. Nothing for a chapter
    // whose scripts are off already.
    void layOutWithScriptsOff();
    // The chapter is laid out, shown and searched with its scripts off: its
    // book does not declare them, or they undo its layout or hold their
    // renderer.
    bool scriptsOff() const { return !scripted_ || scriptsUndoLayout_; }

    void webViewDidStartLoad(web::WebView& view) override;
    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override;

protected:
    void teardown() override;

private:
    // One layout of the chapter under way: in the view given (or made for
    // the run), or apart with its scripts off. Each counts on its own; the
    // first to be counted gives the count.
    struct Layout {
        base::Strong<web::WebView> view;
        // The view has loaded the chapter (its scripts have been sent).
        bool loaded = false;
        // The load failed: the layout counts nothing.
        bool failed = false;
        // The document is written vertically: paged top to bottom.
        bool vertical = false;
        // The document is one fixed page.
        bool fixedPage = false;
        // Scripts sent for an earlier load of the view answer nothing.
        unsigned run = 0;
    };
    Layout* layoutOf(const web::WebView& view);
    // The layout whose scripts answer, while they still count.
    Layout* current(unsigned generation, bool apart, unsigned run);
    void load(Layout& layout);
    void runScripts(Layout& layout);
    // Counts the pages of the measure's answer (kMeasureScript), or lays the
    // chapter out again with its scripts off when the answer does not show
    // the reader's layout.
    void count(Layout& layout, const std::optional<std::string>& measured);
    // The most pages the chapter's file can fill: one per byte, at most
    // kMaxPages.
    int mostPages() const;
    void finish(unsigned generation);
    void notLaidOutInTime(unsigned generation);
    // Starts the layout apart, with scripts off, for the count under way.
    void layOutApart(const char* why);
    void letGo(Layout& layout, bool stop);

    std::string spinePath_;
    std::optional<std::string> title_;
    std::optional<std::string> text_;
    base::Weak<ChapterDelegate> delegate_;
    int pageCount_ = 0;
    int chapterIndex_ = 0;
    gfx::Rect windowSize_;
    int fontPercentSize_ = 100;
    std::string contentRoot_;
    Layout given_;
    Layout apart_;
    unsigned generation_ = 0;
    // A count is under way (its answer has not been given).
    bool counting_ = false;
    bool countedApart_ = false;
    // Layouts of the count under way that the engine stopping ended.
    int engineFailures_ = 0;
    bool scripted_ = false;
    // The chapter's scripts were found to undo its layout or to hold their
    // renderer.
    bool scriptsUndoLayout_ = false;
    bool fixedLayout_ = false;
};
