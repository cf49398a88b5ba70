/*
 * Checks the shell's time helpers against a clock set by hand, so each expected value can be
 * worked out exactly. A test assigns a device time, calls a static helper and compares the result,
 * covering formatting, conversion, intervals and the running server time. The helpers keep their
 * clock and server record in static state, which is why the fixture resets both before and after a
 * test. The later tests add an event manager, an engine stepped in fixed frames and a script VM,
 * to see the same helpers from listeners and scripts.
 */
#include "core/time_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/event_def.h"
#include "core/real_time.h"
#include "core/time_interval.h"
#include "engine/time.h"
#include "events_test_env.h"

namespace {

using shell::DateTime;
using shell::TimeUtils;
using namespace std::chrono;

// Every test runs on a device clock of its own and with no server time recorded.
class TimeUtilsTest : public ::testing::Test {
  protected:
    // The lambda reads deviceNow at each call, so a test moves the clock just by assigning that
    // field.
    TimeUtilsTest() {
        TimeUtils::ResetServerTime();
        TimeUtils::SetDeviceClock([this] { return deviceNow; });
    }
    // The installed clock points into this fixture, so it has to be taken out before the fixture
    // is gone.
    ~TimeUtilsTest() override {
        TimeUtils::SetDeviceClock({});
        TimeUtils::ResetServerTime();
    }

    // Seconds since 1970-01-01 00:00 UTC. Epoch(2024, 3, 9, 23) is 1'709'942'400 for midnight plus
    // 82'800, so 1'710'025'200. The result is 32 bits wide, which holds dates up to January 2038.
    static std::int32_t Epoch(int y, unsigned m, unsigned d, int hour = 0) {
        const sys_days date = year{y} / month{m} / std::chrono::day{d};
        return static_cast<std::int32_t>((date.time_since_epoch() + hours{hour}) / seconds{1});
    }

