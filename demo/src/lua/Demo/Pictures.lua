-- Pictures of the demo for a person to look at: `make demo` asks for them with the setting
-- demo_pictures = 1 (docs/demo.md).

local Pictures = {}

local kViewPath = "init/RootUIContainer/LoadingView"
local kBarPath = kViewPath .. "/Progress/ProgressBar"

function Pictures.enabled()
    return PlayerPrefs.GetInt("demo_pictures", 0) == 1
end

-- Watches the loading screen's bar and writes files/loading-screen.png once it shows between
-- 30 % and 80 % of the download. A run that downloads nothing writes no picture.
function Pictures.WatchLoadingScreen()
    if not Pictures.enabled() then return end
    coroutine.start(function()
        -- This file runs before the screen is up: the watch ends when the screen goes, or when it
        -- has not come within 600 frames.
        local shown, frames = false, 0
        while shown or frames < 600 do
            frames = frames + 1
            local bar = GameObject.Find(kBarPath)
            local progress = bar and bar:GetComponent("UIProgressBar")
            if progress then
                shown = true
                if VersionManager.downloading and progress.value >= 0.3 and progress.value <= 0.8 then
                    ScreenCapture.CaptureScreenshot("loading-screen.png")
                    Util.Log(string.format("demo: picture of the loading screen at %d%% of the download",
                        math.floor(progress.value * 100 + 0.5)))
                    return
                end
            elseif shown then
                return
            end
            coroutine.step(1)
        end
    end)
end

-- Writes files/game-screen.png once the loading screen has gone and the game screen has been
-- drawn for a frame.
function Pictures.CaptureGameScreen()
    if not Pictures.enabled() then return end
    coroutine.start(function()
        for _ = 1, 600 do
            if not GameObject.Find(kViewPath) then break end
            coroutine.step(1)
        end
        coroutine.step(1)
        ScreenCapture.CaptureScreenshot("game-screen.png")
        Util.Log("demo: picture of the game screen")
    end)
end

return Pictures
