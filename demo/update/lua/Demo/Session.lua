-- A short game session, new with resource version 2: ask the central gateway for the server
-- list, connect to the game server it names, exchange a few request/answer messages, post a
-- command to the game server's gateway, and close the connection. Every wait is bounded in wall-clock
-- seconds, so a server that never answers ends the session with an error instead of a hang.

local Showcase = require("Demo.Showcase")
local log = Showcase.log

local Session = {}

local WAIT_SECONDS = 10

-- Runs routine frames until `done()` holds; raises an error naming `what` after the limit.
local function waitUntil(what, done)
    local deadline = os.time() + WAIT_SECONDS
    while not done() do
        if os.time() > deadline then error(what .. " did not happen within " .. WAIT_SECONDS .. " s", 0) end
        coroutine.step()
    end
end

local function unescape(text)
    return (text:gsub("%%(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end))
end

local function beNumber(bytes)
    local n = 0
    for i = 1, #bytes do n = n * 256 + bytes:byte(i) end
    return n
end

local function describe(value)
    if type(value) ~= "table" then return tostring(value) end
    local keys = {}
    for k in pairs(value) do keys[#keys + 1] = tostring(k) end
    table.sort(keys)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. describe(value[k]) end
    return "{" .. table.concat(parts, ", ") .. "}"
end

local function codeName(code)
    for name, value in pairs(ErrorCode) do
        if value == code and type(name) == "string" and name:find("^CODE_") then return name end
    end
    return "code " .. tostring(code)
end

-- Posts `body` to `url` through the HTTP manager and waits for the answer, parsed.
local function post(url, body)
    local loader = LuaHelper.GetHttpManager():Post(url, body, false, WAIT_SECONDS * 1000)
    waitUntil("the answer from " .. url, function() return not loader:KeepWaiting() end)
    if loader.Current == nil then error("no answer from " .. url .. ": " .. tostring(loader.error), 0) end
    return ResponseVO.new(loader.Current)
end

local function envelope(command)
    return '{"tUri":"Command.sendCommand","args":{"userid":"","sessionid":"","commands":['
        .. command:DumpJson() .. ']}}'
end

-- The game server's answers are matched to the waiting requests by message id here; the
-- shell itself does no matching.
local function answerOn(id, request) EVTM.On(id, function(body) request:SetMessage(body) end) end

-- Plays the session; answers what the game screen shows of it.
function Session.Play()
    local summary = {}
    -- The HTTP manager's own events are covered by the lines below.
    for _, key in ipairs({ "event_start_php_req", "event_end_php_req", "EVENT_START_PHP_REQ", "EVENT_END_PHP_REQ" }) do
        EVTM.On(key, function() end)
    end
    EVTM.On("event_error_php_req", function(p) log("gateway request failed: " .. describe(p[4])) end)

    -- 0. An error reported on purpose: the crash logger uploads it, with who and where the
    -- player is, to the error-collection endpoint while the session goes on.
    CrashLogger.sUserID = "10001"
    CrashLogger.sServerID = "1"
    CrashLogger.sVersion = "2"
    log("reporting an error on purpose; the crash logger uploads it to " .. CrashLogger.server)
    Debug.LogError("demo: an error reported on purpose, to show the crash logger")

    -- 1. The server list from the central gateway.
    log("asking the central gateway " .. HostConfig.centerHost .. " for the server list")
    -- As this client: resource version 2, client build 190, platform 1 (not iOS).
    local list = post(HostConfig.centerHost, CommandEnvelope.ServerListRequest(2, 190, 1))
    if list:GetErrorCode() ~= ErrorCode.CODE_OK then error("server list refused: " .. codeName(list:GetErrorCode()), 0) end
    local server = list:GetContent().servers["1"]
    if server == nil then error("the server list names no server", 0) end
    local gameGateway = unescape(server.host)
    summary.server = tostring(server.name)
    summary.address = server.ip .. ":" .. server.port
    log("server 1 is '" .. tostring(server.name) .. "': game server " .. server.ip .. ":" .. server.port
        .. ", gateway " .. gameGateway)

    -- 2. The game server.
    local nm = LuaHelper.GetNetworkManager()
    local connected, disconnected = false, false
    EVTM.On("sys_tcp_connect_success", function() connected = true end)
    EVTM.On("sys_tcp_disconnected", function() disconnected = true end)
    nm:Connect(server.ip, server.port)
    waitUntil("the connection to the game server", function()
        if disconnected then error("the game server refused the connection", 0) end
        return connected
    end)
    log("connected to the game server")

    -- The server's clock: request 10, answer 11 with the time in milliseconds.
    local clock = nm:SendRequestMsg(10, "", WAIT_SECONDS)
    answerOn(11, clock)
    waitUntil("the answer to the time request", function() return not clock:KeepWaiting() end)
    if clock.Current == nil then error("the time request timed out", 0) end
    local ms = beNumber(clock.Current)
    summary.serverTime = os.date("!%Y-%m-%d %H:%M:%S UTC", math.floor(ms / 1000))
    log(string.format("request %d (message 10): the server time is %s.%03d UTC", clock.RequestID,
        os.date("!%Y-%m-%d %H:%M:%S", math.floor(ms / 1000)), ms % 1000))

    -- Notices: request 200 for three of them, each arriving as message 201.
    local notices = {}
    local noticeRequest = nm:SendRequestMsg(200, Showcase.be32(3), WAIT_SECONDS)
    EVTM.On(201, function(body)
        notices[#notices + 1] = body
        log("notice " .. #notices .. " of 3 arrived: '" .. body .. "'")
        if #notices == 3 then noticeRequest:SetMessage(body) end
    end)
    waitUntil("three notices", function() return not noticeRequest:KeepWaiting() end)
    if #notices ~= 3 then error("only " .. #notices .. " notices arrived", 0) end
    summary.notices = notices

    -- A binary hero record, echoed by the server byte for byte.
    local hero = Showcase.record(7, 42, "Ayla")
    local echo = nm:SendRequestMsg(2001, hero, WAIT_SECONDS)
    answerOn(2001, echo)
    waitUntil("the echo of the hero record", function() return not echo:KeepWaiting() end)
    if echo.Current ~= hero then error("the hero record came back altered", 0) end
    log("request " .. echo.RequestID .. " (message 2001): the hero record came back intact, " .. #hero .. " bytes")
    summary.hero = "Ayla, id 7, level 42 (" .. #hero .. " bytes, echoed intact)"
    Showcase.hexLines(echo.Current, "echo")

    -- 3. A command through the game server's gateway, and one it refuses.
    local levelUp = NetCommand.new("HeroService", "levelUp"):AddParam("heroId", 7):AddParam("name", "Ayla")
    local answer = post(gameGateway, envelope(levelUp))
    local content = answer:GetContent()
    log("gateway answered " .. codeName(answer:GetErrorCode()) .. " to command " .. tostring(content.cid) .. " "
        .. tostring(content.class) .. "." .. tostring(content.method) .. " with args " .. describe(content.args))
    summary.levelUp = codeName(answer:GetErrorCode()) .. " for " .. tostring(content.class) .. "."
        .. tostring(content.method)
    local refused = NetCommand.new("HeroService", "levelUp"):AddParam("errorcode", ErrorCode.CODE_SESSION_INVALID)
    local refusal = post(gameGateway, envelope(refused))
    if refusal:GetErrorCode() ~= ErrorCode.CODE_SESSION_INVALID then
        error("the refused command came back with " .. codeName(refusal:GetErrorCode()), 0)
    end
    log("gateway refused the second command with " .. codeName(refusal:GetErrorCode()) .. ", as asked")
    summary.refusal = codeName(refusal:GetErrorCode()) .. ", as asked"

    -- 4. Goodbye: the client ends the connection (Close raises no event of its own).
    nm:Close()
    if nm.IsConnected then error("the connection is still open after Close", 0) end
    log("closed the connection to the game server")
    return summary
end

return Session
