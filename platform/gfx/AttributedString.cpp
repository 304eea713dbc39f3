/*
 * Keeps text, its UTF-16 index and a sorted list of attribute runs in step. Changes to the text
 * rebuild the index, and changes to attributes rebuild the run list.
 */
#include "platform/gfx/AttributedString.h"

#include <algorithm>

namespace gfx {

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : text_(std::move(text)), index_(text_) {
    if (index_.utf16Length() > 0) runs_.push_back({{0, index_.utf16Length()}, attributes});
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    if (text.empty()) return;
    // The old length must be read before the index is rebuilt, as it is where the new run starts.
    std::size_t start = length();
    text_ += text;
    index_ = TextIndex(text_);
    runs_.push_back({{start, length() - start}, attributes});
}

void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
    const std::size_t total = length();
    std::size_t begin = std::min(range.location, total);
    // Comparing with what is left, instead of adding first, keeps a huge length from overflowing.
    std::size_t end = range.length > total - begin ? total : begin + range.length;
    if (begin >= end) return;
    std::vector<TextRun> out;
    for (const TextRun& run : runs_) {
        std::size_t rb = run.range.location, re = run.range.end();
        if (re <= begin || rb >= end) {
            out.push_back(run);
            continue;
        }
        // The parts outside the range survive: setting 3 to 5 in a run of 0 to 10 leaves 0 to 3
        // and 5 to 10, and the sort puts the new run between them.
        if (rb < begin) out.push_back({{rb, begin - rb}, run.attributes});
        if (re > end) out.push_back({{end, re - end}, run.attributes});
    }
    out.push_back({{begin, end - begin}, attributes});
    std::sort(out.begin(), out.end(),
              [](const TextRun& a, const TextRun& b) { return a.range.location < b.range.location; });
    runs_ = std::move(out);
}

const TextAttributes* AttributedString::attributesAt(std::size_t index) const {
    if (runs_.empty()) return nullptr;
    for (const TextRun& run : runs_)
        if (index >= run.range.location && index < run.range.end()) return &run.attributes;
    return &runs_.back().attributes;
}

} // namespace gfx
