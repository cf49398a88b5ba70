/*
 * Implements the lenient readers and the equality of the variant value. The readers try the exact
 * kind first and then the one related kind, while equality never converts.
 */
#include "core/script_value.h"

#include <cmath>
#include <limits>

namespace shell {

ScriptValue::ScriptValue(bridge::LuaRef v) {
    // An invalid reference leaves the value as none, so IsNone() holds for it.
    if (v.IsValid()) value_ = std::move(v);
}

std::optional<bool> ScriptValue::AsBool() const {
    if (auto* b = Get<bool>()) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> ScriptValue::AsInt() const {
    if (auto* i = Get<std::int64_t>()) return *i;
    if (auto* d = Get<double>()) {
        // Casting a double outside the int64 range is undefined, so NaN, infinities and magnitudes
        // above 9.2e18 give nullopt. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        if (std::isfinite(*d) && *d >= -9.2e18 && *d <= 9.2e18)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> ScriptValue::AsNumber() const {
    if (auto* d = Get<double>()) return *d;
    if (auto* i = Get<std::int64_t>()) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> ScriptValue::AsString() const {
    if (auto* s = Get<std::string>()) return *s;
    if (auto* b = Get<base::Bytes>()) return base::ToText(*b);
    return std::nullopt;
}

bool operator==(const ScriptValue& a, const ScriptValue& b) {
    // Integer 1 and real 1.0 are different kinds and so unequal, although AsNumber reads both as
    // 1.0.
    if (a.value_.index() != b.value_.index()) return false;
    // The case numbers follow the order of the alternatives in value_, so a change there must be
    // repeated here.
    switch (a.value_.index()) {
        case 0:
            return true;
        case 1:
            return std::get<1>(a.value_) == std::get<1>(b.value_);
        case 2:
            return std::get<2>(a.value_) == std::get<2>(b.value_);
        case 3:
            return std::get<3>(a.value_) == std::get<3>(b.value_);
        case 4:
            return std::get<4>(a.value_) == std::get<4>(b.value_);
        case 5:
            return std::get<5>(a.value_) == std::get<5>(b.value_);
        case 6:
            return std::get<6>(a.value_) == std::get<6>(b.value_);
        case 7:
            // Objects are equal by identity: two Of calls on equal values give unequal results,
            // while copies of one value stay equal.
            return std::get<7>(a.value_).data == std::get<7>(b.value_).data;
        default:
            // Lists compare element by element through this same operator, nested lists included.
            return *std::get<8>(a.value_) == *std::get<8>(b.value_);
    }
}

}  // namespace shell
