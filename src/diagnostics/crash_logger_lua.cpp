/*
 * Exposes the crash logger to the scripts: one function lists its members, the other registers it
 * as a component class with that list.
 */
#include "diagnostics/crash_logger_lua.h"

#include "bridge/class.h"
#include "core/class_table_lua.h"
#include "diagnostics/crash_logger.h"

namespace shell {

void BindCrashLoggerMembers(bridge::Class<CrashLogger>& c) {
    // `instance` is given a getter only. sIsTest goes through SetIsTest rather than binding the
    // flag, so that the engine log and HttpManager switch with it.
    c.StaticProperty("instance", [] { return CrashLogger::instance(); })
        .StaticField("sBundleID", &CrashLogger::sBundleID)
        .StaticField("sUserID", &CrashLogger::sUserID)
        .StaticField("sServerID", &CrashLogger::sServerID)
        .StaticField("sInitSuccess", &CrashLogger::sInitSuccess)
        .StaticField("sVersion", &CrashLogger::sVersion)
        .StaticField("server", &CrashLogger::server)
        .StaticProperty(
            "sIsTest", [] { return CrashLogger::sIsTest(); },
            [](bool on) { CrashLogger::SetIsTest(on); })
        .Method("AddLog", &CrashLogger::AddLog);
}

void AddDiagnosticsClasses(ClassTable& t) {
    t.Component<CrashLogger>(&BindCrashLoggerMembers);
}

}  // namespace shell
