-- The game screen of resource version 2: the template "game" of the bundle demo/game (new
-- with the update), filled with what the session brought back.

local GameScreen = {}

local function labelOf(view, path)
    local t = view.transform:Find(path)
    return t and t.gameObject:GetComponent("UILabel")
end

-- Puts the screen up under the UI root; answers the view, or nil (with an error line) when
-- the template cannot be loaded.
function GameScreen.Show(summary, news)
    local template = LuaHelper.GetResourceManager():LoadAsset("demo/game", "game", "GameObject")
    local root = GameObject.Find("init/RootUIContainer")
    if not template or not root then
        Util.LogError("demo: the game screen cannot be shown (no template demo/game:game or no UI root)")
        return nil
    end
    local view = Object.Instantiate(template, root.transform)
    view.name = "GameView"
    local rows = {
        { "Server", summary.server .. " at " .. summary.address },
        { "Server time", summary.serverTime },
        { "Hero record", summary.hero },
        { "Level up", summary.levelUp },
        { "Refused", summary.refusal },
        { "Error report", "sent to the error-collection endpoint" },
        { "Connection", "closed by the client" },
    }
    local keys, values = {}, {}
    for i, row in ipairs(rows) do
        keys[i], values[i] = row[1], row[2]
    end
    labelOf(view, "SessionKeys").text = table.concat(keys, "\n")
    labelOf(view, "SessionValues").text = table.concat(values, "\n")
    local notices = {}
    for i, n in ipairs(summary.notices) do notices[i] = "\226\128\162  " .. n end
    labelOf(view, "Notices").text = table.concat(notices, "\n")
    labelOf(view, "News").text = news or ""
    labelOf(view, "Version").text = "Resources at version 2"
    labelOf(view, "Server").text = "Server " .. summary.server
    labelOf(view, "Footer").text = "Game session complete: every answer came back"
    return view
end

return GameScreen
