-- The scripts' side of the loading screen. When the init procedure ends, the shell binds a
-- LoadingView to the screen's object; the demo has nothing more to load, so the view takes
-- the screen down once it starts.

LoadingView = {}
LoadingView.__index = LoadingView

function LoadingView.new()
    return setmetatable({}, LoadingView)
end

function LoadingView:Awake(go)
    self.gameObject = go
    Util.Log("demo: the scripts took over the loading screen '" .. tostring(go.name) .. "'")
end

function LoadingView:OnStart()
    if LoadingUI then
        LoadingUI.HideLoadingGUI()
    else
        -- A shell without the loading screen's script class: the view's object is the screen.
        Object.Destroy(self.gameObject)
    end
    Util.Log("demo: loading screen removed")
end

return LoadingView
