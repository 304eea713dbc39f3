#include "page/KXUtility.h"

#include "platform/base/TextReaders.h"

bool KXUtility::stringToBoolean(const std::optional<std::string>& text) { return base::flagText(text); }
