#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pb_buffer.h"
#include "bridge/pb_message.h"

struct lua_State;

namespace bridge {

// 64-bit integers as Lua values: a number when it is exact in a double (magnitude up to 2^53),
// otherwise its decimal text, so no digit is ever lost.
void PbPushInt64(lua_State* L, int64_t v);
void PbPushUInt64(lua_State* L, uint64_t v);

// Encodes Lua tables to the protobuf wire format and decodes it back, walking compiled
// PbMessage records. It reads tables with raw access only and never calls Lua code, so a bad
// value ends in a message (Error()) rather than a Lua error.
//
// Table shape: fields by their proto names; repeated fields as arrays 1..n; maps as tables of
// key -> value; enums as value names (numbers accepted on encode); bool as boolean; bytes and
// string as Lua strings; 64-bit integers per PbPushInt64 (numbers or decimal strings accepted
// on encode). Decoded tables carry, for the active member of a oneof, the oneof's name mapped
// to the member's name; a metatable gives absent singular scalars and enums their defaults;
// absent repeated and map fields decode as empty tables; absent messages stay nil.
class PbCodec {
  public:
    // internIndex: absolute stack slot of the module's intern table.
    PbCodec(lua_State* L, int internIndex, PbBuffer* out);

    // Appends the encoding of the table at tableIndex (absolute) to the buffer.
    bool Encode(const PbMessage& m, int tableIndex);
    // Pushes the table decoded from the bytes; on failure pushes nothing.
    bool Decode(const PbMessage& m, const uint8_t* data, size_t size);

    // "what: where" after a failure.
    std::string Error() const;

  private:
    struct Scalar {
        uint64_t bits = 0;
        const char* str = nullptr;
        size_t len = 0;
    };

    bool EncodeMessage(const PbMessage& m, int index, int depth);
    // index: absolute stack slot of the value, type: its lua_type.
    bool EncodeField(const PbField& f, int index, int type, int depth);
    bool EncodeList(const PbField& f, int index, int depth);
    bool EncodeSingle(const PbField& f, int index, int type, int depth, bool skipZero);
    bool EncodeMapEntry(const PbField& f, int keyIndex, int valueIndex, int depth);
    bool ToScalar(const PbField& f, int index, int type, Scalar* out);
    bool ToInteger(const PbField& f, int index, int type, int64_t lo, uint64_t hi, bool allowString,
                   uint64_t* out);
    bool ToEnum(const PbField& f, int index, int type, uint64_t* out);
    void WriteScalar(uint8_t wireType, const Scalar& s);
    size_t OpenLength();
    // Makes sure the n slots above absolute slot `top` exist.
    bool Room(int top, int n);
    void CloseLength(size_t start);

    struct DecodeFrame;

    // Decodes one message (a group ends at its end-group tag) into a new table, or into the
    // table on top when intoExisting; the steps below each take one kind of field.
    bool DecodeMessage(const PbMessage& m, const uint8_t*& p, const uint8_t* end, int depth,
                       uint32_t groupNumber, bool intoExisting);
    bool ReadFieldTag(const uint8_t*& p, const uint8_t* end, uint64_t* tag);
    bool DecodeRepeated(DecodeFrame& frame, const PbField& f, uint32_t tag, const uint8_t*& p,
                        const uint8_t* end, int depth);
    void OpenList(DecodeFrame& frame, const PbField& f, bool packedForm, const uint8_t* p,
                  const uint8_t* end);
    bool DecodeMapField(DecodeFrame& frame, const PbField& f, const uint8_t*& p, const uint8_t* end,
                        int depth);
    bool DecodePackedField(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                           const uint8_t* end);
    bool DecodeListElement(DecodeFrame& frame, const PbField& f, uint32_t number, const uint8_t*& p,
                           const uint8_t* end, int depth);
    bool DecodeSingular(DecodeFrame& frame, const PbField& f, const uint8_t*& p, const uint8_t* end,
                        int depth);
    void SetOneofMember(DecodeFrame& frame, const PbField& f);
    bool DecodeMessageField(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                            const uint8_t* end, int depth);
    void AddAbsentLists(const DecodeFrame& frame);
    bool PushScalar(const PbField& f, const uint8_t*& p, const uint8_t* end);
    bool DecodePacked(const PbField& f, const uint8_t* p, const uint8_t* end, int list, int& count);
    bool DecodeMapEntry(const PbField& f, const uint8_t* p, const uint8_t* end, int map, int depth);
    bool DecodeMapEntrySlow(const PbField& f, const uint8_t* p, const uint8_t* end, int map,
                            int depth);
    bool PushDefault(const PbField& f, int depth);
    bool DecodeSubMessage(const PbField& f, const uint8_t*& p, const uint8_t* end, int depth);
    int CountRun(const PbField& f, bool packedForm, const uint8_t* p, const uint8_t* end);
    bool Skip(uint32_t tag, const uint8_t*& p, const uint8_t* end, int depth);

    bool Fail(std::string what);
    bool TypeError(const PbField& f, int type, const char* expected);
    void AddPathField(const PbField& f);
    void AddPathIndex(size_t i);
    void AddPathKey(int keyIndex);

    lua_State* L_;
    int intern_;
    PbBuffer* out_;
    int room_ = 0;  // slots up to this one are known to exist
    std::string error_;
    std::vector<std::string> path_;  // innermost first, filled while a failure unwinds
};

}  // namespace bridge
