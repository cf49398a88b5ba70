-- Entry script of the demo game. It shows the shell's core at work on a real run: events
-- (by name and by number, through the scripts' dispatcher EVTM), repeating timers, a routine
-- that waits on a background thread job (unpacking a small archive made right here), a hex
-- dump of a binary record, and a script procedure driven by the game manager.

local bit = bit or require("bit")

local function log(text) Util.Log("demo: " .. text) end

-- The shell hands every event to EVTM.dispatch after its own handlers.
EVTM = { seen = 0 }
function EVTM.dispatch(key, param)
    EVTM.seen = EVTM.seen + 1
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

-- A small binary record: id (u32), level (u16), name length and name, big-endian like the
-- game server's frames.
local function record(id, level, name)
    local function be32(v)
        return string.char(bit.band(bit.rshift(v, 24), 0xFF), bit.band(bit.rshift(v, 16), 0xFF),
            bit.band(bit.rshift(v, 8), 0xFF), bit.band(v, 0xFF))
    end
    return be32(id) .. string.char(bit.rshift(level, 8), bit.band(level, 0xFF), #name) .. name
end

-- The demo's own procedure: counts its frames and reports once a second of game time.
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
            -- Everything has been shown: end the run like a player closing the app.
            if self.frames == 150 then
                log("all shown, quitting")
                Application.Quit()
            end
        end,
    }
end

Main = function()
    log("Main: the scripts have started (state " .. tostring(LuaHelper.GetGameManager():CurrentStateName()) .. ")")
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
                                { name = "records/hero.bin", data = record(7, 42, "Ayla") } })
        log("unpacking " .. #zip .. " bytes on a worker thread")
        local job = LuaUnzipHelper.StartUnzipThreadJob(zip, target)
        local frames = 0
        while job:KeepWaiting() do
            frames = frames + 1
            coroutine.step()
        end
        log("thread job finished after " .. frames .. " frames: success = " .. tostring(job.Current))
        log("readme.txt says: " .. Util.GetFileText(target .. "/readme.txt"):gsub("\n", ""))

        -- Hex-dump the record and send it as game-server message 1001.
        local hero = record(7, 42, "Ayla")
        for line in Hex.HexDump(hero, 16):gmatch("[^\n]+") do log("record | " .. line) end
        events:DispatchEvent(1001, hero)

        coroutine.wait(1)
        LuaHelper.GetGameManager():ChangeState("ProcDemo", nil, { "switched by the routine" })
    end)
end

-- `brakmor --battle-test` calls this instead of Main: the scripts run without any server.
MainBattleTest = function()
    log("battle test: IsTest = " .. tostring(IsTest) .. ", scripts running without a server")
end
