/*
 * Gives scripts the static time functions, the date types these take and return, and the RealTime
 * clock.
 */
#include "core/time_utils_lua.h"

#include "bridge/bridge.h"
#include "core/real_time.h"
#include "core/time_interval.h"
#include "core/time_utils.h"

namespace shell {

void RegisterTimeUtilsLua(bridge::LuaState& lua) {
    // Bound without members: scripts get dates from TimeUtils or an interval's fields and pass
    // them on.
    bridge::Class<DateTime>(lua, "DateTime");
    // A new interval covers all dates until its ends are set. Since "end" is a Lua keyword,
    // scripts must write interval["end"].
    bridge::Class<TimeInterval>(lua, "TimeInterval")
        .Constructor<>()
        .Field("begin", &TimeInterval::begin)
        .Field("end", &TimeInterval::end);

    // The epoch time is a property, read without a call, while getTimestamp is a function. Neither
    // SetDeviceClock nor ResetServerTime is bound here.
    bridge::Class<TimeUtils>(lua, "TimeUtils")
        .StaticFieldReadOnly("epochTimeBegin", &TimeUtils::epochTimeBegin)
        .StaticProperty("currentEpochTime", &TimeUtils::currentEpochTime)
        .Static("ConvertDateTimeToEpochTime", &TimeUtils::ConvertDateTimeToEpochTime)
        .Static("ConvertEpochTimeToDateTime", &TimeUtils::ConvertEpochTimeToDateTime)
        .Static("getTimestamp", &TimeUtils::getTimestamp)
        .Static("UpdateServerTime", &TimeUtils::UpdateServerTime)
        .Static("GetServerTime", &TimeUtils::GetServerTime)
        .Static("IsDateTimeInTimeInterval", &TimeUtils::IsDateTimeInTimeInterval)
        .Static("getTimeFormat", &TimeUtils::getTimeFormat)
        .Static("getTimeFormatMinute", &TimeUtils::getTimeFormatMinute);

    bridge::Class<RealTime>(lua, "RealTime")
        .StaticProperty("time", &RealTime::time)
        .StaticProperty("deltaTime", &RealTime::deltaTime);
}

}  // namespace shell
