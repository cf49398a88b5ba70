-- The UI components on one screen, shown by the battle test: a recycling list of 300 items
-- (only the lines in view exist; scrolling re-binds the ones that wrap), an inbox that
-- refreshes when pulled past its end, a gem dragged onto a slot, and a counter that tweens.
-- demo/input/lists.json replays a player's touches over it; each reaction prints one line
-- starting with "demo: lists:". (Toolkit labels draw no text yet, so the screen shows shapes.)

local ListShowcase = {}

local function log(text) Util.Log("demo: lists: " .. text) end

-- Copies of a cell keep its settings but not the texture a script gave it, so each bind sets it.
local white

local function widget(parent, name, kind, w, h, x, y)
    local go = GameObject.new(name)
    go.transform:SetParent(parent.transform, false)
    go.transform.localPosition = Vector3.new(x or 0, y or 0, 0)
    local c = go:AddComponent(kind)
    c.width = w
    c.height = h
    if kind == "UITexture" then c.mainTexture = white end
    return c
end

-- A header bar over a part of the screen, in the colour of what it heads.
local function header(parent, x, w, colour)
    widget(parent, "Header", "UITexture", w, 16, x, 240).color = colour
end

local function clippedView(root, name, kind, x, w, h)
    local view = GameObject.new(name)
    view.transform:SetParent(root.transform, false)
    view.transform.localPosition = Vector3.new(x, -40, 0)
    local panel = view:AddComponent("UIPanel")
    panel.clipping = UIDrawCall.Clipping.SoftClip
    panel.baseClipRegion = Vector4.new(0, 0, w, h)
    panel.clipSoftness = Vector2.new(0, 0)
    panel.depth = 1
    local list = view:AddComponent(kind)
    list.movement = UIScrollView.Movement.Vertical
    list.dragEffect = UIScrollView.DragEffect.MomentumAndSpring
    return view, list
end

local function cellTemplate(w, h)
    local cell = GameObject.new("Cell")
    local bg = cell:AddComponent("UITexture")
    bg.width = w
    bg.height = h
    -- A strip on the left whose length stands for the item's number.
    local strip = widget(cell, "Strip", "UITexture", 12, h - 20, -w / 2 + 14, 0)
    strip.depth = 1
    cell:SetActive(false)
    return cell
end

local function bindCell(go, colour, share)
    local bg = go:GetComponent("UITexture")
    bg.mainTexture = white
    bg.color = colour
    local strip = go.transform:Find("Strip"):GetComponent("UITexture")
    strip.mainTexture = white
    strip.color = Color.new(1, 1, 1, 0.85)
    strip.height = math.max(4, math.floor((bg.height - 20) * share))
end

