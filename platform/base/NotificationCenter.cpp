/*
 * Keeps the observations behind the main-thread notification centre and delivers a post by calling
 * the matching ones in turn. Registration hands back a token carrying the observation's number;
 * removal by token, by observer or by observer and name marks entries and then prunes the list.
 * The entries are shared with the copy of the list that a running post walks, so a mark set inside
 * a callback is seen by that post too.
 */
#include "platform/base/NotificationCenter.h"

#include "platform/base/EventLog.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace base {

namespace {
// A value as the event log shows it: paths are cut to their file name, so
// that a log does not depend on where the book lies.
std::string logText(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::String: {
        auto s = *v.asString();
        // Only a string containing a slash is cut; arrays and dicts recurse through here, so
        // nested paths are cut as well.
        return "\"" + (s.find('/') != std::string::npos ? logFileName(s) : s) + "\"";
    }
    case Value::Kind::Array: {
        std::string out = "[";
        for (std::size_t i = 0; i < v.arrayItems().size(); ++i) out += (i ? ", " : "") + logText(v.arrayItems()[i]);
        return out + "]";
    }
    case Value::Kind::Dict: {
        std::string out = "{";
        bool first = true;
        for (auto& [k, item] : v.dictItems()) {
            out += (first ? "" : ", ") + ("\"" + k + "\": ") + logText(item);
            first = false;
        }
        return out + "}";
    }
    default: return v.debugString();
    }
}

// Tells a Weak that never had an object from one whose object has gone: expired() is true for
// both, but only the first is equivalent in owner order to an empty Weak.
bool notificationHasControlBlock(const Weak<Object>& w) {
    Weak<Object> empty;
    return w.owner_before(empty) || empty.owner_before(w);
}
} // namespace

struct NotificationCenter::Impl {
    struct Observation {
        std::uint64_t id = 0;
        bool hasObserver = false;
        Weak<Object> observer;
        // Kept for comparing addresses only. When an object's last release calls removeObserver,
        // its Weak has already expired and lock() could no longer give the address.
        const Object* observerPtr = nullptr;
        std::string name;
        Value object;
        Callback callback;
        bool removed = false;

        // Without hasObserver, an observation added with an empty observer would count as gone at
        // once.
        bool gone() const { return removed || (hasObserver && observer.expired()); }
        bool matches(const std::string& n, const Value& sender) const {
            if (!name.empty() && name != n) return false;
            if (object.isNull()) return true;
            if (object.kind() == Value::Kind::Object) {
                auto ref = object.objectRef();
                auto senderRef = sender.objectRef();
                if (sender.kind() != Value::Kind::Object) return false;
                // Neither ordering before the other means both refer to the same control block.
                return !ref.owner_before(senderRef) && !senderRef.owner_before(ref);
            }
            return object == sender;
        }
    };
    std::vector<std::shared_ptr<Observation>> observations;
    // Starts at 1 because id 0 marks a token without an observation.
    std::uint64_t nextId = 1;

    // Drops the entries from the list only; a post still holding one in its snapshot keeps it and
    // its callback alive.
    void prune() {
        std::erase_if(observations, [](auto& o) { return o->gone(); });
    }
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static auto* center = new NotificationCenter();
    return *center;
}

ObserverToken NotificationCenter::addObserver(const Weak<Object>& observer, const std::string& name,
                                              const Value& object, Callback callback) {
    assert(isMainThread());
    if (!callback) return {};
    auto o = std::make_shared<Impl::Observation>();
    o->hasObserver = notificationHasControlBlock(observer);
    auto strong = observer.lock();
    // An observer already gone gets an inactive token, not an observation without an owner.
    if (o->hasObserver && !strong) return {};
    o->id = impl_->nextId++;
    o->observer = observer;
    o->observerPtr = strong.get();
    o->name = name;
    o->object = object;
    o->callback = std::move(callback);
    impl_->observations.push_back(o);
    return ObserverToken(o->id);
}

void NotificationCenter::removeObserver(const Object* observer) {
    if (!observer) return;
    for (auto& o : impl_->observations)
        if (o->hasObserver && o->observerPtr == observer) o->removed = true;
    impl_->prune();
}

void NotificationCenter::removeObserver(const Object* observer, const std::string& name) {
    if (!observer) return;
    // Names are compared exactly: removing "A" leaves the same observer's empty-name observation,
    // which still hears "A".
    for (auto& o : impl_->observations)
        if (o->hasObserver && o->observerPtr == observer && o->name == name) o->removed = true;
    impl_->prune();
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (token.id() == 0) return;
    for (auto& o : impl_->observations)
        if (o->id == token.id()) o->removed = true;
    impl_->prune();
}

void NotificationCenter::post(const std::string& name, const Value& object, const Value& userInfo) {
    assert(isMainThread());
    // Work on a snapshot: observers added during the post are not called,
    // removed or gone ones are skipped when their turn comes.
    auto snapshot = impl_->observations;
    // Logged before delivery, so posts made by callbacks appear after the one that caused them.
    if (eventLogEnabled()) {
        std::string text = name;
        if (!object.isNull()) text += " object=" + logText(object);
        if (!userInfo.isNull()) text += " userInfo=" + logText(userInfo);
        logEvent("notification", text);
    }
    Notification note{name, object, userInfo};
    for (auto& o : snapshot) {
        // Checked at each turn: if the first callback removes the second observation, the second
        // is skipped.
        if (o->gone() || !o->matches(name, object)) continue;
        o->callback(note);
    }
    impl_->prune();
}

// Tests each entry, since an expired observer can stay listed until the next prune.
std::size_t NotificationCenter::observerCount() const {
    return static_cast<std::size_t>(std::count_if(impl_->observations.begin(), impl_->observations.end(),
                                                  [](auto& o) { return !o->gone(); }));
}

bool NotificationCenter::isActive(const ObserverToken& token) const {
    if (token.id() == 0) return false;
    for (auto& o : impl_->observations)
        if (o->id == token.id()) return !o->gone();
    return false;
}

void NotificationCenter::resetForTests() {
    // nextId is left alone, so a token from before the reset cannot match a later observation.
    auto old = std::move(impl_->observations);
    impl_->observations.clear();
    old.clear();   // callbacks freed after the centre is consistent
}

void ObserverToken::remove() {
    NotificationCenter::defaultCenter().removeObserver(*this);
    // Other copies of the token keep their id, but it no longer finds an entry.
    id_ = 0;
}

bool ObserverToken::isActive() const { return NotificationCenter::defaultCenter().isActive(*this); }

} // namespace base
