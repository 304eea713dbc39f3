#include "platform/base/UserDefaults.h"

#include "platform/base/EventLog.h"

#include "platform/base/Files.h"
#include "platform/base/Trace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <vector>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <string_view>
#include <sys/stat.h>

namespace base {

namespace {

using Json = nlohmann::ordered_json;

const char kFileName[] = "defaults.json";

std::string base64Encode(const Bytes& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        std::uint32_t n = std::uint32_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= std::uint32_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= in[i + 2];
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < in.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=') break;
        int v = value(c);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// A key beginning with "$" gets one more "$", so that it cannot be taken
// for the "$date" and "$data" markers.
std::string escapeKey(const std::string& key) { return key.starts_with('$') ? "$" + key : key; }
std::string unescapeKey(const std::string& key) { return key.starts_with("$$") ? key.substr(1) : key; }

Json toJson(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return v.asBool();
    case Value::Kind::Int: return v.asInt64();
    case Value::Kind::Real: {
        double d = v.asDouble();
        if (!std::isfinite(d)) return nullptr;   // JSON has no inf or nan
        return d;   // written with "." or an exponent
    }
    case Value::Kind::String: return *v.asString();
    case Value::Kind::Data: return Json{{"$data", base64Encode(v.dataBytes())}};
    case Value::Kind::Date: return Json{{"$date", v.dateSeconds()}};
    case Value::Kind::Array: {
        Json a = Json::array();
        for (auto& item : v.arrayItems()) a.push_back(toJson(item));
        return a;
    }
    case Value::Kind::Dict: {
        Json o = Json::object();
        for (auto& [k, item] : v.dictItems()) o[escapeKey(k)] = toJson(item);
        return o;
    }
    case Value::Kind::Object: return nullptr;   // never persisted
    }
    return nullptr;
}

Value fromJson(const Json& j) {
    switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer: return Value(j.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(u));
        return Value(static_cast<double>(u));
    }
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
        Value::Array a;
        for (auto& item : j) a.push_back(fromJson(item));
        return Value(std::move(a));
    }
    case Json::value_t::object: {
        if (j.size() == 1) {
            auto it = j.begin();
            if (it.key() == "$date" && it.value().is_number()) return Value::date(it.value().get<double>());
            if (it.key() == "$data" && it.value().is_string())
                if (auto bytes = base64Decode(it.value().get<std::string>())) return Value::data(std::move(*bytes));
        }
        Value::Dict d;
        for (auto it = j.begin(); it != j.end(); ++it) {
            Value item = fromJson(it.value());
            if (!item.isNull()) d.emplace_back(unescapeKey(it.key()), std::move(item));
        }
        return Value(std::move(d));
    }
    default: return {};
    }
}

// Deeper nesting than this is not a store the framework writes: a file past
// it is damaged (the readers below recurse once per level), and a value past
// it is not stored.
constexpr int kMaxDepth = 64;

// The largest file a load reads as the store or as kept-pending changes; a
// larger one is damaged. Nothing larger is ever written, so that no save
// leaves a store its own load would set aside.
std::atomic<std::size_t> gReadBound{Files::kDefaultMaxRead};

// The deepest nesting of arrays and objects in a JSON text, counted without
// parsing (strings skipped), stopping once past `limit`.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// True when v, written as JSON, takes at most levelsLeft levels of nesting
// (dates and data are written as one-entry objects).
bool withinDepth(const Value& v, int levelsLeft) {
    switch (v.kind()) {
    case Value::Kind::Date:
    case Value::Kind::Data: return levelsLeft >= 1;
    case Value::Kind::Array:
    case Value::Kind::Dict: break;
    default: return true;
    }
    if (levelsLeft <= 0) return false;
    if (v.kind() == Value::Kind::Array) {
        for (const Value& item : v.arrayItems())
            if (!withinDepth(item, levelsLeft - 1)) return false;
    } else {
        for (const auto& [k, item] : v.dictItems())
            if (!withinDepth(item, levelsLeft - 1)) return false;
    }
    return true;
}

// One top-level entry a line, each value compact: readable, and a save never
// grows with the nesting the way indentation does.
std::string dumpStore(const Json& root) {
    std::string out = "{";
    bool first = true;
    for (auto it = root.begin(); it != root.end(); ++it) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ": ";
        out += it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

} // namespace

