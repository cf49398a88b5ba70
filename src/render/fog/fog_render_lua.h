#pragma once
// The Lua members of FogRender and FogOfWarPlayer beyond their described fields.

namespace bridge {
template <class T>
class Class;
}

namespace shell {

class FogRender;
class FogOfWarPlayer;

void BindFogRenderMembers(bridge::Class<FogRender>& c);

}  // namespace shell
