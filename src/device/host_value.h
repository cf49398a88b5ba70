#pragma once
// A value crossing the host boundary: what a Java method takes and returns (null, boolean,
// int, long, double, string, or a reference to a host object such as the activity or a
// listener). The JNI type code of each value lets calls be matched against method signatures.

#include <cstdint>
#include <string>
#include <variant>

#include "base/json.h"

namespace device {

// A reference to an object living on the host side, by its Java class name and a number the
// device hands out.
struct HostObject {
    std::string className;
    std::int64_t id = 0;

    bool operator==(const HostObject&) const = default;
};

// The result types a caller can ask a host method for.
enum class HostType { Void, Boolean, Int, Long, Double, String, Object };

class HostValue {
  public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double,
                                 std::string, HostObject>;

    HostValue() = default;
    HostValue(bool v) : v_(v) {}
    HostValue(std::int32_t v) : v_(v) {}
    HostValue(std::int64_t v) : v_(v) {}
    HostValue(double v) : v_(v) {}
    HostValue(std::string v) : v_(std::move(v)) {}
    HostValue(const char* v) : v_(std::string(v)) {}
    HostValue(HostObject v) : v_(std::move(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsBool() const { return std::holds_alternative<bool>(v_); }
    bool IsInt() const { return std::holds_alternative<std::int32_t>(v_); }
    bool IsLong() const { return std::holds_alternative<std::int64_t>(v_); }
    bool IsDouble() const { return std::holds_alternative<double>(v_); }
    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    bool IsObject() const { return std::holds_alternative<HostObject>(v_); }

    // The value as the type asked for; a HostException (java.lang.ClassCastException) when it
    // holds another kind (an int widens to long and double).
    bool AsBool() const;
    std::int32_t AsInt() const;
    std::int64_t AsLong() const;
    double AsDouble() const;
    const std::string& AsString() const;
    const HostObject& AsObject() const;

    // The JNI type code: Z, I, J, D, Ljava/lang/String;, L<class with slashes>; and
    // Ljava/lang/Object; for null.
    std::string TypeCode() const;
    // Journal form: JSON scalars, null, and {"object": class, "id": n} for objects.
    base::Json ToJson() const;
    // The value of `json` as a method returning `type` would hand it back. Non-string JSON
    // asked for as a string is its compact text, so a profile can write JSON answers as JSON.
    // Throws HostException when the JSON does not fit the type.
    static HostValue FromJson(const base::Json& json, HostType type);

    const Storage& Get() const { return v_; }
    bool operator==(const HostValue&) const = default;

  private:
    Storage v_;
};

// The JNI return code of a result type ("V", "Z", ... "Ljava/lang/Object;").
std::string HostTypeCode(HostType type);

}  // namespace device