struct UserDefaults::Impl {
    std::mutex mutex;
    std::string folder;       // empty: the config root
    bool loaded = false;
    Value store = Value(Value::Dict{});
    // Keys set or removed since the file was last read: a save writes these
    // over what the file holds then, and leaves every other key as another
    // process may have left it.
    std::set<std::string> changed;
    // Keys changed through update() only (not in `changed`): a save applies
    // these edits, in order, to the value the file holds then, so that what
    // another process did to the same key stays too.
    std::map<std::string, std::vector<UserDefaults::Edit>> edits;
    // The value each key of `edits` had before its first pending edit, so
    // that edits which cannot be saved before the process quits can be kept
    // as data (see keepPending).
    std::map<std::string, Value> editBase;
    // Why the last save or keep of this process's changes failed (no path
    // in it: the reports name the file themselves).
    std::string failure;

    bool hasPending() const { return !changed.empty() || !edits.empty(); }
    bool fail(std::string why) {
        failure = std::move(why);
        return false;
    }

    std::string folderPath() { return folder.empty() ? Files::config() : folder; }
    std::string path() { return Files::appendComponent(folderPath(), kFileName); }

    // Unreadable: the file is there but could not be read this time (no
    // descriptor left, an input error): it is not damaged, and nothing may
    // be written over it or set aside.
    enum class Disk { Missing, Read, Damaged, Unreadable };

    // Reads the file into out (an empty dict unless it was read).
    static Disk readFile(const std::string& file, Value& out) {
        out = Value(Value::Dict{});
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0)   // a missing file is an empty store
            return errno == ENOENT ? Disk::Missing : Disk::Unreadable;
        // Something that can never be read as the store (a folder, a
        // device, a file larger than any store) is set aside like a file of
        // bad text.
        const std::size_t bound = gReadBound.load();
        if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > bound) return Disk::Damaged;
        auto text = Files::readText(file, bound);
        if (!text) return Disk::Unreadable;
        Json root;
        bool ok = false;
        if (nestingDepth(*text, kMaxDepth) <= kMaxDepth) {
            root = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
            ok = !root.is_discarded() && root.is_object();
        }
        if (!ok) return Disk::Damaged;
        Value v = fromJson(root);
        if (v.kind() == Value::Kind::Dict) out = std::move(v);
        return Disk::Read;
    }

    void load() {
        if (loaded) return;
        loaded = true;
        changed.clear();
        edits.clear();
        editBase.clear();
        std::string file = path();
        // Left by saves, and by quits keeping their changes, that were cut short.
        Files::removeStaleTemporaries(file);
        removeStalePendingTemporaries();
        switch (readFile(file, store)) {
        case Disk::Damaged:
            TRACE("user defaults: %s is damaged; starting empty, it will be set aside", file.c_str());
            break;
        case Disk::Unreadable:
            // Saves read it again; they write only what changed over it.
            TRACE("user defaults: %s cannot be read now (%s); starting empty", file.c_str(), std::strerror(errno));
            break;
        case Disk::Missing:
        case Disk::Read: break;
        }
        // Changes that a process could not save before it quit are merged
        // into the file now; when the file cannot be saved yet, they are at
        // least what this store shows, until a save merges them.
        if (!pendingFiles().empty() && !save(lockWait())) {
            for (const std::string& name : pendingFiles())
                if (auto pending = readPending(Files::appendComponent(folderPath(), name))) applyPending(store, *pending);
        }
    }

    void noteChange(const std::string& key) {
        changed.insert(key);
        edits.erase(key);   // the whole value is written now
        editBase.erase(key);
    }

    // Saves under the folder lock, waiting for it at most waitMs; the mutex
    // is held and the store loaded.
    bool save(std::int64_t waitMs);
    // Writes what is pending into a file of its own beside the store, which
    // the next load or save merges; what is pending is then that file's.
    bool keepPending();
    // Names of the kept-pending files of the folder, oldest first.
    std::vector<std::string> pendingFiles();
    // Removes the temporaries of kept-pending files whose writer was killed
    // mid-way (each name is written once, so no later write of it sweeps
    // them), by the rule for leftovers: see Files::removeLeftover.
    void removeStalePendingTemporaries();
    // A kept-pending file's content; none when it cannot be read (a damaged
    // one is set aside).
    static std::optional<Value> readPending(const std::string& path);
    static void applyPending(Value& store, const Value& pending);
    static std::int64_t lockWait();
};

