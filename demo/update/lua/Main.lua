-- Entry script of the demo at resource version 2, brought by the update package together
-- with Demo/Session.lua and the demo/news and demo/world bundles. It plays a short game
-- session against the servers, then shows the shell's core like version 1 did, and quits.

local Showcase = require("Demo.Showcase")
local Session = require("Demo.Session")
local GameScreen = require("Demo.GameScreen")
local Pictures = require("Demo.Pictures")
local log = Showcase.log

Main = function()
    log("Main.lua version 2 (brought by the update)")
    log("Main: the scripts have started (state "
        .. tostring(LuaHelper.GetGameManager():CurrentStateName()) .. ")")
    local notes = LuaHelper.GetResourceManager():LoadAsset("demo/news", "notes", "TextAsset")
    log("bundle demo/news says: " .. (notes and notes.text:gsub("\n", "") or "(nothing)"))
    local terrain = LuaHelper.GetResourceManager():LoadAsset("demo/world", "terrain", "TextAsset")
    if terrain then
        local cells = terrain.bytes
        log("bundle demo/world holds a terrain of " .. #cells .. " cells, MD5 " .. Util.md5(cells))
    else
        log("bundle demo/world holds no terrain")
    end

    coroutine.start(function()
        local ok, summary = pcall(Session.Play)
        if not ok then
            -- The run has failed: say why and end it, so the caller sees no completed session.
            Util.LogError("demo: game session FAILED: " .. tostring(summary))
            Application.Quit()
            return
        end
        log("game session complete")
        -- A screen that cannot be shown is an error line; the run goes on without its picture.
        local shown, view = pcall(GameScreen.Show, summary, notes and notes.text:gsub("\n", " "))
        if not shown then
            Util.LogError("demo: the game screen failed: " .. tostring(view))
        elseif view then
            Pictures.CaptureGameScreen()
        end
        Showcase.Run()
    end)
end

MainBattleTest = function()
    log("battle test: IsTest = " .. tostring(IsTest) .. ", scripts running without a server")
    require("Demo.PlatformShowcase").Run()
    if PlayerPrefs.GetString("demo_screen", "map") == "lists" then
        require("Demo.ListShowcase").Run()
    else
        require("Demo.MapShowcase").Run()
    end
end
