#pragma once
// The scripts' view of the crash logger: its static fields under their own names
// (CrashLogger.sUserID = "42", CrashLogger.sIsTest = false ...), `instance`, and AddLog.

namespace bridge {
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class ClassTable;
class CrashLogger;

void BindCrashLoggerMembers(bridge::Class<CrashLogger>& c);
// The class table entries of the diagnostics folder.
void AddDiagnosticsClasses(ClassTable& t);

}  // namespace shell
