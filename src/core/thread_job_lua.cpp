/*
 * Binds the job handle for scripts, which may finish a job themselves; SetResult without an
 * argument finishes it with a default ScriptValue.
 */
#include "core/thread_job_lua.h"

#include "bridge/bridge.h"
#include "core/thread_job.h"

namespace shell {

void RegisterThreadJobLua(bridge::LuaState& lua) {
    bridge::Class<ThreadJob>(lua, "ThreadJob")
        .Method("KeepWaiting", &ThreadJob::KeepWaiting)
        .Property("Current", &ThreadJob::Current)
        .Method("SetResult", &ThreadJob::SetResult, bridge::Defaults(ScriptValue{}))
        .Method("Reset", &ThreadJob::Reset)
        .Property("JobID", &ThreadJob::JobID);
}

}  // namespace shell
