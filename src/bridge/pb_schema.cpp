/*
 * Parses serialized descriptor sets into a protobuf descriptor pool and turns message types from
 * it into the flat PbMessage, PbField and PbEnum records the codec walks. Loading only fills the
 * pool; a type is compiled the first time FindMessage is asked for it, together with the message
 * and enum types its fields reach. Names, name tables and default metatables go into the Lua
 * intern table, and records keep just their integer slots. That table also maps type name strings
 * to finished records, so string keys and integer slots share it without clashing. Records are
 * cached per descriptor and refer to each other by plain pointer.
 */
#include "bridge/pb_schema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <lua.hpp>
#include <unordered_set>

#include "bridge/pb_codec.h"
#include "bridge/pb_wire.h"

namespace bridge {

namespace gp = google::protobuf;

const char* PbKindName(PbKind kind) {
    switch (kind) {
        case PbKind::Double:
            return "double";
        case PbKind::Float:
            return "float";
        case PbKind::Int32:
            return "int32";
        case PbKind::Int64:
            return "int64";
        case PbKind::UInt32:
            return "uint32";
        case PbKind::UInt64:
            return "uint64";
        case PbKind::SInt32:
            return "sint32";
        case PbKind::SInt64:
            return "sint64";
        case PbKind::Fixed32:
            return "fixed32";
        case PbKind::Fixed64:
            return "fixed64";
        case PbKind::SFixed32:
            return "sfixed32";
        case PbKind::SFixed64:
            return "sfixed64";
        case PbKind::Bool:
            return "bool";
        case PbKind::Enum:
            return "enum";
        case PbKind::String:
            return "string";
        case PbKind::Bytes:
            return "bytes";
        case PbKind::Message:
            return "message";
        case PbKind::Group:
            return "group";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "?";
}

// Looks in whichever of the two forms CompileEnum filled. The dense form is an array offset by
// denseMin: with denseMin 10 and four slots, number 12 reads entry 2, while 9 and 14 give 0. A gap
// inside the array also holds 0, so it reads as undeclared.
int PbEnum::NameSlot(int32_t number) const {
    if (!denseNameSlots.empty()) {
        // Widened before subtracting, because the distance between two int32 numbers may not fit
        // in 32 bits, as with 2147483647 and a denseMin of -1.
        int64_t i = static_cast<int64_t>(number) - denseMin;
        return i >= 0 && i < static_cast<int64_t>(denseNameSlots.size()) ? denseNameSlots[i] : 0;
    }
    // Finds the first pair not below the number, which relies on the ascending order CompileEnum
    // leaves; the equality test then rejects a neighbour.
    auto it =
        std::lower_bound(sparseNameSlots.begin(), sparseNameSlots.end(), number,
                         [](const std::pair<int32_t, int>& p, int32_t n) { return p.first < n; });
    return it != sparseNameSlots.end() && it->first == number ? it->second : 0;
}

namespace {

// Gathers the errors of one file build into a single line, such as "a.proto: game.Login: message",
// with "; " between several. Load returns this text to its caller.
class CollectErrors : public gp::DescriptorPool::ErrorCollector {
  public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                  ErrorLocation, const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename;
        if (!element.empty()) text += ": " + element;
        text += ": " + message;
    }
    std::string text;
};

PbKind KindOf(gp::FieldDescriptor::Type t) {
    using F = gp::FieldDescriptor;
    switch (t) {
        case F::TYPE_DOUBLE:
            return PbKind::Double;
        case F::TYPE_FLOAT:
            return PbKind::Float;
        case F::TYPE_INT64:
            return PbKind::Int64;
        case F::TYPE_UINT64:
            return PbKind::UInt64;
        case F::TYPE_INT32:
            return PbKind::Int32;
        case F::TYPE_FIXED64:
            return PbKind::Fixed64;
        case F::TYPE_FIXED32:
            return PbKind::Fixed32;
        case F::TYPE_BOOL:
            return PbKind::Bool;
        case F::TYPE_STRING:
            return PbKind::String;
        case F::TYPE_GROUP:
            return PbKind::Group;
        case F::TYPE_MESSAGE:
            return PbKind::Message;
        case F::TYPE_BYTES:
            return PbKind::Bytes;
        case F::TYPE_UINT32:
            return PbKind::UInt32;
        case F::TYPE_ENUM:
            return PbKind::Enum;
        case F::TYPE_SFIXED32:
            return PbKind::SFixed32;
        case F::TYPE_SFIXED64:
            return PbKind::SFixed64;
        case F::TYPE_SINT32:
            return PbKind::SInt32;
        case F::TYPE_SINT64:
            return PbKind::SInt64;
    }
    return PbKind::Int32;
}

// Gives the wire type of one element; packing is handled apart through lenTag. The default branch
// covers the varint kinds: plain and zigzag integers, bool and enum.
uint8_t WireTypeOf(PbKind k) {
    switch (k) {
        case PbKind::Double:
        case PbKind::Fixed64:
        case PbKind::SFixed64:
            return pbwire::kFixed64;
        case PbKind::Float:
        case PbKind::Fixed32:
        case PbKind::SFixed32:
            return pbwire::kFixed32;
        case PbKind::String:
        case PbKind::Bytes:
        case PbKind::Message:
            return pbwire::kLen;
        case PbKind::Group:
            return pbwire::kStartGroup;
        default:
            return pbwire::kVarint;
    }
}

// Writes the tag as a varint and returns its length. Field 16 with wire type 2 gives 16 * 8 + 2 =
// 130, stored as the two bytes 0x82 0x01. The highest protobuf field number, 2^29 - 1, needs five
// bytes, which is the size of the arrays in PbField.
uint8_t EncodeTag(uint32_t number, uint8_t wireType, uint8_t* out) {
    uint8_t* end = pbwire::WriteVarint(out, (static_cast<uint64_t>(number) << 3) | wireType);
    return static_cast<uint8_t>(end - out);
}

}  // namespace

PbSchema::PbSchema() : pool_(std::make_unique<gp::DescriptorPool>()) {}
// Defined here, where the descriptor headers are included, because destroying pool_ needs the
// complete DescriptorPool type.
PbSchema::~PbSchema() = default;

bool PbSchema::Load(const void* data, size_t size, std::string* error) {
    gp::FileDescriptorSet set;
    // ParseFromArray takes the size as an int, so a larger one is refused before the cast could
    // change it.
    if (size > static_cast<size_t>(INT_MAX) || !set.ParseFromArray(data, static_cast<int>(size))) {
        *error = "bytes are not a serialized FileDescriptorSet";
        return false;
    }
    // Points into set, which outlives the map and the build calls below.
    std::unordered_map<std::string, const gp::FileDescriptorProto*> byName;
    for (const auto& file : set.file()) byName[file.name()] = &file;

    std::unordered_set<std::string> done;
    std::unordered_set<std::string> building;
    // Builds a file after the files it imports, whatever their order in the set.
    std::function<bool(const gp::FileDescriptorProto&)> build =
        [&](const gp::FileDescriptorProto& file) {
            // A file may be reached both as an import and from the loop over the set; this makes
            // the second visit a no-op.
            if (done.count(file.name())) return true;
            // A name still in building belongs to a file further up the recursion. If a imports b
            // and b imports a, the second visit to a fails here instead of recursing without end.
            if (!building.insert(file.name()).second) {
                *error = "import cycle through " + file.name();
                return false;
            }
            for (const auto& dep : file.dependency()) {
                auto it = byName.find(dep);
                // A copy in the set is built first; otherwise the import must already be in the
                // pool from an earlier load.
                if (it != byName.end()) {
                    if (!build(*it->second)) return false;
                } else if (!pool_->FindFileByName(dep)) {
                    *error = file.name() + " imports " + dep +
                             ", which is neither in the set nor loaded";
                    return false;
                }
            }
            CollectErrors errors;
            // The pool resolves imports against files it already holds, so this has to follow the
            // dependency loop. Building a file again with identical contents succeeds and yields
            // the existing one.
            if (!pool_->BuildFileCollectingErrors(file, &errors)) {
                *error = errors.text.empty() ? "cannot build " + file.name() : errors.text;
                return false;
            }
            building.erase(file.name());
            done.insert(file.name());
            return true;
        };
    for (const auto& file : set.file()) {
        if (!build(file)) return false;
    }
    return true;
}

// Returns the compiled record for the name at nameIndex, or null when the pool does not know it.
// Both indices must be absolute or pseudo-indices, because values are pushed before they are used.
const PbMessage* PbSchema::FindMessage(lua_State* L, int internIndex, int nameIndex) {
    lua_pushvalue(L, nameIndex);
    lua_rawget(L, internIndex);
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<const PbMessage*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return m;
    }
    lua_pop(L, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, nameIndex, &len);
    std::string name(s, len);
    // Only the lookup copy loses the dot. The cache key stays the string as given, so
    // ".game.Login" and "game.Login" become two entries leading to one record.
    if (!name.empty() && name[0] == '.') name.erase(0, 1);
    const gp::Descriptor* d = pool_->FindMessageTypeByName(name);
    // A miss is not cached, so the same name can succeed after a later load.
    if (!d) return nullptr;
    const PbMessage* m = Compile(L, internIndex, d);
    lua_pushvalue(L, nameIndex);
    lua_pushlightuserdata(L, const_cast<PbMessage*>(m));
    lua_rawset(L, internIndex);
    return m;
}

