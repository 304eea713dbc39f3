/*
 * Both overloads use the same platform reader, so owned and viewed texts read alike.
 */
#include "page/KXUtility.h"

#include "platform/base/TextReaders.h"

bool KXUtility::stringToBoolean(const std::optional<std::string>& text) { return base::flagText(text); }
bool KXUtility::stringToBoolean(std::optional<std::string_view> text) { return base::flagText(text); }
