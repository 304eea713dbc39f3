#pragma once
// Internal to the xml module: the parser options every document is read with.
#include <libxml/parser.h>

namespace xml {

// No network; errors and warnings silent; short texts kept inside their
// nodes (fewer allocations: a page's many short texts and blanks make its
// parse a fifth cheaper; documents are only read, never changed, which that
// storage requires). Never NOENT (entity substitution), DTDLOAD, DTDATTR,
// DTDVALID, XINCLUDE, HUGE or RECOVER.
inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

} // namespace xml
