// The frame-rate meter: the published value is the median of a window's per-frame rates
// (plus the window's starting 0), never an average, and appears only when a window completes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/fps_calculator.h"
#include "support/test_support.h"

namespace {

using shell::FPSCalculator;

void Feed(FPSCalculator& meter, int frames, float deltaTime) {
    for (int i = 0; i < frames; ++i) meter.Tick(deltaTime);
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

struct WindowCase {
    const char* name;
    std::function<void(FPSCalculator&)> feed;  // exactly one window of 200 frames
    int published;
};

class FPSCalculatorWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FPSCalculatorWindowTest, PublishesTheMedianOfTheWindow) {
    FPSCalculator meter;
    GetParam().feed(meter);
    EXPECT_EQ(meter.MediumFps(), GetParam().published);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FPSCalculatorWindowTest,
    ::testing::Values(WindowCase{"Steady60", [](FPSCalculator& m) { Feed(m, 200, 0.0166f); }, 60},
                      WindowCase{"OneLongFrameAmongSixty",
                                 [](FPSCalculator& m) {
                                     Feed(m, 199, 0.0166f);
                                     Feed(m, 1, 1.0f);
                                 },
                                 60},
                      WindowCase{"OneLongFrameFirst",
                                 [](FPSCalculator& m) {
                                     Feed(m, 1, 1.0f);
                                     Feed(m, 199, 0.0166f);
                                 },
                                 60},
                      // With the window's 0 in the lower half, 30 is the middle of 201 values.
                      WindowCase{"ThirtyThenSixty",
                                 [](FPSCalculator& m) {
                                     Feed(m, 100, 0.0333f);
                                     Feed(m, 100, 0.0166f);
                                 },
                                 30},
                      WindowCase{"SixtyThenThirty",
                                 [](FPSCalculator& m) {
                                     Feed(m, 100, 0.0166f);
                                     Feed(m, 100, 0.0333f);
                                 },
                                 30},
                      WindowCase{"Alternating",
                                 [](FPSCalculator& m) {
                                     for (int i = 0; i < 100; ++i) {
                                         m.Tick(0.0166f);
                                         m.Tick(0.0333f);
                                     }
                                 },
                                 30},
                      // 101 frames at 16 and 99 at 32 (exact frame times): the median is 16 however
                      // they interleave.
                      WindowCase{"MajorityDecides",
                                 [](FPSCalculator& m) {
                                     for (int i = 0; i < 200; ++i)
                                         m.Tick(i % 2 == 0 || i == 199 ? 0.0625f : 0.03125f);
                                 },
                                 16},
                      WindowCase{"RisingRates",
                                 [](FPSCalculator& m) {
                                     // Rates 1..200 and the window's 0: the middle of 0..200 is
                                     // 100.
                                     for (int rate = 1; rate <= 200; ++rate)
                                         m.Tick(1.0f / (static_cast<float>(rate) + 0.5f));
                                 },
                                 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FPSCalculatorTest, ReadsZeroUntilTheFirstWindowCompletes) {
    FPSCalculator meter;
    Feed(meter, 199, 0.0166f);
    EXPECT_EQ(meter.MediumFps(), 0);
    meter.Tick(0.0166f);
    EXPECT_EQ(meter.MediumFps(), 60);
}

TEST(FPSCalculatorTest, EachWindowStartsAfreshAndKeepsTheLastPublishedValueMeanwhile) {
    FPSCalculator meter;
    Feed(meter, 200, 0.0166f);
    ASSERT_EQ(meter.MediumFps(), 60);
    // Half a window at 30 leaves the last value; the full window at 30 replaces it with no
    // trace of the earlier 60s.
    Feed(meter, 100, 0.0333f);
    EXPECT_EQ(meter.MediumFps(), 60);
    Feed(meter, 100, 0.0333f);
    EXPECT_EQ(meter.MediumFps(), 30);
}

TEST(FPSCalculatorTest, ExtremeFrameTimesKeepTheMeterWorking) {
    FPSCalculator meter;
    meter.Tick(0.0f);
    meter.Tick(-1.0f);
    Feed(meter, 198, 0.0166f);
    EXPECT_EQ(meter.MediumFps(), 60);
}

TEST(FPSCalculatorTest, TheSingletonIsOneInstance) {
    EXPECT_EQ(&FPSCalculator::Instance(), &FPSCalculator::Instance());
}

}  // namespace