    // The fraction tells truncation from rounding: whole seconds must give 1'700'000'000, where
    // rounding would give 1'700'000'001.
    double deviceNow = 1'700'000'000.75;
};

TEST_F(TimeUtilsTest, DurationFormats) {
    struct Case {
        std::int64_t begin, end;
        const char* full;
        const char* minutes;
    };
    const std::vector<Case> cases = {
        {0, 3725, "01:02:05", "02:05"},  // 1 h 2 min 5 s
        {3725, 0, "01:02:05", "02:05"},  // either order
        {100, 100 + 25 * 3600, "25:00:00", "00:00"},
        {0, 0, "00:00:00", "00:00"},
        {0, 59, "00:00:59", "00:59"},
        {0, 100 * 3600 + 61, "100:01:01", "01:01"},
        {-10, 10, "00:00:20", "00:20"},
    };
    // Hours are not wrapped at a day, so 90'000 s reads "25:00:00". The minute form drops the
    // hours rather than turning them into minutes, so the same span reads "00:00".
    for (const auto& c : cases) {
        EXPECT_EQ(TimeUtils::getTimeFormat(c.begin, c.end), c.full) << c.begin << " " << c.end;
        EXPECT_EQ(TimeUtils::getTimeFormatMinute(c.begin, c.end), c.minutes)
            << c.begin << " " << c.end;
    }
}

TEST_F(TimeUtilsTest, EpochConversionsTruncateTowardZero) {
    EXPECT_EQ(TimeUtils::currentEpochTime(), 1'700'000'000);
    // Milliseconds keep the fraction that whole seconds lose: 0.75 s becomes the final 750.
    EXPECT_DOUBLE_EQ(TimeUtils::getTimestamp(), 1'700'000'000'750.0);
    EXPECT_EQ(TimeUtils::ConvertDateTimeToEpochTime(TimeUtils::epochTimeBegin), 0);
    EXPECT_EQ(TimeUtils::ConvertDateTimeToEpochTime(TimeUtils::ConvertEpochTimeToDateTime(86400.9)),
              86400);
    // A negative value separates truncation from rounding down, which would give -2 here.
    EXPECT_EQ(TimeUtils::ConvertDateTimeToEpochTime(TimeUtils::ConvertEpochTimeToDateTime(-1.5)),
              -1);
    const DateTime newYear = sys_days{year{2024} / 1 / 1};
    EXPECT_EQ(TimeUtils::ConvertDateTimeToEpochTime(newYear), 1'704'067'200);
    EXPECT_EQ(TimeUtils::ConvertEpochTimeToDateTime(1'704'067'200), newYear);
}

TEST_F(TimeUtilsTest, IntervalsIncludeBothEnds) {
    // A default interval reaches from the epoch to the largest DateTime, so it accepts both
    // extremes.
    shell::TimeInterval all;
    EXPECT_TRUE(TimeUtils::IsDateTimeInTimeInterval(all, TimeUtils::epochTimeBegin));
    EXPECT_TRUE(TimeUtils::IsDateTimeInTimeInterval(all, DateTime::max()));

    shell::TimeInterval day{TimeUtils::ConvertEpochTimeToDateTime(1000),
                            TimeUtils::ConvertEpochTimeToDateTime(2000)};
    EXPECT_TRUE(TimeUtils::IsDateTimeInTimeInterval(day, day.begin));
    EXPECT_TRUE(TimeUtils::IsDateTimeInTimeInterval(day, day.end));
    // One microsecond outside is already too far, so the bounds are not compared in whole seconds.
    EXPECT_FALSE(TimeUtils::IsDateTimeInTimeInterval(day, day.begin - microseconds(1)));
    EXPECT_FALSE(TimeUtils::IsDateTimeInTimeInterval(day, day.end + microseconds(1)));
}

TEST_F(TimeUtilsTest, ServerTimeRunsOnTheDeviceClockAndNeverBackward) {
    // Records server time 5000 as belonging to device time 1000. At 1010.2 the 10.2 s passed give
    // 5010; at 400 the difference is -600, and the result stays at 5000 instead of falling to
    // 4400.
    TimeUtils::UpdateServerTime(5000, 1000);
    deviceNow = 1010.2;
    EXPECT_EQ(TimeUtils::GetServerTime(), 5010);
    deviceNow = 400;  // clock set back before the record
    EXPECT_EQ(TimeUtils::GetServerTime(), 5000);

    // No local time given: the device's now is recorded.
    deviceNow = 2000;
    TimeUtils::UpdateServerTime(9000, 0);
    deviceNow = 2030;
    EXPECT_EQ(TimeUtils::GetServerTime(), 9030);
    // A negative local time also means the device's now, 2030, so nothing has passed yet. Taken
    // literally, -5 would add 2035 s and give 11'135.
    TimeUtils::UpdateServerTime(9100, -5);
    EXPECT_EQ(TimeUtils::GetServerTime(), 9100);
}

TEST_F(TimeUtilsTest, AChangedServerDayIsAnnouncedAfterTheFirstRecord) {
    eventstest::ManagerEnv env;
    int announced = 0;
    env.events->RegisterEvent(shell::EventDef::SYS_ANOTHER_DAY, [&](const shell::ScriptValue& p) {
        EXPECT_TRUE(p.IsNone());
        ++announced;
    });
    // The steps are 23:00 and 23:30 on 9 March, then 00:01 on 10 March, so only the third crosses
    // midnight UTC.
    TimeUtils::UpdateServerTime(Epoch(2024, 3, 9, 23), 1);  // first record: never
    EXPECT_EQ(announced, 0);
    TimeUtils::UpdateServerTime(Epoch(2024, 3, 9, 23) + 1800, 1);  // same UTC day
    EXPECT_EQ(announced, 0);
    TimeUtils::UpdateServerTime(Epoch(2024, 3, 10, 0) + 60, 1);  // next day
    EXPECT_EQ(announced, 1);
    // Only the day of the month counts: the same day a month later is not a change.
    TimeUtils::UpdateServerTime(Epoch(2024, 4, 10, 5), 1);
    EXPECT_EQ(announced, 1);
}

TEST_F(TimeUtilsTest, RealTimeIgnoresTheTimeScale) {
    // Frames last 0.25 s of real time. Four of them add 1.0 to the real time even at half scale,
    // while the scaled delta drops to 0.125.
    eventstest::ManagerEnv env(0.25);
    env.Frames(1);
    engine::Time::SetTimeScale(0.5);
    const double before = shell::RealTime::time();
    env.Frames(4);
    EXPECT_DOUBLE_EQ(shell::RealTime::deltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(shell::RealTime::time() - before, 1.0);
    EXPECT_DOUBLE_EQ(engine::Time::DeltaTime(), 0.125);
}

TEST_F(TimeUtilsTest, ScriptsReachTheTimeUtilities) {
    eventstest::ScriptVm vm;
    // currentEpochTime and RealTime.time are read as fields here, though C++ calls them as
    // functions. The device clock stands 0.75 s past the recorded local time, and that fraction is
    // dropped, so server comes out as 100.
    vm.Run(R"(
        now = TimeUtils.currentEpochTime
        fmt = TimeUtils.getTimeFormat(3725, 0)
        short = TimeUtils.getTimeFormatMinute(0, 3725)
        TimeUtils.UpdateServerTime(100, 1700000000)
        server = TimeUtils.GetServerTime()
        local d = TimeUtils.ConvertEpochTimeToDateTime(86400)
        back = TimeUtils.ConvertDateTimeToEpochTime(d)
        inAll = TimeUtils.IsDateTimeInTimeInterval(TimeInterval.new(), d)
        zero = TimeUtils.ConvertDateTimeToEpochTime(TimeUtils.epochTimeBegin)
        real = RealTime.time
    )");
    EXPECT_EQ(vm.lua.Get<int>("now"), 1'700'000'000);
    EXPECT_EQ(vm.lua.Get<std::string>("fmt"), "01:02:05");
    EXPECT_EQ(vm.lua.Get<std::string>("short"), "02:05");
    EXPECT_EQ(vm.lua.Get<int>("server"), 100);
    EXPECT_EQ(vm.lua.Get<int>("back"), 86400);
    EXPECT_TRUE(vm.lua.Get<bool>("inAll"));
    EXPECT_EQ(vm.lua.Get<int>("zero"), 0);
}

}  // namespace
