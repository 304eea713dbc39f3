/*
 * Answers typed questions about the variant behind a Value and builds changed copies of it.
 * Numbers and strings sit in the variant itself, while bytes, arrays and dicts sit behind shared
 * pointers to const, so copying a Value shares them. Conversions try the stored alternatives one
 * after another and end in a zero or empty answer. Lookups go through arrayItems() and
 * dictItems(); the editing methods copy the container, change the copy and put it in place last.
 * References handed out point into the held container, so editing the same Value can end their
 * life.
 */
#include "platform/base/Value.h"

#include "platform/base/TextReaders.h"

#include <charconv>
#include <cmath>

namespace base {

namespace {
// Created once and never destroyed, so at() and get() can hand out a reference to it even while
// static objects are being torn down at exit. The empty containers below work the same way.
const Value& nullValue() {
    static const Value* v = new Value();
    return *v;
}
const Value::Array& emptyArray() {
    static const auto* a = new Value::Array();
    return *a;
}
const Value::Dict& emptyDict() {
    static const auto* d = new Value::Dict();
    return *d;
}
const Bytes& emptyBytes() {
    static const auto* b = new Bytes();
    return *b;
}

// The shortest digits that read back as the same double: 0.1 gives "0.1" and 2.0 gives "2", with
// no decimal point. to_chars writes no terminating NUL, so the end comes from result.ptr.
std::string shortestText(double d) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}
} // namespace

Value::Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}
Value::Value(Dict d) : v_(std::make_shared<const Dict>(std::move(d))) {}

Value Value::data(Bytes bytes) {
    Value v;
    v.v_ = std::make_shared<const Bytes>(std::move(bytes));
    return v;
}

Value Value::date(double secondsSince1970) {
    Value v;
    v.v_ = DateBox{secondsSince1970};
    return v;
}

// An object already gone gives null too, since lock() fails for it. The raw pointer is kept beside
// the weak reference for isObject() to compare; it is not dereferenced here.
Value Value::object(const Weak<Object>& object) {
    Value v;
    auto strong = object.lock();
    if (!strong) return v;
    v.v_ = ObjectBox{object, strong.get()};
    return v;
}

// The numbers are positions in Storage, so adding or moving an alternative there means changing
// this switch as well.
Value::Kind Value::kind() const {
    switch (v_.index()) {
    case 0: return Kind::Null;
    case 1: return Kind::Bool;
    case 2: return Kind::Int;
    case 3: return Kind::Real;
    case 4: return Kind::String;
    case 5: return Kind::Data;
    case 6: return Kind::Date;
    case 7: return Kind::Array;
    case 8: return Kind::Dict;
    default: return Kind::Object;
    }
}

bool Value::isNumber() const {
    Kind k = kind();
    return k == Kind::Bool || k == Kind::Int || k == Kind::Real;
}

bool Value::asBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    // NaN counts as false; without the test it would be true, because NaN differs from 0.0.
    if (auto* d = std::get_if<double>(&v_)) return !std::isnan(*d) && *d != 0.0;
    if (auto* s = std::get_if<std::string>(&v_)) return platformBool(*s);
    return false;
}

std::int64_t Value::asInt64() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto* d = std::get_if<double>(&v_)) return toInt64Saturating(*d);
    if (auto* s = std::get_if<std::string>(&v_)) return readInt64(*s);
    return 0;
}

// Clamps to the range of int instead of cutting off high bits: a stored 3000000000 answers
// 2147483647.
int Value::asInt() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) {
        if (*i > INT32_MAX) return INT32_MAX;
        if (*i < INT32_MIN) return INT32_MIN;
        return static_cast<int>(*i);
    }
    if (auto* d = std::get_if<double>(&v_)) return toIntSaturating(*d);
    if (auto* s = std::get_if<std::string>(&v_)) return readInt(*s);
    // Only a bool or a kind without a number gets here, so the result is 0 or 1 and the cast loses
    // nothing.
    return static_cast<int>(asInt64());
}

double Value::asDouble() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* s = std::get_if<std::string>(&v_)) return readDouble(*s);
    return 0.0;
}

float Value::asFloat() const { return static_cast<float>(asDouble()); }

// Bools become "1" or "0", not words, and a real without a fraction reads like an int. Data,
// dates, containers and objects have no text form.
std::optional<std::string> Value::asString() const {
    if (auto* b = std::get_if<bool>(&v_)) return std::string(*b ? "1" : "0");
    if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v_)) return shortestText(*d);
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return std::nullopt;
}

// The reference stays good only while some Value still holds this array; copy the items before
// changing this one.
const Value::Array& Value::arrayItems() const {
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&v_)) return **a;
    return emptyArray();
}

const Value::Dict& Value::dictItems() const {
    if (auto* d = std::get_if<std::shared_ptr<const Dict>>(&v_)) return **d;
    return emptyDict();
}

const Bytes& Value::dataBytes() const {
    if (auto* b = std::get_if<std::shared_ptr<const Bytes>>(&v_)) return **b;
    return emptyBytes();
}

double Value::dateSeconds() const {
    if (auto* d = std::get_if<DateBox>(&v_)) return d->seconds;
    return 0.0;
}

Weak<Object> Value::objectRef() const {
    if (auto* o = std::get_if<ObjectBox>(&v_)) return o->ref;
    return {};
}