// Pops the value on top of the stack into the next integer slot and returns that slot. Slot 0 must
// never be handed out: NameSlot and metaSlot use it for "none", and the module pins its last type
// name there.
int PbSchema::Intern(lua_State* L, int internIndex) {
    lua_rawseti(L, internIndex, nextSlot_);
    return nextSlot_++;
}

const PbEnum* PbSchema::CompileEnum(lua_State* L, int internIndex, const gp::EnumDescriptor* e) {
    // Keyed by descriptor, so fields sharing an enum share one record and one set of slots.
    auto& slot = enums_[e];
    if (slot) return slot.get();
    slot = std::make_unique<PbEnum>();
    PbEnum* en = slot.get();
    en->fullName = e->full_name();
    en->defaultNumber = e->value_count() ? e->value(0)->number() : 0;

    lua_createtable(L, 0, e->value_count());
    std::vector<std::pair<int32_t, int>> names;
    for (int i = 0; i < e->value_count(); ++i) {
        const gp::EnumValueDescriptor* v = e->value(i);
        lua_pushlstring(L, v->name().data(), v->name().size());
        lua_pushnumber(L, v->number());
        lua_rawset(L, -3);
        // Pushed a second time because the rawset above consumed the first copy as a key; this one
        // goes to the intern table.
        lua_pushlstring(L, v->name().data(), v->name().size());
        // The pointer is read before Intern pops the string, and stays valid afterwards because
        // the intern table keeps the string alive. Aliases are included here, so each name can be
        // encoded.
        if (e->value_count() <= static_cast<int>(PbEnum::kPointerNames))
            en->namePointers.emplace_back(lua_tostring(L, -1), v->number());
        names.emplace_back(v->number(), Intern(L, internIndex));
    }
    // The loop leaves the stack balanced, so the name table is on top again.
    en->byNameSlot = Intern(L, internIndex);

    // Aliases share a number: the first declared name is the one decoding yields.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // With A = 1 and B = 1 declared in that order, A stays for decoding, while the name table and
    // namePointers still accept B.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                names.end());
    if (!names.empty()) {
        int64_t lo = names.front().first, hi = names.back().first;
        // Bounds the empty slots. Numbers 0, 1 and 5 span 5, within 4 * 3 + 16 = 28, and take six
        // slots; 0 and 1000 span more than 24 and stay as sorted pairs.
        if (hi - lo <= 4 * static_cast<int64_t>(names.size()) + 16) {
            en->denseMin = static_cast<int32_t>(lo);
            en->denseNameSlots.assign(static_cast<size_t>(hi - lo + 1), 0);
            for (const auto& [number, nameSlot] : names) en->denseNameSlots[number - lo] = nameSlot;
        } else {
            en->sparseNameSlots = std::move(names);
        }
    }
    return en;
}

