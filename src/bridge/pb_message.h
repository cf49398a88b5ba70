#pragma once

// Compiled form of a message type, built once from its descriptor and then walked by the
// encoder and decoder without going back to protobuf's reflection. Names and tables live in
// the module's intern table in the Lua VM; records hold their integer slots.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bridge {

enum class PbKind : uint8_t {
    Double,
    Float,
    Int32,
    Int64,
    UInt32,
    UInt64,
    SInt32,
    SInt64,
    Fixed32,
    Fixed64,
    SFixed32,
    SFixed64,
    Bool,
    Enum,
    String,
    Bytes,
    Message,
    Group,
};

const char* PbKindName(PbKind kind);

struct PbEnum {
    std::string fullName;
    int32_t defaultNumber = 0;
    int byNameSlot = 0;  // intern slot of a table name -> number
    // Number -> intern slot of its name. Dense when the numbers are close together, else sorted.
    int32_t denseMin = 0;
    std::vector<int> denseNameSlots;
    std::vector<std::pair<int32_t, int>> sparseNameSlots;
    // For enums of up to kPointerNames names: each name's string data in the VM (held by the
    // intern table) and its number. Lua strings are interned, so a string is one of these names
    // exactly when its data pointer is, which spares the encoder a table lookup per value.
    static constexpr size_t kPointerNames = 16;
    std::vector<std::pair<const char*, int32_t>> namePointers;

    // Intern slot of the value's name, or 0 for a number the enum does not declare.
    int NameSlot(int32_t number) const;
};

struct PbMessage;

struct PbField {
    uint32_t number = 0;
    PbKind kind = PbKind::Int32;
    uint8_t wireType = 0;  // wire type of one element
    bool repeated = false;
    bool packed = false;  // encoded packed; decoding accepts both forms for packable kinds
    bool packable = false;
    bool isMap = false;
    bool implicitPresence = false;  // proto3 singular scalar: the zero value is not written
    int16_t oneof = -1;             // index into PbMessage::oneofNameSlots, -1 when none
    int16_t listBit = -1;           // bit of repeated and map fields in the decoder's seen-mask
    int nameSlot = 0;
    const PbMessage* message = nullptr;  // message, group or map entry type
    const PbEnum* enumType = nullptr;
    uint8_t tagSize = 0;  // pre-encoded tag with the element's wire type
    uint8_t tag[5] = {};
    uint8_t lenTagSize = 0;  // pre-encoded tag with the length-delimited wire type
    uint8_t lenTag[5] = {};
};

struct PbMessage {
    std::string fullName;
    std::vector<PbField> fields;       // ascending field number
    std::vector<uint16_t> denseIndex;  // number -> index + 1 (0: unknown) when numbers are small
    std::vector<int> oneofNameSlots;
    std::vector<uint16_t> listFields;  // indices of repeated and map fields
    int metaSlot = 0;                  // metatable giving defaults, 0 when there are none
    int tableHint = 0;                 // hash size to pre-size decoded tables with
    bool isMapEntry = false;

    const PbField* Find(uint32_t number) const {
        if (number < denseIndex.size()) {
            uint16_t i = denseIndex[number];
            return i ? &fields[i - 1] : nullptr;
        }
        if (!denseIndex.empty()) return nullptr;
        size_t lo = 0, hi = fields.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (fields[mid].number < number)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < fields.size() && fields[lo].number == number ? &fields[lo] : nullptr;
    }
};

}  // namespace bridge
