#pragma once
// Dates and epoch seconds, the game server's clock kept as an offset from the device clock,
// and countdown formats. Dates are UTC; the epoch is 1970-01-01 00:00:00.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace shell {

using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

struct TimeInterval;

class TimeUtils {
  public:
    static inline const DateTime epochTimeBegin{};

    // Whole seconds from the epoch to now, truncated toward zero.
    static std::int32_t currentEpochTime();
    static std::int32_t ConvertDateTimeToEpochTime(DateTime dateTime);
    static DateTime ConvertEpochTimeToDateTime(double epochTime);
    // Milliseconds from the epoch to now.
    static double getTimestamp();

    // Records the server's time; a change of its UTC day of the month (after the first
    // record) dispatches "sys_another_day". A lastLocalTime of 0 or less means now.
    static void UpdateServerTime(std::int32_t serverTime, std::int32_t lastLocalTime);
    // The recorded server time plus the device time passed since; never runs backward.
    static std::int32_t GetServerTime();

    static bool IsDateTimeInTimeInterval(const TimeInterval& timeInterval, DateTime dateTime);
    // |end - begin| seconds as "HH:MM:SS" (hours may take more digits) and "MM:SS".
    static std::string getTimeFormat(std::int64_t secondsBegin, std::int64_t secondsEnd);
    static std::string getTimeFormatMinute(std::int64_t secondsBegin, std::int64_t secondsEnd);

    // The device clock as seconds since the epoch; empty restores the system clock. Lets tests
    // and tools run the server-time estimate on a clock of their own.
    static void SetDeviceClock(std::function<double()> clock);
    // Forgets the recorded server time (as at process start).
    static void ResetServerTime();

  private:
    static double Now();
    static inline std::int32_t _lastServerTime = 0;
    static inline std::int32_t _lastLocalTime = 0;
};

}  // namespace shell
