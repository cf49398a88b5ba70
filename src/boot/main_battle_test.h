#pragma once
// The start-up component of the battle test: instead of the normal start it starts the
// managers and enters "ProcInitBattleTest", so a package's scripts run without any server.
// While its flag is set the script loader reads downloaded scripts from the battle-test folder.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "scripting/lua_loader.h"

namespace shell {

class MainBattleTest : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("MainBattleTest").Base(engine::kClass<engine::Behaviour>);
    }

    // Set on the component's first frame, before the start-up; read by the script loader.
    // The script loader's battle-test switch, under the name the start-up gives it.
    static inline bool& isBattleTest = LuaLoader::readBattleTestFolder;

    // Adds the crash logger to its object; the test flag stays as it is (on by default).
    void Awake() override;
    void Start() override;
};

}  // namespace shell
