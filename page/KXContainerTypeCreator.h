#pragma once
// The table from the authoring tool's "ClassName" to a short type text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KXContainerTypeCreator {
public:
    KXContainerTypeCreator() = delete;

    // The type of a class path, compared exactly; "IMAGE" for any other text.
    static std::string getContainerType(std::string_view className);

    // The rows of the table in the order they are tried: (class path, type).
    static const std::vector<std::pair<std::string, std::string>>& rows();
};
