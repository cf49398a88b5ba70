-- Script routines that wait across frames. coroutine.start runs a function as a routine at
-- once, up to its first wait; the host's per-frame tick (bridge::RoutineScheduler on the C++
-- side) resumes it when its wait is over: first the routines waiting for frames, then those
-- whose time has passed or whose waitable no longer keeps them waiting, in start order.
-- A routine that waits within a tick is not resumed again in that tick.

local create, resume, yield, status, running =
  coroutine.create, coroutine.resume, coroutine.yield, coroutine.status, coroutine.running
local traceback = debug.traceback
local pcall, type, tostring, error, setmetatable = pcall, type, tostring, error, setmetatable

local M = {}

local entries = {}                                    -- live routines in start order
local byThread = setmetatable({}, { __mode = "k" })  -- thread -> its entry
local tickNo = 0

local function finish(e)
  e.done = true
  byThread[e.co] = nil
end

-- Resumes one routine; returns an error record when it failed.
local function run(e, ...)
  e.kind = nil
  local ok, err = resume(e.co, ...)
  if not ok then
    finish(e)
    return { message = tostring(err), traceback = traceback(e.co) }
  end
  if status(e.co) == "dead" then
    finish(e)
  elseif e.kind == nil then
    -- A plain coroutine.yield() waits one frame.
    e.kind, e.frames, e.tick = "frame", 1, tickNo
  end
  return nil
end

local function current(what)
  local co = running()
  local e = co and byThread[co]
  if not e or e.done then
    error("coroutine." .. what .. " must be called inside a routine started by coroutine.start", 3)
  end
  return e
end

local function keepWaiting(w)
  local kw = w.KeepWaiting
  if type(kw) == "function" then return kw(w) end
  return kw
end

function coroutine.start(f, ...)
  if type(f) ~= "function" then error("coroutine.start expects a function", 2) end
  local co = create(f)
  local e = { co = co }
  byThread[co] = e
  entries[#entries + 1] = e
  local failure = run(e, ...)
  if failure then error(failure.message, 0) end
  return co
end

-- Waits `seconds` of scaled time, counted from the next tick.
function coroutine.wait(seconds)
  local e = current("wait")
  e.kind, e.remaining, e.tick = "time", seconds or 0, tickNo
  return yield()
end

-- Waits `frames` ticks (one by default).
function coroutine.step(frames)
  local e = current("step")
  e.kind, e.frames, e.tick = "frame", frames or 1, tickNo
  return yield()
end

-- Waits until waitable:KeepWaiting() (or a KeepWaiting field) is false.
function coroutine.waitfor(waitable)
  local e = current("waitfor")
  if waitable == nil then error("coroutine.waitfor expects a waitable", 2) end
  e.kind, e.waitable, e.tick = "wait", waitable, tickNo
  return yield()
end

function coroutine.stop(co)
  local e = co and byThread[co]
  if e then finish(e) end
end

-- One frame: returns nil, or a list of { message, traceback } of routines that failed.
function M.tick(dt)
  tickNo = tickNo + 1
  local errors
  local n = #entries
  for i = 1, n do
    local e = entries[i]
    if not e.done and e.kind == "frame" and e.tick < tickNo then
      e.frames = e.frames - 1
      if e.frames <= 0 then
        local f = run(e)
        if f then errors = errors or {}; errors[#errors + 1] = f end
      end
    end
  end
  for i = 1, n do
    local e = entries[i]
    if not e.done and e.tick < tickNo then
      local due = false
      if e.kind == "time" then
        e.remaining = e.remaining - dt
        due = e.remaining <= 0
      elseif e.kind == "wait" then
        local ok, keep = pcall(keepWaiting, e.waitable)
        if not ok then
          finish(e)
          errors = errors or {}
          errors[#errors + 1] = { message = tostring(keep), traceback = traceback(e.co) }
        else
          due = not keep
        end
      end
      if due then
        e.waitable = nil
        local f = run(e)
        if f then errors = errors or {}; errors[#errors + 1] = f end
      end
    end
  end
  local j = 0
  for i = 1, #entries do
    local e = entries[i]
    entries[i] = nil
    if not e.done then
      j = j + 1
      entries[j] = e
    end
  end
  return errors
end

-- Marks every routine stopped; the next tick drops them (safe to call from inside one).
function M.stopall()
  for i = 1, #entries do finish(entries[i]) end
end

function M.count()
  local c = 0
  for i = 1, #entries do
    if not entries[i].done then c = c + 1 end
  end
  return c
end

return M
