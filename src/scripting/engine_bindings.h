#pragma once
// The engine classes the scripts use to work with scene objects, under the names scripts of
// such games know: Object, GameObject, Component, Behaviour, Transform, RectTransform, Vector2,
// Vector3, Quaternion, Rect, AsyncOperation, Time, Application, Screen, PlayerPrefs, Debug,
// and the enum tables RuntimePlatform, NetworkReachability, SystemLanguage, Space. The full
// list is docs/script-api.md.

namespace bridge {
class LuaState;
}

namespace shell {

// Math value types and scene objects (engine_bindings.cpp).
void RegisterEngineObjectsLua(bridge::LuaState& lua);
// Time, Application, Screen, PlayerPrefs, Debug (engine_app_bindings.cpp).
void RegisterEngineAppLua(bridge::LuaState& lua);

inline void RegisterEngineLua(bridge::LuaState& lua) {
    RegisterEngineObjectsLua(lua);
    RegisterEngineAppLua(lua);
}

}  // namespace shell
