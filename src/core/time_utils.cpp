/*
 * Reads the time from one replaceable device clock and estimates the server's clock from it.
 * UpdateServerTime stores a pair, the server's seconds and the device's seconds at that moment,
 * and GetServerTime adds the device time passed since. The pair and the clock are static, so every
 * caller shares them.
 */
#include "core/time_utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/app_facade.h"
#include "core/event_def.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/time_interval.h"

namespace shell {

namespace {

std::function<double()>& DeviceClock() {
    static std::function<double()> clock;
    return clock;
}

unsigned DayOfMonth(std::int32_t epochSeconds) {
    using namespace std::chrono;
    // Floored, not truncated, so a time before the epoch stays in its own day: -1 gives day 31,
    // not day 1.
    const sys_days day = floor<days>(sys_seconds(seconds(epochSeconds)));
    return static_cast<unsigned>(year_month_day(day).day());
}

std::string TwoDigits(std::int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
    return buf;
}

}  // namespace

double TimeUtils::Now() {
    if (const auto& clock = DeviceClock()) return clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void TimeUtils::SetDeviceClock(std::function<double()> clock) {
    DeviceClock() = std::move(clock);
}

void TimeUtils::ResetServerTime() {
    _lastServerTime = 0;
    _lastLocalTime = 0;
}

std::int32_t TimeUtils::currentEpochTime() {
    return static_cast<std::int32_t>(std::trunc(Now()));
}

std::int32_t TimeUtils::ConvertDateTimeToEpochTime(DateTime dateTime) {
    using namespace std::chrono;
    // The cast drops the fraction toward zero: 1.9 s after the epoch gives 1, and 0.5 s before it
    // gives 0.
    return static_cast<std::int32_t>(duration_cast<seconds>(dateTime - epochTimeBegin).count());
}

DateTime TimeUtils::ConvertEpochTimeToDateTime(double epochTime) {
    using namespace std::chrono;
    // Rounded because a decimal fraction times 1e6 can land just below the whole microsecond.
    return epochTimeBegin + microseconds(static_cast<std::int64_t>(std::llround(epochTime * 1e6)));
}

double TimeUtils::getTimestamp() {
    return std::floor(Now() * 1000.0);
}

void TimeUtils::UpdateServerTime(std::int32_t serverTime, std::int32_t lastLocalTime) {
    // Zero stands for no record yet; no real day of the month is 0, so oldDay carries the same
    // meaning.
    const unsigned oldDay = _lastServerTime != 0 ? DayOfMonth(_lastServerTime) : 0;
    _lastServerTime = serverTime;
    if (oldDay != 0 && oldDay != DayOfMonth(serverTime)) {
        if (auto* events = AppFacade::Instance().GetManager<EventManager>(ManagerName::Event))
            events->DispatchEvent(EventDef::SYS_ANOTHER_DAY);
    }
    _lastLocalTime = lastLocalTime <= 0 ? currentEpochTime() : lastLocalTime;
}

// With server time 1000 recorded at device time 500, a device time of 530 gives 1030, and one set
// back to 490 still gives 1000. Before the first record both stored values are 0, so the result is
// the device time.
std::int32_t TimeUtils::GetServerTime() {
    const std::int64_t passed =
        std::max<std::int64_t>(0, std::int64_t{currentEpochTime()} - _lastLocalTime);
    return static_cast<std::int32_t>(_lastServerTime + passed);
}

bool TimeUtils::IsDateTimeInTimeInterval(const TimeInterval& timeInterval, DateTime dateTime) {
    return timeInterval.begin <= dateTime && dateTime <= timeInterval.end;
}

std::string TimeUtils::getTimeFormat(std::int64_t secondsBegin, std::int64_t secondsEnd) {
    const std::int64_t span = std::llabs(secondsEnd - secondsBegin);
    // A span of 3725 s gives "01:02:05".
    return TwoDigits(span / 3600) + ":" + TwoDigits(span / 60 % 60) + ":" + TwoDigits(span % 60);
}

std::string TimeUtils::getTimeFormatMinute(std::int64_t secondsBegin, std::int64_t secondsEnd) {
    const std::int64_t span = std::llabs(secondsEnd - secondsBegin);
    // Whole hours are left out: 3725 s gives "02:05".
    return TwoDigits(span / 60 % 60) + ":" + TwoDigits(span % 60);
}

}  // namespace shell