namespace {

// How long a save waits for another process's save to finish before it
// gives up (the changes stay pending for the next one). Saves run on the
// main thread, so the wait is short; a save holds the lock only while it
// reads, merges and writes one small file.
std::atomic<std::int64_t> gLockWaitMs{2000};
// The last save before the process quits waits longer: a change it cannot
// save now is otherwise kept only in a pending file.
std::atomic<std::int64_t> gQuitLockWaitMs{10000};

std::function<void()>& lockConflictHook() {
    static auto* hook = new std::function<void()>;
    return *hook;
}

// An exclusive lock on the store's folder, held while a save reads, merges
// and replaces the file, so that two processes saving at once do not lose
// each other's keys. The folder itself is locked, not a file in it: nothing
// planted in the folder (a link, a folder or a file this process cannot
// open) can make a save go ahead without the lock. The wait is bounded;
// held() is false when the lock was not taken, and the save must not write.
class StoreLock {
public:
    StoreLock(const std::string& folder, std::int64_t waitMs) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::string("its folder cannot be locked: ") + std::strerror(errno);
            TRACE("user defaults: the folder %s cannot be locked (%s); not saved", folder.c_str(),
                  std::strerror(errno));
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                why_ = std::string("its folder cannot be locked: ") + std::strerror(errno);
                TRACE("user defaults: the folder %s cannot be locked (%s); not saved", folder.c_str(),
                      std::strerror(errno));
                return;
            }
            if (lockConflictHook()) lockConflictHook()();
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                why_ = "another process held the store's lock for " + std::to_string(waitMs) + " ms";
                TRACE("user defaults: another process has held the lock on %s for %lld ms; the changes wait "
                      "for the next save",
                      folder.c_str(), static_cast<long long>(waitMs));
                return;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);   // closing releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return held_; }
    // Why the lock was not taken ("" when it was).
    const std::string& why() const { return why_; }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string why_;
};

} // namespace

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}
UserDefaults::~UserDefaults() = default;

std::unique_ptr<UserDefaults> UserDefaults::openForTests(const std::string& folder) {
    std::unique_ptr<UserDefaults> d(new UserDefaults());
    d->impl_->folder = folder;
    return d;
}

UserDefaults& UserDefaults::standard() {
    static auto* defaults = new UserDefaults();
    return *defaults;
}

Value UserDefaults::get(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    return impl_->store.get(key);
}

void UserDefaults::set(const std::string& key, const Value& value) {
    if (key.empty()) {
        TRACE("user defaults: a value under an empty key is ignored");
        return;
    }
    if (value.kind() == Value::Kind::Object) {
        TRACE("user defaults: an object reference cannot be stored (%s)", key.c_str());
        return;
    }
    if (!withinDepth(value, kMaxDepth - 1)) {
        TRACE("user defaults: a value nested deeper than %d levels is not stored (%s)", kMaxDepth, key.c_str());
        return;
    }
    logEvent("defaults", value.isNull() ? "remove " + key : "set " + key + " " + value.debugString());
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    impl_->store.set(key, value);   // null removes
    impl_->noteChange(key);
}

void UserDefaults::remove(const std::string& key) {
    logEvent("defaults", "remove " + key);
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    impl_->store.remove(key);
    impl_->noteChange(key);
}

void UserDefaults::update(const std::string& key, Edit edit) {
    if (key.empty() || !edit) {
        TRACE("user defaults: an update without a key or an edit is ignored");
        return;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    Value value = edit(impl_->store.get(key));
    if (value.kind() == Value::Kind::Object || !withinDepth(value, kMaxDepth - 1)) {
        TRACE("user defaults: an update of %s gives a value that cannot be stored; ignored", key.c_str());
        return;
    }
    logEvent("defaults", value.isNull() ? "remove " + key : "set " + key + " " + value.debugString());
    if (!impl_->changed.count(key) && !impl_->edits.count(key)) impl_->editBase[key] = impl_->store.get(key);
    impl_->store.set(key, value);   // null removes
    // A key this process replaced whole is written whole; otherwise the
    // edit is applied again to what the file holds when it is saved.
    if (!impl_->changed.count(key)) impl_->edits[key].push_back(std::move(edit));
}

namespace {

const char kPendingPrefix[] = "defaults.json.pending-";

// A kept-pending file's name: the prefix, the time it was written (20
// digits, so that names sort by age) and the process that wrote it.
bool isPendingName(std::string_view name) {
    if (!name.starts_with(kPendingPrefix)) return false;
    const std::string_view rest = name.substr(std::strlen(kPendingPrefix));
    const std::size_t dash = rest.find('-');
    if (dash != 20 || dash + 1 >= rest.size()) return false;
    return std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }) &&
           rest.find('-', dash + 1) == std::string_view::npos;
}

