#pragma once
// The record of a rolling text: a block of text in a box of fixed size that
// scrolls up and down inside it. Plain text (one font, colour and alignment)
// or rich text (markup of "p" paragraphs and "span" runs, read into
// `textNodeArray`), an optional one-point border and a background colour.
//
// A text marked static shares the reader's chosen size through the user
// default "SStaticFontSize" (an integer number of points): the first static
// text read stores its authored size, later ones take the stored size, and
// a size change of a static text stores the new one. The book removes the
// entry when it closes.
//
// Colour texts are "red;green;blue", each 0 to 255.
#include "components/image/KXCoreTextNode.h"

#include "book/KXContainerEntity.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RollingTextEntity : public KXContainerEntity {
public:
    RollingTextEntity();
    ~RollingTextEntity() override;

    // The user-defaults key of the shared size.
    static constexpr const char* kStaticFontSizeKey = "SStaticFontSize";

    // Reads the "Data" element: format, text, border, comment flag, text
    // layout format, background, static flag, then the rich runs.
    void decodeData(const std::optional<xml::Node>& data) override;

    // Stores the size under "SStaticFontSize" and saves the defaults.
    static void setStaticFontSize(int size);
    // Stores the size under "SStaticFontSize" for every reader of it at
    // once, but leaves the save to saveStaticFontSize: the slider changes
    // the size at every step of a drag, and a save (the store's lock, a
    // write and its syncs) at every step would cost far more than the drag.
    static void keepStaticFontSize(int size);
    // Saves the defaults when a size kept since the last save is not saved
    // yet; nothing otherwise.
    static void saveStaticFontSize();
    // The stored shared size; none when the entry is missing or is not a
    // number.
    static std::optional<int> staticFontSize();

    // The runs of a rich-text markup, in reading order: one per "span" of
    // each "p" of the root, then a paragraph break per paragraph. Text that
    // is not markup with a root element gives none.
    static std::vector<std::shared_ptr<KXCoreTextNode>> readRuns(const std::optional<std::string>& markup);

    // ---- fields ----
    bool enableNote = false;       // "ViewTextCommentIsShow"
    bool borderVisible = false;    // "borderVisible"
    bool isStatic = false;         // "IsStaticText"
    bool isNewTextStyle = false;   // rich format ("Version" 0)
    std::optional<std::string> text;        // "TextContent" without a leading "@"
    std::optional<std::string> fontFamily;  // none: the system font
    std::optional<std::string> textColor;
    std::optional<std::string> backColor;
    std::string textAlign = "left";
    float backAlpha = 0;
    float fontSize = 16.0f;
    std::vector<std::shared_ptr<KXCoreTextNode>> textNodeArray;
    std::optional<std::string> borderColor;

    void setEnableNote(bool value) { enableNote = value; }
    void setBorderVisible(bool value) { borderVisible = value; }
    void setIsStatic(bool value) { isStatic = value; }
    void setIsNewTextStyle(bool value) { isNewTextStyle = value; }
    void setText(const std::optional<std::string>& value) { text = value; }
    void setFontFamily(const std::optional<std::string>& value) { fontFamily = value; }
    void setTextColor(const std::optional<std::string>& value) { textColor = value; }
    void setBackColor(const std::optional<std::string>& value) { backColor = value; }
    void setTextAlign(const std::string& value) { textAlign = value; }
    void setBackAlpha(float value) { backAlpha = value; }
    void setFontSize(float value) { fontSize = value; }
    void setTextNodeArray(std::vector<std::shared_ptr<KXCoreTextNode>> value) { textNodeArray = std::move(value); }
    void setBorderColor(const std::optional<std::string>& value) { borderColor = value; }
};