// Returns the cached record or builds it, recursing into field types. A recursive type may thus
// receive a pointer to a record whose fields are still being filled, so nothing here may read the
// contents of f.message.
const PbMessage* PbSchema::Compile(lua_State* L, int internIndex, const gp::Descriptor* d) {
    auto& slot = messages_[d];
    if (slot) return slot.get();
    // Registered before its fields are filled, so recursive types find it.
    slot = std::make_unique<PbMessage>();
    PbMessage* m = slot.get();
    m->fullName = d->full_name();
    m->isMapEntry = d->options().map_entry();

    // Maps a oneof's descriptor index to its place in oneofNameSlots. The synthetic oneofs
    // protobuf makes for proto3 optional fields keep -1 and get no name, so decoded tables do not
    // show them.
    std::vector<int> oneofIndex(d->oneof_decl_count(), -1);
    for (int i = 0; i < d->oneof_decl_count(); ++i) {
        const gp::OneofDescriptor* o = d->oneof_decl(i);
        if (o->is_synthetic()) continue;
        lua_pushlstring(L, o->name().data(), o->name().size());
        oneofIndex[i] = static_cast<int>(m->oneofNameSlots.size());
        m->oneofNameSlots.push_back(Intern(L, internIndex));
    }

    std::vector<const gp::FieldDescriptor*> fds;
    for (int i = 0; i < d->field_count(); ++i) fds.push_back(d->field(i));
    // Find's binary search, the maximum taken from the last field below, and writing fields in
    // number order all depend on this sort.
    std::sort(fds.begin(), fds.end(), [](auto* a, auto* b) { return a->number() < b->number(); });

    m->fields.reserve(fds.size());
    for (const gp::FieldDescriptor* fd : fds) {
        PbField f;
        f.number = static_cast<uint32_t>(fd->number());
        f.kind = KindOf(fd->type());
        f.wireType = WireTypeOf(f.kind);
        f.repeated = fd->is_repeated();
        f.isMap = fd->is_map();
        f.packable = f.repeated && fd->is_packable();
        f.packed = fd->is_packed();
        // Protobuf reports presence for messages, oneof members, proto3 optional and proto2
        // singular fields, so this is left true for plain proto3 scalars, strings and enums.
        f.implicitPresence = !f.repeated && !fd->has_presence();
        if (const gp::OneofDescriptor* o = fd->real_containing_oneof()) {
            f.oneof = static_cast<int16_t>(oneofIndex[o->index()]);
        }
        // The name is interned, and so off the stack, before the recursion below; nested types do
        // not pile up Lua stack slots.
        lua_pushlstring(L, fd->name().data(), fd->name().size());
        f.nameSlot = Intern(L, internIndex);
        if (f.kind == PbKind::Message || f.kind == PbKind::Group) {
            f.message = Compile(L, internIndex, fd->message_type());
        } else if (f.kind == PbKind::Enum) {
            f.enumType = CompileEnum(L, internIndex, fd->enum_type());
        }
        f.tagSize = EncodeTag(f.number, f.wireType, f.tag);
        // Serves the packed form of a repeated field, whose own tag carries the element's wire
        // type.
        f.lenTagSize = EncodeTag(f.number, pbwire::kLen, f.lenTag);
        if (f.repeated) {
            size_t n = m->listFields.size();
            // Bits run from 0 to 63. Further repeated and map fields get -1 but still enter
            // listFields.
            f.listBit = n < 64 ? static_cast<int16_t>(n) : -1;
            // The field is appended just below, so the current size is the index it will have.
            m->listFields.push_back(static_cast<uint16_t>(m->fields.size()));
        }
        m->fields.push_back(f);
    }

    if (!m->fields.empty()) {
        uint32_t maxNumber = m->fields.back().number;
        // The first test keeps index + 1 within uint16_t; the second limits waste. Three fields
        // get a direct table while the highest number is below 4 * 3 + 64 = 76; otherwise
        // denseIndex stays empty and Find searches.
        if (m->fields.size() < 65535 && maxNumber < 4 * m->fields.size() + 64) {
            m->denseIndex.assign(maxNumber + 1, 0);
            for (size_t i = 0; i < m->fields.size(); ++i) {
                m->denseIndex[m->fields[i].number] = static_cast<uint16_t>(i + 1);
            }
        }
    }
    // Capped at 32 so that a type with hundreds of fields does not reserve room for them all in
    // each decoded table.
    m->tableHint =
        static_cast<int>(std::min<size_t>(m->fields.size() + m->oneofNameSlots.size(), 32));
    // A map entry becomes a key and value in the map's table, so it has no table of its own to
    // carry defaults.
    if (!m->isMapEntry) BuildDefaults(L, internIndex, d, m);
    return m;
}