// An edit kept as data: the value before it (from) and after it (to). Made
// again on what the file holds now: when that is still `from`, the result is
// `to`; for a list, the items the edit added are put at the front (those not
// there already) and the ones it took out are taken out, so that what
// others did to the list meanwhile stays; any other value becomes `to`.
Value replayEdit(const Value& from, const Value& to, const Value& now) {
    if (now == from) return to;
    auto listOrEmpty = [](const Value& v, bool& ok) {
        ok = v.isNull() || v.kind() == Value::Kind::Array;
        return v.kind() == Value::Kind::Array ? v.arrayItems() : Value::Array{};
    };
    bool fromOk = false, toOk = false, nowOk = false;
    Value::Array before = listOrEmpty(from, fromOk);
    Value::Array after = listOrEmpty(to, toOk);
    Value::Array items = listOrEmpty(now, nowOk);
    if (!fromOk || !nowOk || to.kind() != Value::Kind::Array) return to;
    // Matching items one by one: what is left of `before` was taken out,
    // what is left of `after` was added.
    Value::Array added;
    for (const Value& item : after) {
        auto it = std::find(before.begin(), before.end(), item);
        if (it != before.end()) before.erase(it);
        else added.push_back(item);
    }
    for (const Value& gone : before)
        if (auto it = std::find(items.begin(), items.end(), gone); it != items.end()) items.erase(it);
    Value::Array front;
    for (const Value& item : added)
        if (std::find(items.begin(), items.end(), item) == items.end() &&
            std::find(front.begin(), front.end(), item) == front.end())
            front.push_back(item);
    items.insert(items.begin(), front.begin(), front.end());
    return Value(std::move(items));
}

} // namespace

std::int64_t UserDefaults::Impl::lockWait() { return gLockWaitMs.load(); }

std::vector<std::string> UserDefaults::Impl::pendingFiles() {
    std::vector<std::string> names;
    for (const std::string& name : Files::list(folderPath()))   // sorted: oldest first
        if (isPendingName(name)) names.push_back(name);
    return names;
}

void UserDefaults::Impl::removeStalePendingTemporaries() {
    const std::string folderName = folderPath();
    for (const std::string& name : Files::list(folderName))
        if (auto target = Files::temporaryTargetName(name); target && isPendingName(*target))
            Files::removeLeftover(Files::appendComponent(folderName, name));
}

