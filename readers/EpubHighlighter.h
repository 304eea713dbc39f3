#pragma once
// The highlighter of EPUB pages and of the search: a script that marks the
// occurrences of a text in the loaded document, ignoring case in every
// script, by wrapping them in <highlight> elements (on a page, those the
// page shows where it is scrolled to; the others are painted as marked
// ones, see kHitsHighlightName), and leaves every hit in the
// document's global `results` as "top,along,escape(context);..." where along
// is the hit's horizontal position in page pixels in the column layout,
// counted in the document's own direction from the start edge of its first
// column (so along / window width is the page within the chapter, from 0,
// also for right-to-left text).
#include <string>

namespace epub {

// The name of the highlight that paints a page's hits, marked or not,
// through the style rule "::highlight(<name>)": it holds the hits' text,
// not the marks, so that a document's script that takes the marks out again
// (an observer unwrapping new elements) leaves the hits painted.
constexpr const char* kHitsHighlightName = "bookloom-hits";

// The script that marks `query` (which enters the script JSON-escaped, so
// no text of the reader's can break out of its string) where the page is
// scrolled to and paints its other hits; it answers the number of hits.
std::string highlightScript(const std::string& query);

// The marking of every hit, answering every hit at once, in the order of the text:
// a JSON list of [top, position, context], the position as in `results` and
// the context as the document writes it.
std::string searchScript(const std::string& query);

// True when text can only have come from the script's escape(): letters,
// digits, "@*_+-./" and "%" escapes. Such text is safe inside a quoted
// script string.
bool isEscapedText(const std::string& text);

} // namespace epub