// Builds a metatable whose __index table holds field name -> default value. Runs after the fields
// are filled, since it takes their names from the slots stored there.
void PbSchema::BuildDefaults(lua_State* L, int internIndex, const gp::Descriptor* d, PbMessage* m) {
    using F = gp::FieldDescriptor;
    lua_newtable(L);
    int defaults = lua_gettop(L);
    int count = 0;
    for (const PbField& f : m->fields) {
        // Skipped fields read as nil when absent. For a oneof member, a default would make an
        // unset member look set; proto3 optional fields have oneof -1 and do get one.
        if (f.repeated || f.oneof >= 0 || f.kind == PbKind::Message || f.kind == PbKind::Group)
            continue;
        const F* fd = d->FindFieldByNumber(static_cast<int>(f.number));
        lua_rawgeti(L, internIndex, f.nameSlot);
        // Each case must push exactly one value, as the rawset after the switch pops it along with
        // the name.
        switch (fd->cpp_type()) {
            case F::CPPTYPE_INT32:
                lua_pushnumber(L, fd->default_value_int32());
                break;
            case F::CPPTYPE_UINT32:
                lua_pushnumber(L, fd->default_value_uint32());
                break;
            case F::CPPTYPE_INT64:
                // Same conversion as for decoded values, so a default beyond 2^53 also reads as
                // decimal text.
                PbPushInt64(L, fd->default_value_int64());
                break;
            case F::CPPTYPE_UINT64:
                PbPushUInt64(L, fd->default_value_uint64());
                break;
            case F::CPPTYPE_DOUBLE:
                lua_pushnumber(L, fd->default_value_double());
                break;
            case F::CPPTYPE_FLOAT:
                lua_pushnumber(L, fd->default_value_float());
                break;
            case F::CPPTYPE_BOOL:
                lua_pushboolean(L, fd->default_value_bool());
                break;
            case F::CPPTYPE_ENUM: {
                const std::string& name = fd->default_value_enum()->name();
                lua_pushlstring(L, name.data(), name.size());
                break;
            }
            case F::CPPTYPE_STRING: {
                const std::string& s = fd->default_value_string();
                lua_pushlstring(L, s.data(), s.size());
                break;
            }
            case F::CPPTYPE_MESSAGE:
                lua_pushnil(L);
                break;
        }
        lua_rawset(L, defaults);
        ++count;
    }
    // metaSlot stays 0, which marks a type without defaults.
    if (count == 0) {
        lua_pop(L, 1);
        return;
    }
    lua_createtable(L, 0, 1);
    // Moves the metatable below the defaults table, so setfield pops the defaults into __index and
    // leaves the metatable on top for Intern.
    lua_insert(L, -2);
    lua_setfield(L, -2, "__index");
    m->metaSlot = Intern(L, internIndex);
}

}  // namespace bridge
