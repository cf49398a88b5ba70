/*
 * Reads and writes a scene object's layout for scripts, checking the object before its transform
 * is used. A null or destroyed object raises std::invalid_argument naming the called function.
 */
#include "scripting/lua_util.h"

#include <charconv>
#include <stdexcept>

#include "engine/rect_transform.h"
#include "engine/scene_object.h"

namespace shell {
namespace {

engine::SceneObject& Checked(engine::SceneObject* o, const char* op) {
    if (o == nullptr || !o->IsAlive())
        throw std::invalid_argument(std::string("LuaUtil.") + op + ": the object is null");
    return *o;
}

engine::RectTransform& RectOf(engine::SceneObject* o, const char* op) {
    // Checked runs first, so o can be used for its name in the error below. The cast gives null
    // for an object with a plain transform.
    auto* rect = dynamic_cast<engine::RectTransform*>(&Checked(o, op).GetTransform());
    if (rect == nullptr)
        throw std::invalid_argument(std::string("LuaUtil.") + op + ": '" + o->Name() +
                                    "' has no rect transform");
    return *rect;
}

// std::to_chars ignores the locale, so the decimal mark is a point and GetSize's comma stays a
// clear separator: 100 by 50.5 gives "100,50.5".
std::string Format(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

void LuaUtil::SetPosition(engine::SceneObject* o, float x, float y, float z) {
    Checked(o, "SetPosition").GetTransform().SetLocalPosition({x, y, z});
}

void LuaUtil::SetScale(engine::SceneObject* o, float x, float y, float z) {
    Checked(o, "SetScale").GetTransform().SetLocalScale({x, y, z});
}

void LuaUtil::SetSize(engine::SceneObject* o, float x, float y) {
    RectOf(o, "SetSize").SetSizeDelta({x, y});
}

std::string LuaUtil::GetSize(engine::SceneObject* o) {
    engine::Vector2 size = RectOf(o, "GetSize").SizeDelta();
    return Format(size.x) + "," + Format(size.y);
}

}  // namespace shell