bool Value::isObject(const Object* object) const {
    if (!object) return false;
    // The address alone is not enough: after the object dies, a new one may be placed at the same
    // address. The expired() test rules that out.
    if (auto* o = std::get_if<ObjectBox>(&v_)) return o->ptr == object && !o->ref.expired();
    return false;
}

std::size_t Value::size() const {
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&v_)) return (*a)->size();
    if (auto* d = std::get_if<std::shared_ptr<const Dict>>(&v_)) return (*d)->size();
    return 0;
}

const Value& Value::at(std::size_t index) const {
    const Array& a = arrayItems();
    return index < a.size() ? a[index] : nullValue();
}

const Value& Value::get(std::string_view key) const {
    // A linear search in insertion order, so the cost grows with the dict. If a Dict was built
    // with the same key twice, the first one answers.
    for (auto& [k, v] : dictItems())
        if (k == key) return v;
    return nullValue();
}

bool Value::contains(std::string_view key) const {
    for (auto& [k, v] : dictItems())
        if (k == key) return true;
    return false;
}

std::vector<std::string> Value::keys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : dictItems()) out.push_back(k);
    return out;
}

void Value::set(std::string_view key, Value value) {
    // This comes before the test for a null value, so set("a", null) on a null Value leaves an
    // empty dict rather than null.
    if (isNull()) v_ = std::make_shared<const Dict>();
    auto* d = std::get_if<std::shared_ptr<const Dict>>(&v_);
    if (!d) return;
    if (value.isNull()) {
        remove(key);
        return;
    }
    Dict copy = **d;   // copy on write: other holders keep their value
    bool replaced = false;
    // Assigning in place keeps the key's position; only a new key goes to the end.
    for (auto& [k, v] : copy)
        if (k == key) {
            v = std::move(value);
            replaced = true;
            break;
        }
    if (!replaced) copy.emplace_back(std::string(key), std::move(value));
    v_ = std::make_shared<const Dict>(std::move(copy));
}

// Drops every pair with this key and makes no copy when there is none. The old dict is replaced
// only after the loop, so key may be a view into it.
void Value::remove(std::string_view key) {
    auto* d = std::get_if<std::shared_ptr<const Dict>>(&v_);
    if (!d || !contains(key)) return;
    Dict copy;
    for (auto& [k, v] : **d)
        if (k != key) copy.emplace_back(k, v);
    v_ = std::make_shared<const Dict>(std::move(copy));
}

void Value::push(Value value) {
    if (isNull()) v_ = std::make_shared<const Array>();
    auto* a = std::get_if<std::shared_ptr<const Array>>(&v_);
    if (!a) return;
    // Each push copies the whole array, so for long lists it is cheaper to fill an Array first and
    // make one Value from it.
    Array copy = **a;
    copy.push_back(std::move(value));
    v_ = std::make_shared<const Array>(std::move(copy));
}

bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // Compare exactly: ints by value as integers, otherwise as doubles.
        auto ia = std::get_if<std::int64_t>(&a.v_);
        // Two ints skip the conversion to double, which cannot tell 9007199254740992 from
        // 9007199254740993.
        auto ib = std::get_if<std::int64_t>(&b.v_);
        if (ia && ib) return *ia == *ib;
        if (!std::holds_alternative<double>(a.v_) && !std::holds_alternative<double>(b.v_))
            return a.asInt64() == b.asInt64();
        // Reached when at least one side is a real, so a large int may be rounded before the
        // comparison. NaN equals nothing, itself included.
        return a.asDouble() == b.asDouble();
    }
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::Null: return true;
    case Value::Kind::String: return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    case Value::Kind::Data: return a.dataBytes() == b.dataBytes();
    case Value::Kind::Date: return a.dateSeconds() == b.dateSeconds();
    case Value::Kind::Array: return a.arrayItems() == b.arrayItems();
    case Value::Kind::Dict: {
        // Keys compare as a set; their order does not matter for equality.
        if (a.size() != b.size()) return false;
        // With equal sizes, checking one direction is enough as long as keys are unique, which
        // set() maintains.
        for (auto& [k, v] : a.dictItems())
            if (!b.contains(k) || !(b.get(k) == v)) return false;
        return true;
    }
    case Value::Kind::Object: {
        // Compares ownership rather than addresses, so two references to the same object stay
        // equal after it has died, when isObject() already answers false.
        auto ra = a.objectRef(), rb = b.objectRef();
        return !ra.owner_before(rb) && !rb.owner_before(ra);
    }
    default: return false;
    }
}

std::string Value::debugString() const {
    switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return asBool() ? "true" : "false";
    case Kind::Int:
    // asString() has a value for both of these kinds, so the dereference holds.
    case Kind::Real: return *asString();
    case Kind::String: return "\"" + std::get<std::string>(v_) + "\"";
    // Counts through dataBytes(), because size() answers 0 for data.
    case Kind::Data: return "<" + std::to_string(dataBytes().size()) + " bytes>";
    case Kind::Date: return "date(" + shortestText(dateSeconds()) + ")";
    case Kind::Array: {
        std::string out = "[";
        for (std::size_t i = 0; i < arrayItems().size(); ++i)
            out += (i ? ", " : "") + arrayItems()[i].debugString();
        return out + "]";
    }
    case Kind::Dict: {
        std::string out = "{";
        bool first = true;
        for (auto& [k, v] : dictItems()) {
            out += (first ? "" : ", ") + ("\"" + k + "\": ") + v.debugString();
            first = false;
        }
        return out + "}";
    }
    case Kind::Object: return "<object>";
    }
    return "";
}

} // namespace base
