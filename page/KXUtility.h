#pragma once
// The text-to-flag rule of the container and behaviour decoders.
#include <optional>
#include <string>
#include <string_view>

class KXUtility {
public:
    KXUtility() = delete;
    // NO for no text or exactly "false"; YES for any other text, the empty
    // text included.
    static bool stringToBoolean(const std::optional<std::string>& text);
    static bool stringToBoolean(std::optional<std::string_view> text);
};
