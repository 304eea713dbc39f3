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
        if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > Files::kDefaultMaxRead)
            return Disk::Damaged;
        auto text = Files::readText(file);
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
        std::string file = path();
        Files::removeStaleTemporaries(file);   // left by saves that were cut short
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
    }

    void noteChange(const std::string& key) {
        changed.insert(key);
        edits.erase(key);   // the whole value is written now
    }
};

namespace {

// How long a save waits for another process's save to finish before it
// gives up (the changes stay pending for the next one). Saves run on the
// main thread, so the wait is short; a save holds the lock only while it
// reads, merges and writes one small file.
std::atomic<std::int64_t> gLockWaitMs{2000};

// An exclusive lock on the store's folder, held while a save reads, merges
// and replaces the file, so that two processes saving at once do not lose
// each other's keys. The folder itself is locked, not a file in it: nothing
// planted in the folder (a link, a folder or a file this process cannot
// open) can make a save go ahead without the lock. The wait is bounded;
// held() is false when the lock was not taken, and the save must not write.
class StoreLock {
public:
    explicit StoreLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            TRACE("user defaults: the folder %s cannot be locked (%s); not saved", folder.c_str(),
                  std::strerror(errno));
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gLockWaitMs.load());
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                TRACE("user defaults: the folder %s cannot be locked (%s); not saved", folder.c_str(),
                      std::strerror(errno));
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                TRACE("user defaults: another process has held the lock on %s for %lld ms; the changes wait "
                      "for the next save",
                      folder.c_str(), static_cast<long long>(gLockWaitMs.load()));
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

private:
    int fd_ = -1;
    bool held_ = false;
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
    impl_->store.set(key, value);   // null removes
    // A key this process replaced whole is written whole; otherwise the
    // edit is applied again to what the file holds when it is saved.
    if (!impl_->changed.count(key)) impl_->edits[key].push_back(std::move(edit));
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(impl_->mutex);
    impl_->load();
    std::string folder = impl_->folderPath();
    if (!Files::isDirectory(folder)) {
        if (!Files::createDirectories(folder)) return false;
        ::chmod(folder.c_str(), 0700);
    }
    std::string file = impl_->path();
    StoreLock folderLock(folder);
    if (!folderLock.held()) return false;   // nothing written; the changes stay pending
    // What the file holds now, which another process may have changed since
    // this one read it; this process's own changes go over it.
    Value merged;
    const Impl::Disk disk = Impl::readFile(file, merged);
    if (disk == Impl::Disk::Unreadable) {
        TRACE("user defaults: %s cannot be read now (%s); not saved, the changes wait for the next save",
              file.c_str(), std::strerror(errno));
        return false;
    }
    if (disk == Impl::Disk::Damaged) {
        // Keep the damaged file for inspection instead of overwriting it;
        // this process's store is all that is left to save.
        std::string bad = file + ".bad";
        if (std::rename(file.c_str(), bad.c_str()) == 0)
            TRACE("user defaults: damaged file set aside as %s", bad.c_str());
        merged = impl_->store;
    } else {
        for (const auto& [key, value] : impl_->store.dictItems())
            if (impl_->changed.count(key)) merged.set(key, value);
        for (const std::string& key : impl_->changed)
            if (impl_->store.get(key).isNull()) merged.remove(key);
        for (const auto& [key, keyEdits] : impl_->edits) {
            Value value = merged.get(key);
            for (const Edit& edit : keyEdits) value = edit(value);
            if (value.kind() == Value::Kind::Object || !withinDepth(value, kMaxDepth - 1)) {
                TRACE("user defaults: the update of %s does not fit what the file holds; kept as saved", key.c_str());
                continue;
            }
            merged.set(key, value);   // null removes
        }
    }
    std::string text;
    try {
        text = dumpStore(toJson(merged));
    } catch (...) {
        return false;
    }
    if (!Files::writeAtomic(file, text)) return false;
    impl_->store = std::move(merged);
    impl_->changed.clear();
    impl_->edits.clear();
    return true;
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
}

std::chrono::milliseconds UserDefaults::setLockWaitForTests(std::chrono::milliseconds wait) {
    return std::chrono::milliseconds(gLockWaitMs.exchange(wait.count()));
}

} // namespace base
