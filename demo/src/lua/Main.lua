-- Entry script of the installed demo package, resource version 1. The update to version 2
-- replaces this file, so this one only runs when the update did not happen: it says so and
-- shows the shell's core offline.

local Showcase = require("Demo.Showcase")

Main = function()
    Showcase.log("Main.lua version 1 (the installed package; no update was applied)")
    Showcase.log("Main: the scripts have started (state "
        .. tostring(LuaHelper.GetGameManager():CurrentStateName()) .. ")")
    Showcase.Run()
end

-- `brakmor --battle-test` calls this instead of Main: the scripts run without any server.
MainBattleTest = function()
    Showcase.log("battle test: IsTest = " .. tostring(IsTest) .. ", scripts running without a server")
    require("Demo.PlatformShowcase").Run()
    -- One screen a run, as each draws the whole picture: the map screen unless
    -- --pref demo_screen=lists asks for the UI screen.
    if PlayerPrefs.GetString("demo_screen", "map") == "lists" then
        require("Demo.ListShowcase").Run()
    else
        require("Demo.MapShowcase").Run()
    end
end
