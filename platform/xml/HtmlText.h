#pragma once
// Plain text of an HTML document, for case-insensitive "contains" searches.
#include <string>
#include <string_view>

namespace xml {

// Parses `html` leniently (UTF-8, no network) and gives its text nodes in
// document order, leaving out head, script, style and template. Block
// elements and <br> become "\n", runs of white space become one space, and
// entities are decoded. Spaces next to a line break and at either end are
// dropped, and line breaks do not repeat. Empty or oversized input gives "".
std::string htmlToText(std::string_view html);

} // namespace xml
