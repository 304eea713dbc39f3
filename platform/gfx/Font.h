#pragma once
// Fonts on Pango and fontconfig. The project's own fontconfig file (loaded
// once, at the first use of text) admits only DejaVu Sans and WenQuanYi
// Micro Hei, so metrics are the same on every machine. The system family is
// DejaVu Sans; CJK text falls back to WenQuanYi Micro Hei.
#include <optional>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

// Line-break modes of labels and measuring (numbers kept).
enum class LineBreakMode : int {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// Alignment of labels and measured text (numbers kept).
enum class TextAlignment : int {
    Left = 0,
    Center = 1,
    Right = 2,
    Justified = 3,
    Natural = 4,  // treated as left
};

// Alignment of attributed-text runs: a different numbering.
enum class RunAlignment : int {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4,  // treated as left
};

class Font {
public:
    static constexpr const char* kSystemFamily = "DejaVu Sans";
    static constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";
    static constexpr float kDefaultSize = 12;

    // A size ≤ 0 (or not finite) means 12 pt.
    static Font system(float size);
    static Font boldSystem(float size);
    static Font italicSystem(float size);
    // None unless fontconfig has a family with exactly that name, ignoring
    // case.
    static std::optional<Font> named(const std::string& name, float size);

    Font() : Font(kSystemFamily, kDefaultSize, false, false) {}

    const std::string& family() const { return family_; }
    float pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    Font withSize(float size) const { return Font(family_, size, bold_, italic_); }

    // Metrics in points: ascender above the baseline (positive), descender
    // below it (negative, as the original platform reports it), and the
    // height of one line of text.
    float ascender() const;
    float descender() const;
    float lineHeight() const;

    // A new Pango description of this font; the caller frees it.
    PangoFontDescription* newPangoDescription() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.family_ == b.family_ && a.size_ == b.size_ && a.bold_ == b.bold_ && a.italic_ == b.italic_;
    }

private:
    Font(std::string family, float size, bool bold, bool italic);
    std::string family_;
    float size_;
    bool bold_, italic_;
};

} // namespace gfx
