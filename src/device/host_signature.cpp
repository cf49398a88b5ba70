/*
 * Parses JNI method signatures into a list of parameter codes and a result code, and checks calls
 * against them. Parse walks the text with a position that ReadType moves past one type at a time;
 * Accepts and Returns then compare those codes with the actual arguments and the wanted result.
 */
#include "device/host_signature.h"

namespace device {
namespace {

// Reads one type code at `pos`; empty when malformed. `allowVoid` only for the result.
std::string ReadType(std::string_view text, std::size_t& pos, bool allowVoid) {
    // Leading brackets belong to the type, so "[I" is read as one parameter. V is taken only when
    // no bracket precedes it, which refuses "[V".
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] == '[') ++pos;
    if (pos >= text.size()) return {};
    const char c = text[pos];
    if (c == 'L') {
        const auto end = text.find(';', pos);
        if (end == std::string_view::npos || end == pos + 1) return {};
        pos = end + 1;
    } else if (std::string_view("ZBCSIJFD").find(c) != std::string_view::npos ||
               (c == 'V' && allowVoid && pos == start)) {
        ++pos;
    } else {
        return {};
    }
    return std::string(text.substr(start, pos - start));
}

// An int also fits a long parameter, but a long does not fit I, and an int does not fit D or F.
// Array parameters such as "[I" reach the last line and take an object or null.
bool Fits(const std::string& param, const HostValue& arg) {
    if (param == "Z") return arg.IsBool();
    if (param == "I" || param == "S" || param == "B" || param == "C") return arg.IsInt();
    if (param == "J") return arg.IsLong() || arg.IsInt();
    if (param == "D" || param == "F") return arg.IsDouble();
    if (param == "Ljava/lang/String;") return arg.IsString() || arg.IsNull();
    if (param == "Ljava/lang/Object;")
        return !arg.IsBool() && !arg.IsInt() && !arg.IsLong() && !arg.IsDouble();
    return arg.IsObject() || arg.IsNull();
}

}  // namespace

std::optional<HostSignature> HostSignature::Parse(std::string_view text) {
    HostSignature sig;
    sig.text_ = std::string(text);
    if (text.size() < 3 || text[0] != '(') return std::nullopt;
    std::size_t pos = 1;
    // For "(*)V" the result starts at position 3, and any arguments are accepted.
    if (text.substr(1, 2) == "*)") {
        sig.anyArguments_ = true;
        pos = 3;
    } else {
        while (pos < text.size() && text[pos] != ')') {
            std::string t = ReadType(text, pos, false);
            if (t.empty()) return std::nullopt;
            sig.parameters_.push_back(std::move(t));
        }
        if (pos >= text.size()) return std::nullopt;
        ++pos;
    }
    sig.result_ = ReadType(text, pos, true);
    // Anything left after the result makes the signature malformed, so "()VV" is refused.
    if (sig.result_.empty() || pos != text.size()) return std::nullopt;
    return sig;
}

std::string HostSignature::Of(const std::vector<HostValue>& args, HostType result) {
    std::string s = "(";
    for (const auto& a : args) s += a.TypeCode();
    return s + ")" + HostTypeCode(result);
}

bool HostSignature::Accepts(const std::vector<HostValue>& args) const {
    if (anyArguments_) return true;
    if (args.size() != parameters_.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!Fits(parameters_[i], args[i])) return false;
    return true;
}

bool HostSignature::Returns(HostType type) const {
    switch (type) {
        case HostType::Void:
            return result_ == "V";
        case HostType::Boolean:
            return result_ == "Z";
        case HostType::Int:
            return result_ == "I";
        case HostType::Long:
            return result_ == "J";
        case HostType::Double:
            return result_ == "D";
        case HostType::String:
            return result_ == "Ljava/lang/String;";
        case HostType::Object:
            // A method declared to return a String also satisfies a caller asking for Object, and
            // so does one returning an array.
            return result_.size() > 1 && (result_[0] == 'L' || result_[0] == '[');
    }
    return false;
}

}  // namespace device
