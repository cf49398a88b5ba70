-- The UI components on one screen, shown by the battle test: a camp screen with a recycling
-- list of 300 heroes (only the lines in view exist; scrolling re-binds the ones that wrap, with
-- each hero's name, level and power), an inbox that loads more mail when pulled past its end,
-- a gem dragged onto a slot, and a gold bar that a tween fills. The labels draw in the
-- package's built-in font; the panels are procedural textures made here.
-- demo/input/lists.json replays a player's touches over it; each reaction prints one line
-- starting with "demo: lists:".

local ListShowcase = {}

local function log(text) Util.Log("demo: lists: " .. text) end

-- The screen's textures, made in Run: a white block and a rounded card (sliced). Copies of a
-- cell keep the textures its template was given.
local white, card
local CARD_BORDER = 12

local TEXT = Color.new(0.95, 0.96, 1, 1)
local MUTED = Color.new(0.66, 0.70, 0.82, 1)
local GOLD = Color.new(1, 0.82, 0.25, 1)

local function clamp01(v) return v < 0 and 0 or (v > 1 and 1 or v) end

-- A widget whose `pivot` (default Center) sits at (x, y). The pivot is set before the
-- position: setting it moves the widget's object to keep its rectangle in place.
local function widget(parent, name, kind, w, h, x, y, pivot)
    local go = GameObject.new(name)
    go.transform:SetParent(parent.transform, false)
    local c = go:AddComponent(kind)
    if pivot then c.pivot = pivot end
    c.width = w
    c.height = h
    go.transform.localPosition = Vector3.new(x or 0, y or 0, 0)
    if kind == "UITexture" then c.mainTexture = white end
    return c
end

-- Draws a UITexture as the rounded card, sliced so its corners keep their size.
local function asCard(t)
    t.mainTexture = card
    t.type = UIBasicSprite.Type.Sliced
    t.border = Vector4.new(CARD_BORDER, CARD_BORDER, CARD_BORDER, CARD_BORDER)
    return t
end

-- A rounded panel in `colour` (the card texture is lighter at its rim and top).
local function panel(parent, name, w, h, x, y, colour, depth)
    local p = asCard(widget(parent, name, "UITexture", w, h, x, y))
    p.color = colour
    p.depth = depth or 0
    return p
end

-- A one-line label whose text starts at (x, y) (`align` Left, the default), is centred on it
-- or ends at it (Center, Right). A text longer than the box is drawn smaller. Its pivot stays
-- at the centre and the alignment places the text in its box.
local function label(parent, name, text, size, w, h, x, y, colour, depth, align)
    align = align or UILabel.Alignment.Left
    local cx = align == UILabel.Alignment.Left and x + w / 2
        or align == UILabel.Alignment.Right and x - w / 2 or x
    local l = widget(parent, name, "UILabel", w, h, cx, y)
    l.alignment = align
    l.fontSize = size
    l.overflowMethod = UILabel.Overflow.ShrinkContent
    l.maxLineCount = 1
    l.color = colour or TEXT
    l.depth = depth or 3
    l.text = text
    return l
end

-- A section of the screen: a frame with a title bar. An open frame draws only its rim: the
-- canvas, drawn under the toolkit, fills it (FRAME_FILL is the card's middle in FRAME).
local FRAME = Color.new(0.13, 0.15, 0.25, 1)
local FRAME_FILL = Color.new(0.13 * 0.86, 0.15 * 0.86, 0.25 * 0.86, 1)
local function section(root, x, w, title, accent, open)
    panel(root, "Frame", w, 670, x, -35, FRAME, 0).centerType = not open
    panel(root, "Header", w - 16, 52, x, 250, accent, 1)
    return label(root, "Title", title, 28, w - 60, 40, x - w / 2 + 28, 250, TEXT, 2)
end

local function clippedView(root, name, kind, x, w, h)
    local view = GameObject.new(name)
    view.transform:SetParent(root.transform, false)
    view.transform.localPosition = Vector3.new(x, -40, 0)
    local p = view:AddComponent("UIPanel")
    p.clipping = UIDrawCall.Clipping.SoftClip
    p.baseClipRegion = Vector4.new(0, 0, w, h)
    p.clipSoftness = Vector2.new(0, 14)
    p.depth = 1
    local list = view:AddComponent(kind)
    list.movement = UIScrollView.Movement.Vertical
    list.dragEffect = UIScrollView.DragEffect.MomentumAndSpring
    return view, list
end

-- Hero cards: a portrait with the class's letter, the name, the level and a power bar.
-- Warrior, Mage and Ranger take turns.
local CLASSES = {
    { letter = "W", card = Color.new(0.42, 0.22, 0.20, 1), face = Color.new(0.92, 0.45, 0.32, 1) },
    { letter = "M", card = Color.new(0.26, 0.22, 0.48, 1), face = Color.new(0.60, 0.50, 1, 1) },
    { letter = "R", card = Color.new(0.18, 0.36, 0.26, 1), face = Color.new(0.42, 0.85, 0.52, 1) },
}

local function heroTemplate(w, h)
    local cell = GameObject.new("Cell")
    local bg = asCard(cell:AddComponent("UITexture"))
    bg.width, bg.height = w, h
    local left = -w / 2
    panel(cell, "Face", 50, 50, left + 34, 10, Color.new(1, 1, 1, 1), 1)
    label(cell, "Letter", "", 28, 40, 40, left + 34, 10, TEXT, 2, UILabel.Alignment.Center)
        .effectStyle = UILabel.Effect.Shadow
    label(cell, "Name", "", 20, w - 78, 26, left + 68, 22, TEXT, 2)
    label(cell, "Level", "", 16, w - 78, 22, left + 68, -2, MUTED, 2)
    widget(cell, "PowerTrack", "UITexture", w - 24, 8, 0, -30).color = Color.new(0, 0, 0, 0.45)
    local power = widget(cell, "Power", "UITexture", w - 24, 8, 0, -30)
    power.type = UIBasicSprite.Type.Filled
    power.fillDirection = UIBasicSprite.FillDirection.Horizontal
    power.depth = 1
    power.color = GOLD
    cell:SetActive(false)
    return cell
end

local function child(go, name, kind) return go.transform:Find(name):GetComponent(kind) end

local function bindHero(go, dataIndex)
    local class = CLASSES[dataIndex % 3 + 1]
    local bg = go:GetComponent("UITexture")
    bg.color = class.card
    child(go, "Face", "UITexture").color = class.face
    child(go, "Letter", "UILabel").text = class.letter
    child(go, "Name", "UILabel").text = "Hero " .. (dataIndex + 1)
    child(go, "Level", "UILabel").text = "Lv " .. (dataIndex * 7 % 60 + 1)
    child(go, "Power", "UITexture").fillAmount = ((dataIndex % 10) + 1) / 10
end

-- 300 heroes, three to a line, in a view of five lines.
local function heroes(root)
    section(root, -600, 580, "Heroes (300)", Color.new(0.30, 0.42, 0.85, 1))
    label(root, "Hint", "Drag to scroll", 18, 520, 30, -600, -335, MUTED, 2,
        UILabel.Alignment.Center)
    local view, list = clippedView(root, "Heroes", "WrapScrollView", -600, 540, 500)
    list.cellCountPerGrid = 3
    list.cellHeight = 100
    list.ItemRenderer = heroTemplate(170, 90)
    local binds = 0
    list.onInitializeItem = function(go, dataIndex)
        binds = binds + 1
        bindHero(go, dataIndex)
    end
    list:SetDataSize(300)
    list:RefreshList()
    log("heroes: " .. #list:GetGridList() .. " lines and " .. #list.CacheItemList
        .. " cells alive for 300 items")
    return function()
        log("heroes: " .. binds .. " cells bound so far, still " .. #list.CacheItemList .. " alive")
    end
end

-- The inbox's mail, newest first; each pull loads the next four, older ones.
local MAILS = {
    { "Arena rank up: Silver II", "Arena", "just now" },
    { "Guild war starts at 20:00", "Iron Lanterns guild", "12 min ago" },
    { "Daily reward is ready", "Camp steward", "1h ago" },
    { "Your blade is forged", "Forge", "3h ago" },
    { "Friend request: Tomas", "Tomas", "yesterday" },
    { "Lantern festival begins", "Events", "2 days ago" },
    { "Season pass: new tier", "Store", "4 days ago" },
    { "Welcome back, Commander", "Aria", "a week ago" },
}

local function mailTemplate(w, h)
    local cell = GameObject.new("Cell")
    local bg = asCard(cell:AddComponent("UITexture"))
    bg.width, bg.height = w, h
    local left = -w / 2
    panel(cell, "Icon", 56, 56, left + 40, 0, Color.new(0.85, 0.78, 0.55, 1), 1)
    -- U+2709, an envelope.
    label(cell, "Glyph", "\226\156\137", 34, 50, 50, left + 40, 0, Color.new(0.30, 0.24, 0.12, 1),
        2, UILabel.Alignment.Center)
    label(cell, "Title", "", 20, w - 96, 28, left + 80, 14, TEXT, 2)
    label(cell, "From", "", 16, w - 96, 22, left + 80, -16, MUTED, 2)
    -- A sticker on the icon's corner.
    local badge = panel(cell, "New", 50, 22, left + 28, 30, Color.new(0.95, 0.45, 0.2, 1), 3)
    label(badge.gameObject, "Text", "NEW", 14, 46, 20, 0, 0, TEXT, 4, UILabel.Alignment.Center)
    cell:SetActive(false)
    return cell
end

-- The two newest mails are unread.
local function bindMail(go, dataIndex)
    local mail = MAILS[dataIndex % #MAILS + 1]
    local unread = dataIndex < 2
    go:GetComponent("UITexture").color = unread and Color.new(0.22, 0.42, 0.36, 1)
        or Color.new(0.16, 0.26 + 0.03 * (dataIndex % 2), 0.27, 1)
    child(go, "Title", "UILabel").text = mail[1]
    child(go, "From", "UILabel").text = mail[2] .. "  \194\183  " .. mail[3]
    go.transform:Find("New").gameObject:SetActive(unread)
end

-- An inbox of 4 mails that loads 4 older ones each time it is pulled past its end and let go.
local function inbox(root)
    section(root, 0, 440, "Inbox", Color.new(0.22, 0.58, 0.42, 1))
    local counter = label(root, "Count", "4 mails", 20, 140, 30, 190, 250, TEXT, 2,
        UILabel.Alignment.Right)
    local hint = label(root, "Hint", "Pull up for older mail", 18, 400, 30, 0, -335, MUTED, 2,
        UILabel.Alignment.Center)
    local view, list = clippedView(root, "Inbox", "PullRefreshWrapScrollView", 0, 400, 500)
    list.cellCountPerGrid = 1
    list.cellHeight = 100
    list.ItemRenderer = mailTemplate(380, 90)
    -- Shown over the hint under the list while the list is pulled far enough.
    local loading = panel(root, "Loading", 380, 36, 0, -335, Color.new(1, 0.78, 0.3, 1), 3)
    label(loading.gameObject, "Text", "Release to load more mail", 18, 360, 28, 0, 0,
        Color.new(0.2, 0.14, 0.05, 1), 4, UILabel.Alignment.Center)
    list.LoadingNode = loading.gameObject
    loading.gameObject:SetActive(false)
    list.IsLoadingEnabled = true
    local count, refreshes = 4, 0
    list.onInitializeItem = function(go, dataIndex) bindMail(go, dataIndex) end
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
            counter.text = count .. " mails"
            hint.text = "4 older mails loaded"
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
    -- A picture only: it takes no touches.
    local function picture(name, parent, w, h, x, y, colour)
        local go = rect(name, parent, w, h, x, y, colour)
        go:GetComponent("Image").raycastTarget = false
        return go
    end
    local function text(name, parent, value, size, w, h, x, y, colour)
        local go = GameObject.new(name, "RectTransform")
        go.transform:SetParent(parent.transform, false)
        go.transform.sizeDelta = Vector2.new(w, h)
        go.transform.anchoredPosition = Vector2.new(x, y)
        local t = go:AddComponent("Text")
        t.text = value
        t.fontSize = size
        t.alignment = TextAnchor.MiddleCenter
        t.color = colour
        t.raycastTarget = false
        return t
    end
    -- The canvas draws under the toolkit's panels: the screen's background is here, in bands
    -- from dark at the bottom to a lighter blue at the top, and the middle of the gem's frame.
    local bands = 54
    for i = 0, bands - 1 do
        local t = (i + 0.5) / bands
        local h = 1080 / bands
        picture("Backdrop", canvasGo, 1920, h, 0, -540 + (i + 0.5) * h,
            Color.new(0.03 + 0.07 * t, 0.04 + 0.08 * t, 0.08 + 0.14 * t, 1))
    end
    picture("FrameFill", canvasGo, 428, 658, 600, -35, FRAME_FILL)
    local EMPTY = Color.new(0.22, 0.23, 0.32, 1)
    local slot = rect("Slot", canvasGo, 200, 200, 600, -160, EMPTY)
    -- The socket's inner well, drawn over the slot (the slot itself takes the drop).
    picture("Well", slot, 176, 176, 0, 0, Color.new(0.12, 0.13, 0.2, 1))
    local caption = text("Caption", slot, "Gem slot", 26, 180, 40, 0, 18, TEXT)
    local sub = text("Hint", slot, "drop a gem here", 18, 180, 30, 0, -20, MUTED)
    -- The gem set in the slot, shown once one is dropped in.
    local set = picture("SetGem", slot, 56, 56, 0, 36, Color.new(0.92, 0.22, 0.50, 1))
    set.transform.localRotation = Quaternion.Euler(0, 0, 45)
    picture("Shine", set, 22, 22, -10, 10, Color.new(1, 0.62, 0.80, 1))
    set:SetActive(false)
    local gem = rect("Gem", canvasGo, 120, 120, 600, 120, Color.new(0.30, 0.14, 0.26, 1))
    local icon = picture("Icon", gem, 76, 76, 0, 0, Color.new(0.92, 0.22, 0.50, 1))
    icon.transform.localRotation = Quaternion.Euler(0, 0, 45)
    picture("Shine", icon, 30, 30, -14, 14, Color.new(1, 0.62, 0.80, 1))
    text("Name", canvasGo, "Ruby", 20, 160, 28, 600, 40, TEXT)
    local drag = gem:AddComponent("UICanDrag")
    drag.target = icon.transform
    drag.onBeginDrag = function() log("gem: picked up") end
    drag.onEndDrag = function() log("gem: let go, back to its place") end
    local drop = slot:AddComponent("UICanDrop")
    local filled = false
    local function paint(hovered)
        local c = filled and Color.new(0.92, 0.22, 0.50, 1)
            or hovered and Color.new(0.4, 0.75, 0.45, 1) or EMPTY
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
        set:SetActive(true)
        caption.text = "Ruby set"
        caption.transform.anchoredPosition = Vector2.new(0, -30)
        sub.text = "+120 attack"
        sub.color = GOLD
        sub.transform.anchoredPosition = Vector2.new(0, -62)
        log("slot: " .. dragged.name .. " dropped in")
    end
end

-- A gold bar under the gem that a tween fills over two seconds.
local function gold(root)
    label(root, "GoldCaption", "Gold", 22, 120, 30, 400, -290, GOLD, 2)
    local value = label(root, "GoldValue", "0 / 5000", 20, 200, 30, 800, -290, TEXT, 2,
        UILabel.Alignment.Right)
    local track = panel(root, "GoldTrack", 400, 32, 600, -330, Color.new(0.30, 0.25, 0.12, 1), 1)
    track.border = Vector4.new(8, 8, 8, 8)
    local bar = widget(root, "GoldBar", "UITexture", 2, 20, 406, -330, UIWidget.Pivot.Left)
    bar.depth = 2
    bar.color = GOLD
    local tween = root.gameObject:AddComponent("UITween")
    local last = 0
    tween:To(function(v)
        bar.width = math.max(2, math.floor(v * 388 / 400))
        value.text = math.floor(v * 5000 / 400 + 0.5) .. " / 5000"
        if v >= 400 and last < 400 then log("gold: bar full") end
        last = v
    end, 0, 400, 2)
    log("gold: filling the bar")
end

-- The bar over the screen and the tabs under it.
local function frame(root)
    panel(root, "TopBar", 1880, 110, 0, 472, Color.new(0.10, 0.12, 0.21, 0.97), 0)
    label(root, "Screen", "Camp", 48, 400, 60, -900, 484, TEXT, 2).effectStyle =
        UILabel.Effect.Shadow
    label(root, "Season", "Season 3  \194\183  Day 12", 20, 400, 28, -898, 444, MUTED, 2)
    label(root, "Player", "Commander Aria  \194\183  Lv 27", 24, 500, 34, 900, 472, TEXT, 2,
        UILabel.Alignment.Right)
    panel(root, "Event", 1880, 48, 0, 352, Color.new(0.36, 0.24, 0.12, 1), 0)
    label(root, "EventText",
        "Lantern festival: double gold from every battle  \194\183  2 days left", 22, 1800, 34, 0,
        352, Color.new(1, 0.88, 0.6, 1), 2, UILabel.Alignment.Center)
    panel(root, "TabBar", 1880, 96, 0, -480, Color.new(0.10, 0.12, 0.21, 0.97), 0)
    local tabs = { "Camp", "Heroes", "Forge", "Arena", "Shop" }
    for i, name in ipairs(tabs) do
        local x = (i - 3) * 340
        local on = i == 1
        panel(root, "Tab", 300, 64, x, -480,
            on and Color.new(0.85, 0.62, 0.22, 1) or Color.new(0.20, 0.23, 0.36, 1), 1)
        label(root, "TabText", name, 24, 280, 40, x, -480,
            on and Color.new(0.16, 0.10, 0.02, 1) or MUTED, 2, UILabel.Alignment.Center)
    end
end

-- A white block and the card: rounded corners, a lighter rim, lighter towards the top.
local function makeTextures()
    white = Texture2D.new(2, 2)
    for x = 0, 1 do for y = 0, 1 do white:SetPixel(x, y, Color.new(1, 1, 1, 1)) end end
    white:Apply()
    local size, radius = 32, 10
    card = Texture2D.new(size, size)
    card.filterMode = 1
    card.wrapMode = 1
    for y = 0, size - 1 do
        for x = 0, size - 1 do
            local px, py = x + 0.5, y + 0.5
            local cx = math.min(math.max(px, radius), size - radius)
            local cy = math.min(math.max(py, radius), size - radius)
            local edge = radius - math.sqrt((px - cx) ^ 2 + (py - cy) ^ 2)
            local shade = edge < 2 and 1 or 0.80 + 0.12 * (y / (size - 1))
            card:SetPixel(x, y, Color.new(shade, shade, shade, clamp01(edge)))
        end
    end
    card:Apply()
end

function ListShowcase.Run()
    makeTextures()
    local rootGo = GameObject.new("Lists UI Root")
    local root = rootGo:AddComponent("UIRoot")
    root.manualHeight = 1080
    rootGo:AddComponent("UIPanel")
    local cam = GameObject.new("Camera")
    cam.transform:SetParent(rootGo.transform, false)
    cam:AddComponent("UICamera")
    frame(rootGo)
    local report = heroes(rootGo)
    inbox(rootGo)
    section(rootGo, 600, 440, "Drag the gem", Color.new(0.62, 0.30, 0.55, 1), true)
    gold(root)
    gemAndSlot()
    log("screen ready in frame " .. Time.frameCount)
    coroutine.start(function()
        coroutine.step(200)
        report()
    end)
end

return ListShowcase
