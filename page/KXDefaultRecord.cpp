#include "page/KXDefaultRecord.h"

#include "platform/base/UserDefaults.h"

#include <algorithm>

namespace {

base::Strong<KXDefaultRecord>& sharedStore() {
    static base::Strong<KXDefaultRecord> store;
    return store;
}

} // namespace

KXDefaultRecord& KXDefaultRecord::shareRecord() {
    auto& store = sharedStore();
    if (!store) {
        store = base::make<KXDefaultRecord>();
        // The remembered keys live as long as the application; tests start
        // each case with a new store.
        base::onTestReset("KXDefaultRecord", [] { sharedStore().reset(); });
    }
    return *store;
}

bool KXDefaultRecord::isReservedKey(const std::string& key) {
    static const char* const kNames[] = {"SStaticFontSize", "StaticTimerInfo", "curBookIndex"};
    for (const char* name : kNames)
        if (key == name) return true;
    return key.rfind("IndesignCollectionArray", 0) == 0;
}

void KXDefaultRecord::setObject(const base::Value& value, const std::string& key) {
    // A key taken from book data must never overwrite (and, at close,
    // delete) one of the framework's own entries.
    if (isReservedKey(key)) return;
    base::UserDefaults::standard().set(key, value);
    if (std::find(keyArray.begin(), keyArray.end(), key) == keyArray.end()) keyArray.push_back(key);
}

base::Value KXDefaultRecord::objectForKey(const std::string& key) const {
    return base::UserDefaults::standard().get(key);
}

void KXDefaultRecord::removeObjectForKey(const std::string& key) {
    auto& defaults = base::UserDefaults::standard();
    defaults.remove(key);
    defaults.synchronize();
}

void KXDefaultRecord::removeAllObjects() {
    auto& defaults = base::UserDefaults::standard();
    for (const auto& key : keyArray) defaults.remove(key);
    keyArray.clear();
}
