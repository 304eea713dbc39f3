#pragma once
// One styled run of rich text: a piece of text with its font, colour,
// paragraph alignment and underline, read from one "span" element of the
// markup the authoring tool writes. A run read from no element is a
// paragraph break: a line break followed by twelve blanks, drawn in the
// run's creation style.
//
// Runs are plain records shared by the rich-text record that reads them and
// the LumoCoreTextView that draws them.
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/xml/Node.h"

#include <cstdint>
#include <optional>
#include <string>

class KXCoreTextNode {
public:
    // White, the system font of size 0 (drawn at the default size), left
    // alignment, no underline, no text.
    KXCoreTextNode();

    // Paragraph alignments (the numbering of attributed-text runs).
    static constexpr std::uint8_t kAlignLeft = 0;
    static constexpr std::uint8_t kAlignRight = 1;
    static constexpr std::uint8_t kAlignCenter = 2;
    static constexpr std::uint8_t kAlignJustified = 3;

    // The largest font size a run is made with; sizes above it (book data
    // can ask for any number) are drawn at it.
    static constexpr float kMaxFontSize = 1000;

    // Reads a "span" element: its text, "fontSize", "fontWeight" ("bold"),
    // "fontStyle" ("italic", when not bold), "textDecoration" ("underline")
    // and "color". No element makes the run a paragraph break and changes
    // nothing else. The alignment is set by the caller beforehand.
    void decodeData(const std::optional<xml::Node>& span);

    // An opaque colour from "#RRGGBB", "0XRRGGBB" or "RRGGBB" (blanks around
    // it and letter case ignored); anything else is opaque black. A pair
    // counts its leading hexadecimal digits (none: 0).
    static gfx::Color hexStringToColor(const std::optional<std::string>& text);

    // The paragraph-break text: a line break and twelve blanks.
    static const std::string& paragraphBreak();

    // ---- fields ----
    std::uint8_t alignment = kAlignLeft;
    bool isUnderLine = false;
    std::optional<std::string> text;
    gfx::Font font;
    gfx::Color color = gfx::Color::white();

    void setAlignment(std::uint8_t value) { alignment = value; }
    void setIsUnderLine(bool value) { isUnderLine = value; }
    void setText(const std::optional<std::string>& value) { text = value; }
    void setFont(const gfx::Font& value) { font = value; }
    void setColor(gfx::Color value) { color = value; }
};
