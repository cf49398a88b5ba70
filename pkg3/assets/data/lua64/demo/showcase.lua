-- The shell's core at work, shown by both versions of the demo's Main.lua: events (by name
-- and by number, through the scripts' dispatcher EVTM), repeating timers, a routine that
-- waits on a background thread job (unpacking a small archive made right here), a hex dump
-- of a binary record, and a script procedure driven by the game manager.

local bit = bit or require("bit")

local Showcase = {}

local function log(text) Util.Log("demo: " .. text) end
Showcase.log = log

-- The shell hands every event to EVTM.dispatch after its own handlers. A script part that
-- wants an event for itself registers a handler here; the rest is logged.
EVTM = { seen = 0, handlers = {} }
function EVTM.On(key, handler) EVTM.handlers[key] = handler end
function EVTM.dispatch(key, param)
    EVTM.seen = EVTM.seen + 1
    local handler = EVTM.handlers[key]
    if handler then return handler(param) end
    local shown = type(param) == "string" and ("'" .. param:gsub("[^%g ]", ".") .. "'") or tostring(param)
    log("EVTM.dispatch " .. tostring(key) .. " " .. shown)
end

-- A stored (uncompressed) zip archive of the given files, so the demo needs no data files.
local crcTable = {}
for i = 0, 255 do
    local c = i
    for _ = 1, 8 do
        if bit.band(c, 1) ~= 0 then c = bit.bxor(0xEDB88320, bit.rshift(c, 1)) else c = bit.rshift(c, 1) end
    end
    crcTable[i] = c
end
local function crc32(s)
    local c = 0xFFFFFFFF
    for i = 1, #s do c = bit.bxor(crcTable[bit.band(bit.bxor(c, s:byte(i)), 0xFF)], bit.rshift(c, 8)) end
    return bit.bnot(c)
end
local function u16(v) return string.char(bit.band(v, 0xFF), bit.band(bit.rshift(v, 8), 0xFF)) end
local function u32(v) return u16(bit.band(v, 0xFFFF)) .. u16(bit.band(bit.rshift(v, 16), 0xFFFF)) end
local function storedZip(files)
    local parts, central, offset = {}, {}, 0
    for _, f in ipairs(files) do
        local crc, n = crc32(f.data), #f.data
        local header = "PK\3\4" .. u16(20) .. u16(0) .. u16(0) .. u16(0) .. u16(0x21) .. u32(crc) .. u32(n) .. u32(n)
            .. u16(#f.name) .. u16(0) .. f.name
        parts[#parts + 1] = header .. f.data
        central[#central + 1] = "PK\1\2" .. u16(20) .. u16(20) .. u16(0) .. u16(0) .. u16(0) .. u16(0x21) .. u32(crc)
            .. u32(n) .. u32(n) .. u16(#f.name) .. u16(0) .. u16(0) .. u16(0) .. u16(0) .. u32(0) .. u32(offset) .. f.name
        offset = offset + #header + n
    end
    local directory = table.concat(central)
    return table.concat(parts) .. directory .. "PK\5\6" .. u16(0) .. u16(0) .. u16(#files) .. u16(#files)
        .. u32(#directory) .. u32(offset) .. u16(0)
end

-- Big-endian integers, the byte order of the game server's frames.
function Showcase.be32(v)
    return string.char(bit.band(bit.rshift(v, 24), 0xFF), bit.band(bit.rshift(v, 16), 0xFF),
        bit.band(bit.rshift(v, 8), 0xFF), bit.band(v, 0xFF))
end

-- A small binary record: id (u32), level (u16), name length and name.
function Showcase.record(id, level, name)
    return Showcase.be32(id) .. string.char(bit.rshift(level, 8), bit.band(level, 0xFF), #name) .. name
end

function Showcase.hexLines(bytes, prefix)
    for line in Hex.HexDump(bytes, 16):gmatch("[^\n]+") do log(prefix .. " | " .. line) end
end

-- The demo's own procedure: counts its frames, reports every 50, and after 150 calls the
-- `finish` given to Showcase.Run.
local finish = function() end
ProcDemo = {}
ProcDemo.new = function()
    return {
        __cname = "ProcDemo",
        frames = 0,
        onBegin = function(self, params)
            log("ProcDemo began with '" .. tostring(params[1]) .. "'")
        end,
        process = function(self)
            self.frames = self.frames + 1
            if self.frames % 50 == 0 then log("ProcDemo frame " .. self.frames) end
            if self.frames == 150 then finish() end
        end,
    }
end

-- Shows everything, then switches to ProcDemo, which calls `done` (default: quit the app
-- like a player closing it).
function Showcase.Run(done)
    finish = done or function()
        log("all shown, quitting")
        Application.Quit()
    end
    local events = LuaHelper.GetEventManager()
    local timers = LuaHelper.GetTimerManager()

    -- A text asset out of the demo/texts bundle, which the init procedure's manifest lists.
    local greeting = LuaHelper.GetResourceManager():LoadAsset("demo/texts", "greeting", "TextAsset")
    log("bundle demo/texts says: " .. (greeting and greeting.text:gsub("\n", "") or "(nothing)"))

    -- Events by name and by number; the handlers run, then EVTM.dispatch.
    events:RegisterEvent("demo_greeting", function(param) log("handler got demo_greeting: " .. tostring(param)) end)
    events:RegisterEvent(1001, function(param) log("handler got message 1001 (" .. #param .. " bytes)") end)
    events:DispatchEvent("demo_greeting", "hello from Main")

    -- A timer every half second, four times, and one that fires once after two seconds.
    local ticks = 0
    timers:SetInterval(function()
        ticks = ticks + 1
        log("timer tick " .. ticks)
    end, 0.5, 4)
    timers:SetInterval(function() log("the two-second timer fired") end, 2, 1)

    -- A routine that waits on a background job: unpack an archive made here.
    coroutine.start(function()
        local target = Util.DataPath .. "demo_unzip"
        local zip = storedZip({ { name = "readme.txt", data = "Brakmor demo archive\n" },
                                { name = "records/hero.bin", data = Showcase.record(7, 42, "Ayla") } })
        log("unpacking " .. #zip .. " bytes on a worker thread")
        local job = LuaUnzipHelper.StartUnzipThreadJob(zip, target)
        local frames = 0
        while job:KeepWaiting() do
            frames = frames + 1
            coroutine.step()
        end
        log("thread job finished after " .. frames .. " frames: success = " .. tostring(job.Current))
        log("readme.txt says: " .. Util.GetFileText(target .. "/readme.txt"):gsub("\n", ""))

        -- Hex-dump the record and raise it as message 1001, as if the game server had sent it.
        local hero = Showcase.record(7, 42, "Ayla")
        Showcase.hexLines(hero, "record")
        events:DispatchEvent(1001, hero)

        coroutine.wait(1)
        LuaHelper.GetGameManager():ChangeState("ProcDemo", nil, { "switched by the routine" })
    end)
end

return Showcase
