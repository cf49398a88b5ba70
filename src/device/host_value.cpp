/*
 * Converts host values between Java types, JNI type codes and JSON. A value sits in a variant: the
 * accessors read it or throw a Java class cast exception, and visitors turn it into a type code or
 * journal JSON. Profile answers come in through FromJson, which checks the JSON against the result
 * type the caller asked for. The two directions are not symmetric: ToJson loses the difference
 * between int and long, and an object reference it writes is refused when read back as an object.
 */
#include "device/host_value.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "device/host_exception.h"

namespace device {
namespace {

// Being noreturn, this lets each accessor end on the call without a return after it. A string
// asked for as an int gives "Ljava/lang/String; cannot be cast to int".
[[noreturn]] void Mismatch(const HostValue& v, const char* wanted) {
    throw HostException("java.lang.ClassCastException",
                        v.TypeCode() + " cannot be cast to " + wanted);
}

// A JSON integer that fits T, so an answer too large for the asked type is refused rather than
// wrapped around.
template <class T>
bool FitsIn(const base::Json& json) {
    // A number written with a fraction, even 1.0, is a floating-point JSON value and does not
    // count as an integer.
    if (!json.is_number_integer()) return false;
    // The unsigned case is compared first and as unsigned, because 9223372036854775808 read as
    // int64 would turn negative and pass the range test. For an int, 3000000000 is above
    // 2147483647 and is refused.
    if (json.is_number_unsigned())
        return json.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    const auto v = json.get<std::int64_t>();
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

std::string SlashName(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

}  // namespace

bool HostValue::AsBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    Mismatch(*this, "boolean");
}

// A long is not narrowed, even when its number would fit an int.
std::int32_t HostValue::AsInt() const {
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Mismatch(*this, "int");
}

std::int64_t HostValue::AsLong() const {
    if (auto* l = std::get_if<std::int64_t>(&v_)) return *l;
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Mismatch(*this, "long");
}

double HostValue::AsDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    // Beyond 2^53 a long may be rounded here, since a double carries 53 bits of precision.
    if (auto* l = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*l);
    Mismatch(*this, "double");
}

// The reference points into this value, so it lasts until the value is reassigned or destroyed. A
// null throws as well, so callers that allow null must test IsNull first.
const std::string& HostValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    Mismatch(*this, "java.lang.String");
}

const HostObject& HostValue::AsObject() const {
    if (auto* o = std::get_if<HostObject>(&v_)) return *o;
    Mismatch(*this, "java.lang.Object");
}

std::string HostValue::TypeCode() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "Ljava/lang/Object;"; }
        std::string operator()(bool) const { return "Z"; }
        std::string operator()(std::int32_t) const { return "I"; }
        std::string operator()(std::int64_t) const { return "J"; }
        std::string operator()(double) const { return "D"; }
        std::string operator()(const std::string&) const { return "Ljava/lang/String;"; }
        std::string operator()(const HostObject& o) const {
            return "L" + SlashName(o.className) + ";";
        }
    };
    return std::visit(Visitor{}, v_);
}

base::Json HostValue::ToJson() const {
    struct Visitor {
        base::Json operator()(std::monostate) const { return nullptr; }
        base::Json operator()(bool b) const { return b; }
        base::Json operator()(std::int32_t i) const { return i; }
        base::Json operator()(std::int64_t l) const { return l; }
        base::Json operator()(double d) const { return d; }
        base::Json operator()(const std::string& s) const { return s; }
        base::Json operator()(const HostObject& o) const {
            return base::Json{{"object", o.className}, {"id", o.id}};
        }
    };
    return std::visit(Visitor{}, v_);
}

HostValue HostValue::FromJson(const base::Json& json, HostType type) {
    // Declared as returning a HostValue although it throws, so that each case can write it as its
    // return expression.
    auto bad = [&](const char* wanted) -> HostValue {
        throw HostException("java.lang.ClassCastException",
                            "profile answer " + base::DumpJson(json) + " is not " + wanted);
    };
    switch (type) {
        case HostType::Void:
            return {};
        case HostType::Boolean:
            if (json.is_boolean()) return HostValue(json.get<bool>());
            return bad("a boolean");
        case HostType::Int:
            if (FitsIn<std::int32_t>(json)) return HostValue(json.get<std::int32_t>());
            return bad("an int");
        case HostType::Long:
            if (FitsIn<std::int64_t>(json)) return HostValue(json.get<std::int64_t>());
            return bad("a long");
        case HostType::Double:
            // Integers are taken too: 5 asked for as a double becomes 5.0.
            if (json.is_number()) return HostValue(json.get<double>());
            return bad("a double");
        case HostType::String:
            if (json.is_null()) return {};
            if (json.is_string()) return HostValue(json.get<std::string>());
            // Nothing is refused as a string: the number 12 becomes the text "12".
            return HostValue(base::DumpJson(json));
        case HostType::Object:
            if (json.is_null()) return {};
            // Profile JSON cannot stand for a live host object, so null is the one answer this
            // type takes.
            return bad("an object reference");
    }
    // Reached when the enum holds a number outside its listed names; the result is null.
    return {};
}

std::string HostTypeCode(HostType type) {
    switch (type) {
        case HostType::Void:
            return "V";
        case HostType::Boolean:
            return "Z";
        case HostType::Int:
            return "I";
        case HostType::Long:
            return "J";
        case HostType::Double:
            return "D";
        case HostType::String:
            return "Ljava/lang/String;";
        case HostType::Object:
            return "Ljava/lang/Object;";
    }
    return "V";
}

}  // namespace device
