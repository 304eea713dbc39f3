#pragma once
// Dynamic value carried by notifications and stored in user defaults.
//
// Kinds: null, bool, int (int64), real (double), string (UTF-8), data (bytes),
// date (seconds since 1970), array, dict (string keys, insertion order) and
// object (the weak identity of a base::Object, never persisted).
//
// Values are immutable once shared: arrays and dicts are held behind shared
// pointers and copied on write, so a Value may be read from any thread.
// Nothing throws: a wrong kind answers 0, NO, none or null.
#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;

class Value {
public:
    enum class Kind { Null, Bool, Int, Real, String, Data, Date, Array, Dict, Object };
    using Array = std::vector<Value>;
    using Dict = std::vector<std::pair<std::string, Value>>;   // insertion order

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I i) : v_(static_cast<std::int64_t>(i)) {}
    template <class F>
        requires std::is_floating_point_v<F>
    Value(F f) : v_(static_cast<double>(f)) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Array a);
    Value(Dict d);

    static Value data(Bytes bytes);
    static Value date(double secondsSince1970);
    // The weak identity of an object (notification senders). An empty
    // pointer gives null.
    static Value object(const Weak<Object>& object);
    static Value array(Array a) { return Value(std::move(a)); }
    static Value dict(Dict d) { return Value(std::move(d)); }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const;   // bool, int or real

    // Accessors (see the conversion table in the design of base).
    bool asBool() const;
    int asInt() const;
    std::int64_t asInt64() const;
    double asDouble() const;
    float asFloat() const;
    std::optional<std::string> asString() const;

    // Kind-specific views; an empty result for another kind.
    const Array& arrayItems() const;
    const Dict& dictItems() const;
    const Bytes& dataBytes() const;
    double dateSeconds() const;                 // 0 unless a date
    Weak<Object> objectRef() const;             // empty unless an object
    bool isObject(const Object* object) const;  // identity test (null: false)

    // Array and dict access: null when out of range, missing or not that kind.
    std::size_t size() const;                   // items of an array or dict, else 0
    const Value& at(std::size_t index) const;
    const Value& get(std::string_view key) const;
    bool contains(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Building. set() on null makes a dict; on another non-dict it does
    // nothing. A null value removes the key. An existing key keeps its place.
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    // push() on null makes an array; on another non-array it does nothing.
    void push(Value value);

    // Deep equality; numbers (bool, int, real) compare by value across kinds.
    friend bool operator==(const Value& a, const Value& b);

    // A short readable form for traces and test messages.
    std::string debugString() const;

private:
    struct DateBox { double seconds = 0; };
    struct ObjectBox { Weak<Object> ref; const Object* ptr = nullptr; };
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 std::shared_ptr<const Bytes>, DateBox,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dict>,
                                 ObjectBox>;
    Storage v_;
};

} // namespace base
