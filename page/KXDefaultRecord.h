#pragma once
#include "platform/base/Object.h"
#include "platform/base/Value.h"

#include <string>
#include <vector>

// Key store over the user defaults that remembers the keys it wrote, so that
// closing a book can remove them all. Holds page scroll offsets (key: page
// id; value: [x, y]). Keys come from book data, so keys that would overwrite
// the framework's own entries are refused (see isReservedKey).
class KXDefaultRecord : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXDefaultRecord() = default;

public:
    // The one shared store, made on first use.
    static KXDefaultRecord& shareRecord();

    // Every key written since the store was made (memory only).
    std::vector<std::string> keyArray;
    void setKeyArray(const std::vector<std::string>& keys) { keyArray = keys; }

    // Writes the value under the key and remembers the key. Reserved keys
    // are not written.
    void setObject(const base::Value& value, const std::string& key);
    base::Value objectForKey(const std::string& key) const;
    // Removes the key and saves the defaults at once; the key stays
    // remembered.
    void removeObjectForKey(const std::string& key);
    // Removes every remembered key, then forgets them.
    void removeAllObjects();
    std::vector<std::string> allKeys() const { return keyArray; }

    // The framework's own user-defaults entries: "SStaticFontSize",
    // "StaticTimerInfo", "curBookIndex" and any key beginning
    // "IndesignCollectionArray".
    static bool isReservedKey(const std::string& key);
};
