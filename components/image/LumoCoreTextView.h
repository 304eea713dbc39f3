#pragma once
// A view that lays out and draws a list of styled runs (KXCoreTextNode),
// tells the height it needs at its width, and reports touches on links to an
// optional delegate.
//
// The runs' texts, joined in list order, make the processed text; each run
// styles its own stretch of it (colour, font, underline, paragraph
// alignment) in the attributed string, and the laid-out text frame is made
// from that. The three are built once after each change of the runs or of
// the layout shape, by the next measurement or drawing, and shared by both;
// the hit test lays the text out afresh on each call. A paragraph takes the
// alignment of the run at its first character.
//
// Every length, position and range in the text counts UTF-16 code units.
// Not opaque, clear background, redrawn when resized, takes touches.
#include "components/image/KXCoreTextNode.h"

#include "platform/base/Value.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextFrame.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LumoCoreTextView;

// Keys of the hit-test result and of run attributes.
inline constexpr char LumoCoreTextDataURL[] = "url";
inline constexpr char LumoCoreTextDataName[] = "LumoCoreTextDataName";
inline constexpr char LumoCoreTextDataFrame[] = "LumoCoreTextDataFrame";
inline constexpr char LumoCoreTextDataAttributes[] = "LumoCoreTextDataAttributes";

// Told of touches that ended on data of the view. Both operations are
// optional: the view calls the first one a delegate answers YES for in
// `respondsTo...`.
class LumoCoreTextViewDelegate {
public:
    virtual ~LumoCoreTextViewDelegate() = default;
    virtual bool respondsToReceivedTouchOnData() const { return false; }
    virtual bool respondsToTouchedData() const { return false; }
    virtual void coreTextViewReceivedTouchOnData(LumoCoreTextView& view, const base::Value& data) {
        (void)view;
        (void)data;
    }
    virtual void touchedDataInCoreTextView(const base::Value& data, LumoCoreTextView& view) {
        (void)data;
        (void)view;
    }
};

class LumoCoreTextView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit LumoCoreTextView(const gfx::Rect& frame);
    LumoCoreTextView(const gfx::Rect& frame, std::optional<gfx::AttributedString> string);

public:
    using Node = std::shared_ptr<KXCoreTextNode>;

    // initWithFrame:
    static base::Strong<LumoCoreTextView> create(const gfx::Rect& frame = {});
    // initWithFrame:andAttributedString: the string is kept until the first
    // layout rebuilds it from the runs.
    static base::Strong<LumoCoreTextView> create(const gfx::Rect& frame, gfx::AttributedString string);
    ~LumoCoreTextView() override;

    // Keeps the runs; the layout is rebuilt at the next measurement or
    // drawing. Redraws when the view is in a superview.
    void setNodeArray(std::vector<Node> nodes);
    const std::vector<Node>& getNodeArray() const { return nodeArray; }
    // The shape the text is laid out in, as a rectangle of the view; none:
    // the view's bounds.
    void setPath(const std::optional<gfx::Rect>& shape);
    const std::optional<gfx::Rect>& getPath() const { return path; }
    void setShadowColor(const std::optional<gfx::Color>& color);
    void setShadowOffset(gfx::Size offset);

    // Link addresses by range text ("{location, length}").
    const std::map<std::string, std::string>& getURLs() const { return URLs; }
    void setURLs(std::map<std::string, std::string> urls) { URLs = std::move(urls); }
    std::weak_ptr<LumoCoreTextViewDelegate> getDelegate() const { return delegate; }
    void setDelegate(std::weak_ptr<LumoCoreTextViewDelegate> value) { delegate = std::move(value); }

    // The size the runs need within `size`, each side rounded up to a whole
    // point; zero when there is nothing to lay out.
    gfx::Size suggestedSizeConstrainedToSize(gfx::Size size);
    // The frame's height becomes the height the runs need at the view's
    // width, without a height limit.
    void fitToSuggestedHeight();

    // The data under a point of the view: the link address of the first
    // range of `URLs` holding the character there, and the attributes and
    // frame of a run named "_link" on that line. An empty map when nothing
    // is there; never none.
    base::Value dataForPoint(gfx::Point point);
    // The UTF-16 index of the character under a point of the view, on the
    // line whose rectangle holds it, as the hit test finds it; none between
    // lines or outside them.
    std::optional<std::size_t> characterIndexAtPoint(gfx::Point point);

    // The processed text (none before the first layout) and the attributed
    // string drawn.
    const std::optional<std::string>& getProcessedString() const { return processedString; }
    const gfx::AttributedString& getAttributedString() const { return attributedString; }
    // The layout is up to date (built since the last change).
    bool isLayoutUpToDate() const { return (coreTextViewFlags & updatedAttrString) != 0; }

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;

    // ---- fields ----
    enum Flags : unsigned { textChangesMade = 1u << 0, updatedAttrString = 1u << 1, updatedFramesetter = 1u << 2 };
    unsigned coreTextViewFlags = 0;
    std::optional<std::string> processedString;
    std::optional<gfx::Rect> path;
    std::map<std::string, std::string> URLs;
    std::weak_ptr<LumoCoreTextViewDelegate> delegate;
    std::unique_ptr<gfx::TextFrame> framesetter;
    std::optional<gfx::Color> shadowColor;
    gfx::AttributedString attributedString;
    std::vector<Node> nodeArray;
    gfx::Size shadowOffset;

protected:
    void teardown() override;

private:
    // Builds the processed text, the attributed string and the text frame
    // when a change made them stale.
    void updateLayout();
    // The rectangle the text is laid out in.
    gfx::Rect layoutShape() const;
    // The index of the character at the point's x on the line.
    std::optional<std::size_t> indexOnLine(const gfx::TextLine& line, gfx::Point point, const gfx::Rect& shape);
    void redrawWhenShown();
};
