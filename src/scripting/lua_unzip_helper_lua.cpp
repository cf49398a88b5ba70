/*
 * Exposes the three extraction calls to scripts, turning an optional script function into the C++
 * progress callback. The two worker calls move the archive bytes into the job, while the
 * synchronous one only lends them, since it is done with them when it returns.
 */
#include "scripting/lua_unzip_helper_lua.h"

#include <string>

#include "bridge/bridge.h"
#include "core/thread_job.h"
#include "scripting/lua_unzip_helper.h"

namespace shell {

namespace {

// Made and released on the main thread, the only place the script function is touched.
LuaUnzipHelper::ProgressCallback ToCallback(const bridge::LuaFunction& f) {
    // An empty callback is what the helper tests for before calling. Wrapping an invalid function
    // would give a callback that looks set and fails at the first progress report.
    if (!f.IsValid()) return {};
    // The copy of f keeps the script function referenced for as long as the callback exists.
    return [f](double progress) { f.Call<void>(progress); };
}

}  // namespace

void RegisterLuaUnzipHelperLua(bridge::LuaState& lua) {
    bridge::Class<LuaUnzipHelper>(lua, "LuaUnzipHelper")
        .Static("StartUnzipJob",
                [](base::Bytes zipContent, const std::string& releasePath) {
                    return LuaUnzipHelper::StartUnzipJob(std::move(zipContent), releasePath);
                })
        .Static(
            "StartUnzipThreadJob",
            [](base::Bytes zipContent, const std::string& releasePath,
               bridge::LuaFunction progressCallBack) {
                return LuaUnzipHelper::StartUnzipThreadJob(std::move(zipContent), releasePath,
                                                           ToCallback(progressCallBack));
            },
            bridge::Defaults(bridge::LuaFunction{}))
        .Static(
            "StartUnzipJobSync",
            [](const base::Bytes& zipContent, const std::string& releasePath,
               bridge::LuaFunction progressCallBack) {
                return LuaUnzipHelper::StartUnzipJobSync(zipContent, releasePath,
                                                         ToCallback(progressCallBack));
            },
            bridge::Defaults(bridge::LuaFunction{}));
}

}  // namespace shell
