#pragma once
// User defaults: typed values in one JSON file, "defaults.json" in the config
// root (or a folder a test sets), loaded at first access. Thread-safe.
//
// Several processes may share the file. synchronize() takes an exclusive
// lock on "defaults.json.lock" beside it, reads the file again, puts over it
// only the keys this process set or removed since it last read it, and
// writes the result atomically (temporary file, fsync, rename, fsync of the
// folder), so a crash mid-save leaves the old file and the keys another
// process saved meanwhile stay; the store then holds the merged result. A
// missing file is an empty store; so is an unreadable or invalid one (also
// one nested deeper than 64 levels), which the first synchronize() sets aside
// as "defaults.json.bad" (with a trace). Each top-level entry is written on a
// line of its own, its value compact. Temporary files of saves that were cut
// short are removed when the store is loaded.
//
// JSON mapping: bool, int (integer), real (always with "." or an exponent),
// string, array, dict (object in insertion order; a key beginning with "$" is
// written with one more "$"), date {"$date": seconds}, data {"$data": base64}.
#include "platform/base/Value.h"

#include <memory>
#include <string>

namespace base {

class UserDefaults {
public:
    static UserDefaults& standard();
    ~UserDefaults();

    // Null when absent.
    Value get(const std::string& key);
    // A null value removes the key; an empty key is ignored and traced;
    // object-kind values and values nested deeper than the file may be are
    // not stored (traced).
    void set(const std::string& key, const Value& value);
    void remove(const std::string& key);
    bool synchronize();
    // The whole store as a dict value, in insertion order.
    Value snapshot();
    std::string filePath();

    // Clears the memory and points the store at folder (the next access
    // loads folder/defaults.json).
    static void resetForTests(const std::string& folder);
    // A store of its own on folder/defaults.json, as another process would
    // have it.
    static std::unique_ptr<UserDefaults> openForTests(const std::string& folder);

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace base
