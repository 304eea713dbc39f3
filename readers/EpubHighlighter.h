#pragma once
// The highlighter of EPUB pages and of the search: a script that marks every
// occurrence of a text in the loaded document, ignoring case, by wrapping it
// in a <highlight> element, and leaves the hits in the document's global
// `results` as "top,left,escape(context);..." where left is the hit's
// horizontal position in page pixels from the document's left edge in the
// column layout (so left / window width is the page within the chapter).
#include <string>

namespace epub {

// The script that marks `query` (which enters the script JSON-escaped, so
// no text of the reader's can break out of its string).
std::string highlightScript(const std::string& query);

// True when text can only have come from the script's escape(): letters,
// digits, "@*_+-./" and "%" escapes. Such text is safe inside a quoted
// script string.
bool isEscapedText(const std::string& text);

} // namespace epub