-- 300 heroes, three to a line, in a view of five lines.
local function heroes(root)
    header(root, -600, 540, Color.new(0.35, 0.5, 0.9, 1))
    local view, list = clippedView(root, "Heroes", "WrapScrollView", -600, 540, 500)
    list.cellCountPerGrid = 3
    list.cellHeight = 100
    list.ItemRenderer = cellTemplate(170, 90)
    local binds = 0
    list.onInitializeItem = function(go, dataIndex)
        binds = binds + 1
        local shade = (dataIndex % 3) * 0.15
        bindCell(go, Color.new(0.20 + shade, 0.35, 0.65 - shade, 1), ((dataIndex % 10) + 1) / 10)
    end
    list:SetDataSize(300)
    list:RefreshList()
    log("heroes: " .. #list:GetGridList() .. " lines and " .. #list.CacheItemList
        .. " cells alive for 300 items")
    return function()
        log("heroes: " .. binds .. " cells bound so far, still " .. #list.CacheItemList .. " alive")
    end
end

-- An inbox of 4 mails that loads 4 more each time it is pulled past its end and let go.
local function inbox(root)
    header(root, 0, 400, Color.new(0.3, 0.7, 0.4, 1))
    local view, list = clippedView(root, "Inbox", "PullRefreshWrapScrollView", 0, 400, 500)
    list.cellCountPerGrid = 1
    list.cellHeight = 100
    list.ItemRenderer = cellTemplate(380, 90)
    -- Shown below the list while it is pulled far enough.
    local loading = widget(view, "Loading", "UITexture", 400, 24, 0, -270)
    loading.color = Color.new(1, 0.85, 0.3, 1)
    list.LoadingNode = loading.gameObject
    loading.gameObject:SetActive(false)
    list.IsLoadingEnabled = true
    local count, refreshes = 4, 0
    list.onInitializeItem = function(go, dataIndex)
        -- The mails a refresh brought are lighter.
        local new = refreshes > 0 and dataIndex >= count - 4
        bindCell(go, new and Color.new(0.45, 0.8, 0.5, 1) or Color.new(0.2, 0.45 + 0.1 * (dataIndex % 2), 0.3, 1),
            (dataIndex + 1) / count)
    end
    list.RefreshDelegate = function()
        refreshes = refreshes + 1
        count = count + 4
        log("inbox: pulled past its end, refresh " .. refreshes .. ": " .. count .. " mails")
        coroutine.start(function()
            coroutine.step(1)
            list:SetDataSize(count)
            list:RefreshList(true)
            list.IsLoadingNew = false
            loading.gameObject:SetActive(false)
        end)
    end
    list:SetDataSize(count)
    list:RefreshList()
end

-- A gem on the canvas that can be dragged onto a slot; it snaps back either way.
local function gemAndSlot()
    local canvasGo = GameObject.new("DragCanvas", "RectTransform")
    canvasGo:AddComponent("Canvas")
    canvasGo:AddComponent("GraphicRaycaster")
    if not EventSystem.current then GameObject.new("EventSystem"):AddComponent("EventSystem") end
    local function rect(name, parent, w, h, x, y, colour)
        local go = GameObject.new(name, "RectTransform")
        go.transform:SetParent(parent.transform, false)
        go.transform.sizeDelta = Vector2.new(w, h)
        go.transform.anchoredPosition = Vector2.new(x, y)
        go:AddComponent("Image").color = colour
        return go
    end
    local slot = rect("Slot", canvasGo, 200, 200, 600, -160, Color.new(0.3, 0.3, 0.35, 1))
    local gem = rect("Gem", canvasGo, 120, 120, 600, 120, Color.new(0.9, 0.2, 0.5, 1))
    local icon = rect("Icon", gem, 120, 120, 0, 0, Color.new(1, 0.45, 0.7, 1))
    icon:GetComponent("Image").raycastTarget = false
    local drag = gem:AddComponent("UICanDrag")
    drag.target = icon.transform
    drag.onBeginDrag = function() log("gem: picked up") end
    drag.onEndDrag = function() log("gem: let go, back to its place") end
    local drop = slot:AddComponent("UICanDrop")
    local filled = false
    local function paint(hovered)
        local c = filled and Color.new(0.9, 0.2, 0.5, 1) or hovered and Color.new(0.4, 0.7, 0.4, 1)
            or Color.new(0.3, 0.3, 0.35, 1)
        slot:GetComponent("Image").color = c
    end
    drop.onDragHover = function(_, over)
        paint(over ~= nil)
        log("slot: " .. (over and "a gem hovers" or "hover ended"))
    end
    -- The drop comes before the hover ends: the slot keeps the gem's colour.
    drop.onDrop = function(_, dragged)
        filled = true
        paint(false)
        log("slot: " .. dragged.name .. " dropped in")
    end
end

-- A gold bar filled by a tween over two seconds.
local function gold(root)
    header(root, 600, 400, Color.new(1, 0.85, 0.2, 1))
    widget(root, "GoldTrack", "UITexture", 400, 40, 600, -420).color = Color.new(0.25, 0.22, 0.1, 1)
    local bar = widget(root, "GoldBar", "UITexture", 2, 40, 400, -420)
    bar.pivot = UIWidget.Pivot.Left
    bar.depth = 1
    bar.color = Color.new(1, 0.8, 0.15, 1)
    local tween = root.gameObject:AddComponent("UITween")
    local last = 0
    tween:To(function(v)
        bar.width = math.max(2, math.floor(v))
        if v >= 400 and last < 400 then log("gold: bar full") end
        last = v
    end, 0, 400, 2)
    log("gold: filling the bar")
end

function ListShowcase.Run()
    white = Texture2D.new(2, 2)
    for x = 0, 1 do for y = 0, 1 do white:SetPixel(x, y, Color.new(1, 1, 1, 1)) end end
    white:Apply()
    local rootGo = GameObject.new("Lists UI Root")
    local root = rootGo:AddComponent("UIRoot")
    root.manualHeight = 1080
    rootGo:AddComponent("UIPanel")
    local cam = GameObject.new("Camera")
    cam.transform:SetParent(rootGo.transform, false)
    cam:AddComponent("UICamera")
    local report = heroes(rootGo)
    inbox(rootGo)
    gemAndSlot()
    gold(root)
    log("screen ready in frame " .. Time.frameCount)
    coroutine.start(function()
        coroutine.step(200)
        report()
    end)
end

return ListShowcase