namespace {

// A kept-pending file that is never to be merged goes out of the way, kept
// for inspection; no later save takes it for pending changes.
void setPendingAside(const std::string& path, const char* why) {
    const std::string bad = path + ".bad";
    if (std::rename(path.c_str(), bad.c_str()) == 0)
        TRACE("user defaults: pending changes %s set aside as %s", why, bad.c_str());
}

// The text of a store as saves write it; none when it cannot be made.
std::optional<std::string> storeText(const Value& store) {
    try {
        return dumpStore(toJson(store));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Value> UserDefaults::Impl::readPending(const std::string& path) {
    Value content;
    switch (readFile(path, content)) {
    case Disk::Read: return content;
    case Disk::Damaged:   // also one larger than any store
        setPendingAside(path, "that cannot be read as such");
        return std::nullopt;
    case Disk::Missing:
    case Disk::Unreadable: return std::nullopt;   // read again by the next save
    }
    return std::nullopt;
}

void UserDefaults::Impl::applyPending(Value& store, const Value& pending) {
    for (const auto& [key, value] : pending.get("set").dictItems()) store.set(key, value);
    for (const Value& key : pending.get("removed").arrayItems())
        if (auto name = key.asString()) store.remove(*name);
    for (const Value& edit : pending.get("edited").arrayItems()) {
        auto key = edit.get("key").asString();
        if (!key || key->empty()) continue;
        Value value = replayEdit(edit.get("from"), edit.get("to"), store.get(*key));
        if (value.kind() == Value::Kind::Object || !withinDepth(value, kMaxDepth - 1)) continue;
        store.set(*key, value);   // null removes
    }
}

bool UserDefaults::Impl::save(std::int64_t waitMs) {
    failure.clear();
    std::string folderName = folderPath();
    if (!Files::isDirectory(folderName)) {
        if (!Files::createDirectories(folderName))
            return fail(std::string("its folder cannot be made: ") + std::strerror(errno));
        ::chmod(folderName.c_str(), 0700);
    }
    std::string file = path();
    StoreLock folderLock(folderName, waitMs);
    if (!folderLock.held()) return fail(folderLock.why());   // nothing written; the changes stay pending
    // What the file holds now, which another process may have changed since
    // this one read it; this process's own changes go over it.
    Value merged;
    const Disk disk = readFile(file, merged);
    if (disk == Disk::Unreadable) {
        const int readError = errno;
        TRACE("user defaults: %s cannot be read now (%s); not saved, the changes wait for the next save",
              file.c_str(), std::strerror(readError));
        return fail(std::string("it cannot be read now: ") + std::strerror(readError));
    }
    // Changes other processes kept when they could not save before quitting
    // come next (they are older than this save), then this process's own.
    // Under the lock, so each kept file is merged by one save only.
    // One whose merge would make the store larger than a load reads is set
    // aside alone, so that the store and the other kept changes stay.
    const std::size_t bound = gReadBound.load();
    std::vector<std::string> mergedPending;
    for (const std::string& name : pendingFiles()) {
        const std::string pendingPath = Files::appendComponent(folderName, name);
        auto pending = readPending(pendingPath);
        if (!pending) continue;
        Value withPending = merged;
        applyPending(withPending, *pending);
        const auto text = storeText(withPending);
        if (!text) return fail("the settings cannot be written as text");
        if (text->size() > bound) {
            setPendingAside(pendingPath, "that would make the store too large to read");
            continue;
        }
        merged = std::move(withPending);
        mergedPending.push_back(pendingPath);
    }
    if (disk == Disk::Damaged) {
        // This process's store is all that is left to save.
        for (const auto& [key, value] : store.dictItems()) merged.set(key, value);
    } else {
        for (const auto& [key, value] : store.dictItems())
            if (changed.count(key)) merged.set(key, value);
        for (const std::string& key : changed)
            if (store.get(key).isNull()) merged.remove(key);
        for (const auto& [key, keyEdits] : edits) {
            Value value = merged.get(key);
            for (const Edit& edit : keyEdits) value = edit(value);
            if (value.kind() == Value::Kind::Object || !withinDepth(value, kMaxDepth - 1)) {
                TRACE("user defaults: the update of %s does not fit what the file holds; kept as saved", key.c_str());
                continue;
            }
            merged.set(key, value);   // null removes
        }
    }
    const auto text = storeText(merged);
    if (!text) return fail("the settings cannot be written as text");
    if (text->size() > bound) {
        TRACE("user defaults: the store would take %zu bytes, more than a load reads (%zu); not saved, the "
              "changes wait for the next save",
              text->size(), bound);
        return fail("it would take " + std::to_string(text->size()) + " bytes, more than a load reads (" +
                    std::to_string(bound) + ")");
    }
    if (disk == Disk::Damaged) {
        // Keep the damaged file for inspection instead of overwriting it.
        std::string bad = file + ".bad";
        if (std::rename(file.c_str(), bad.c_str()) == 0)
            TRACE("user defaults: damaged file set aside as %s", bad.c_str());
    }
    if (!Files::writeAtomic(file, *text, Files::Access::Private))
        return fail(std::string("it cannot be written: ") + std::strerror(errno));
    // Now in the file: gone, so that no later save brings their values back.
    for (const std::string& pendingPath : mergedPending) {
        if (::unlink(pendingPath.c_str()) == 0)
            TRACE("user defaults: merged the changes kept in %s", pendingPath.c_str());
    }
    store = std::move(merged);
    changed.clear();
    edits.clear();
    editBase.clear();
    return true;
}

bool UserDefaults::Impl::keepPending() {
    if (changed.empty() && edits.empty()) return true;
    Value::Dict set;
    Value::Array removed;
    for (const std::string& key : changed) {
        Value value = store.get(key);
        if (value.isNull()) removed.emplace_back(key);
        else set.emplace_back(key, std::move(value));
    }
    Value::Array edited;
    for (const auto& [key, keyEdits] : edits) {
        Value::Dict edit{{"key", Value(key)}};
        if (auto base = editBase.find(key); base != editBase.end() && !base->second.isNull())
            edit.emplace_back("from", base->second);
        if (Value to = store.get(key); !to.isNull()) edit.emplace_back("to", std::move(to));
        edited.emplace_back(std::move(edit));
    }
    const Value pending(Value::Dict{{"set", Value(std::move(set))},
                                    {"removed", Value(std::move(removed))},
                                    {"edited", Value(std::move(edited))}});
    char stamp[21];
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    std::snprintf(stamp, sizeof stamp, "%020lld", static_cast<long long>(now));
    const std::string keptPath = Files::appendComponent(
        folderPath(), std::string(kPendingPrefix) + stamp + "-" + std::to_string(::getpid()));
    const auto text = storeText(pending);
    if (!text) return fail("the changes cannot be written as text");
    if (text->size() > gReadBound.load()) {
        TRACE("user defaults: the changes not saved take %zu bytes, more than a load reads; they are lost",
              text->size());
        return fail("the changes take " + std::to_string(text->size()) + " bytes, more than a load reads");
    }
    if (!Files::writeAtomic(keptPath, *text, Files::Access::Private)) {
        const int writeError = errno;
        TRACE("user defaults: the changes not saved could not be kept either (%s); they are lost",
              keptPath.c_str());
        return fail(std::string("they cannot be kept beside it: ") + std::strerror(writeError));
    }
    TRACE("user defaults: not saved before quitting; the changes are kept in %s for the next start",
          keptPath.c_str());
    changed.clear();
    edits.clear();
    editBase.clear();
    return true;
}

namespace {

std::mutex& saveFailureMutex() {
    static auto* m = new std::mutex;
    return *m;
}

UserDefaults::SaveFailureHandler& saveFailureHandler() {
    static auto* h = new UserDefaults::SaveFailureHandler;
    return *h;
}

// Says once, in the event log (the file named by its last component) and to
// the handler (by its full path), that changes of this process were not
// saved: `what` follows the file's name, `after` the reason.
void reportSaveFailure(const std::string& file, const std::string& why, const std::string& after) {
    logEvent("defaults", "not saved " + logFileName(file) + " (" + why + ")" + after);
    UserDefaults::SaveFailureHandler handler;
    {
        std::lock_guard lock(saveFailureMutex());
        handler = saveFailureHandler();
    }
    if (handler) handler("the settings were not saved to " + file + " (" + why + ")" + after);
}

} // namespace

bool UserDefaults::synchronize() {
    std::string file, why;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->load();
        const bool pending = impl_->hasPending();
        if (impl_->save(gLockWaitMs.load())) return true;
        // A save with nothing of this process's to write loses nothing.
        if (!pending) return false;
        file = impl_->path();
        why = impl_->failure;
    }
    reportSaveFailure(file, why, "; the changes wait for the next save");
    return false;
}

bool UserDefaults::synchronizeBeforeQuit() {
    std::string file, why, after;
    bool kept = false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->load();
        const bool pending = impl_->hasPending();
        if (impl_->save(gQuitLockWaitMs.load())) return true;
        file = impl_->path();
        why = impl_->failure;
        kept = impl_->keepPending();
        if (!pending) return kept;
        after = kept ? "; the changes are kept beside it for the next start"
                     : "; the changes are lost, " + impl_->failure;
    }
    reportSaveFailure(file, why, after);
    return kept;
}

void UserDefaults::setSaveFailureHandler(SaveFailureHandler handler) {
    std::lock_guard lock(saveFailureMutex());
    saveFailureHandler() = std::move(handler);
}

Value UserDefaults::snapshot() {
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    return impl_->store;
}

std::string UserDefaults::filePath() {
    std::lock_guard lock(impl_->mutex);
    return impl_->path();
}

void UserDefaults::resetForTests(const std::string& folder) {
    UserDefaults& d = standard();
    std::lock_guard lock(d.impl_->mutex);
    d.impl_->folder = folder;
    d.impl_->loaded = false;
    d.impl_->store = Value(Value::Dict{});
    d.impl_->changed.clear();
    d.impl_->edits.clear();
    d.impl_->editBase.clear();
}

std::chrono::milliseconds UserDefaults::setLockWaitForTests(std::chrono::milliseconds wait) {
    return std::chrono::milliseconds(gLockWaitMs.exchange(wait.count()));
}

std::chrono::milliseconds UserDefaults::setQuitLockWaitForTests(std::chrono::milliseconds wait) {
    return std::chrono::milliseconds(gQuitLockWaitMs.exchange(wait.count()));
}

void UserDefaults::setLockConflictHookForTests(std::function<void()> hook) { lockConflictHook() = std::move(hook); }

std::size_t UserDefaults::setReadBoundForTests(std::size_t bytes) { return gReadBound.exchange(bytes); }

} // namespace base
