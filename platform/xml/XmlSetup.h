#pragma once
// Internal to the xml module: the parser options every document is read with.
#include <libxml/parser.h>

namespace xml {

// No network; errors and warnings silent. Never NOENT (entity substitution),
// DTDLOAD, DTDATTR, DTDVALID, XINCLUDE, HUGE or RECOVER.
inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace xml
