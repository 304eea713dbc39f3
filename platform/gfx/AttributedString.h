#pragma once
// UTF-8 text with runs of attributes. Every range, index and length is in
// UTF-16 code units.
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextIndex.h"

#include <string>
#include <vector>

namespace gfx {

struct TextAttributes {
    Font font;
    Color color = Color::black();
    bool underline = false;  // single underline
    RunAlignment alignment = RunAlignment::Left;
    std::string name;        // optional run name, reported back by TextFrame::lines()
};

struct TextRun {
    TextRange range;
    TextAttributes attributes;
};

class AttributedString {
public:
    AttributedString() = default;
    AttributedString(std::string text, const TextAttributes& attributes);

    const std::string& text() const { return text_; }
    std::size_t length() const { return index_.utf16Length(); }  // UTF-16 units
    const TextIndex& index() const { return index_; }

    // Appends text with its attributes as a new run.
    void append(const std::string& text, const TextAttributes& attributes);
    // Sets the attributes of a range (clipped to the text), splitting runs.
    void setAttributes(TextRange range, const TextAttributes& attributes);

    // Runs cover the whole text, in order, without gaps.
    const std::vector<TextRun>& runs() const { return runs_; }
    // The attributes at a UTF-16 index (the last run's past the end).
    const TextAttributes* attributesAt(std::size_t index) const;

private:
    std::string text_;
    TextIndex index_{""};
    std::vector<TextRun> runs_;
};

} // namespace gfx
