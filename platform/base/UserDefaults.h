#pragma once
// User defaults: typed values in one JSON file, "defaults.json" in the config
// root (or a folder a test sets), loaded at first access. Thread-safe.
//
// Several processes may share the file. synchronize() takes an exclusive
// lock on the store's folder, reads the file again, puts over it only the
// keys this process set or removed since it last read it (and applies its
// update() edits to the values the file holds then), and writes the result
// atomically (temporary file, fsync, rename, fsync of the folder), so a crash
// mid-save leaves the old file and the keys another process saved meanwhile
// stay; the store then holds the merged result. The lock is waited for a
// bounded time (two seconds): when another process holds it longer, or it
// cannot be taken, nothing is written, synchronize() answers false (with a
// trace) and the changes stay pending for the next save. A
// missing file is an empty store; so is a damaged one (not valid JSON, not
// an object, nested deeper than 64 levels, or not a regular file), which the
// first synchronize() sets aside as "defaults.json.bad" (with a trace). A
// file that cannot be read at the moment (no descriptor left, an input
// error) is not damaged: it stays where it is, and a save that cannot read
// it writes nothing and answers false, its changes pending. A file larger
// than 512 MiB is damaged, and no save writes one: a save whose result would
// be larger writes nothing and answers false, its changes pending. Each
// top-level entry is written on a line of its own, its value compact.
// Temporary files of saves that were cut short, and of kept-pending files
// (see synchronizeBeforeQuit), are removed when the store is loaded.
//
// JSON mapping: bool, int (integer), real (always with "." or an exponent),
// string, array, dict (object in insertion order; a key beginning with "$" is
// written with one more "$"), date {"$date": seconds}, data {"$data": base64}.
#include "platform/base/Value.h"

#include <chrono>
#include <cstddef>
#include <functional>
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
    // Changes the value under key by edit (given the value now, null when
    // absent; answering null removes the key). The edit is applied now and
    // again, at the next save, to the value the file holds then, so that
    // changes another process saved under the same key meanwhile stay: for
    // a list, only this process's own additions and removals are made. A
    // later set() or remove() of the key replaces it whole as usual.
    using Edit = std::function<Value(const Value&)>;
    void update(const std::string& key, Edit edit);
    // Saves the changes; false when nothing could be written (they stay
    // pending).
    bool synchronize();
    // The last save before the process quits: waits longer for the lock
    // (ten seconds). When the changes still cannot be saved, they are kept
    // (with a trace) in a file of their own beside the store,
    // "defaults.json.pending-<time>-<process>", written atomically; the next
    // load or save of any process merges it into the store under the lock,
    // once, before its own changes, and removes it; a kept file that cannot
    // be read as one, or whose merge would make the store larger than a
    // load reads, is set aside alone as "<its name>.bad", the store and the
    // other kept files merged as usual. Changes too large for a kept file
    // are not kept. update() edits are kept as the values before and after
    // them: made again on the value the file holds then, a list gets only
    // their additions and removals. True when the changes were saved or kept.
    bool synchronizeBeforeQuit();
    // Each synchronize() that could not write this process's changes, and
    // each synchronizeBeforeQuit() that could not save them, says so once:
    // a "defaults" line in the event log (the file by its name) and one call
    // of this handler with a sentence naming the file by its path, why, and
    // what became of the changes (waiting for the next save, kept beside
    // the store for the next start, or lost). A save that had none of this
    // process's changes to write says nothing. Called on the saving thread,
    // outside the store's lock; an empty function removes it.
    using SaveFailureHandler = std::function<void(const std::string& message)>;
    static void setSaveFailureHandler(SaveFailureHandler handler);
    // The whole store as a dict value, in insertion order.
    Value snapshot();
    std::string filePath();

    // Clears the memory and points the store at folder (the next access
    // loads folder/defaults.json).
    static void resetForTests(const std::string& folder);
    // A store of its own on folder/defaults.json, as another process would
    // have it.
    static std::unique_ptr<UserDefaults> openForTests(const std::string& folder);
    // Sets how long a save waits for the lock; answers the previous wait.
    static std::chrono::milliseconds setLockWaitForTests(std::chrono::milliseconds wait);
    // The same for the save before quitting.
    static std::chrono::milliseconds setQuitLockWaitForTests(std::chrono::milliseconds wait);
    // Called each time a save finds the lock held by another, before it
    // waits (nullptr clears it).
    static void setLockConflictHookForTests(std::function<void()> hook);
    // Sets the largest file a load reads as the store or as kept changes
    // (512 MiB); answers the previous bound.
    static std::size_t setReadBoundForTests(std::size_t bytes);

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace base
