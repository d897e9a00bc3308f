// Chart statistics on known samples against hand-computed values.
#include "studio/objects/chart/TChartStatistics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Sets the valid flag on every value, whatever its size; the range is applied later by compute().
std::vector<TChartStatistics::Sample> valid(std::initializer_list<int> values)
{
    std::vector<TChartStatistics::Sample> out;
    for (int v : values)
        out.push_back({true, v});
    return out;
}

TEST(ChartStatistics, KnownSamples)
{
    struct Case {
        const char* name;
        std::vector<TChartStatistics::Sample> samples;
        int count, minimum, maximum, average, span;
        double deviation, variation;
    };
    // The range drops 99999 and -5, the flag drops 25, and 10, 20, 30 remain.
    std::vector<TChartStatistics::Sample> mixed = valid({10, 20, 30, 99999, -5});
    mixed.push_back({false, 25});
    // The deviation divides by count - 1: for 10, 20, 30 it is sqrt((100 + 0 + 100) / 2) = 10. The
    // variation is the deviation over the average in units of 1/10000: 10 / 20 gives 5000.
    const Case cases[] = {
        {"10 20 30", valid({10, 20, 30}), 3, 10, 30, 20, 20, 10, 5000},
        // Out of range (0..65535) and invalid samples are left out.
        {"mixed", mixed, 3, 10, 30, 20, 20, 10, 5000},
        {"constant", valid({7, 7, 7, 7}), 4, 7, 7, 7, 0, 0, 0},
        {"one sample", valid({42}), 1, 42, 42, 42, 0, 0, 0},
        // Nothing counts: the scripts' sentinels, no average, no span.
        {"none", {{false, 3}, {false, 4}}, 0, 65535, -32768, 0, 0, 0, 0},
        // Average truncated to 1: 71900 is capped.
        {"capped", [] {
             // 40 / 31 is truncated to 1, and the deviation is taken from that truncated average:
             // 30 zeros add 1 each and the 40 adds 39 * 39.
             std::vector<TChartStatistics::Sample> s(30, {true, 0});
             s.push_back({true, 40});
             return s;
         }(),
         31, 0, 40, 1, 40, std::sqrt((30.0 + 39 * 39) / 30), 65535},
    };
    for (const Case& c : cases) {
        const auto s = TChartStatistics::compute(c.samples, int(c.samples.size()), 0, 65535);
        EXPECT_EQ(s.count, c.count) << c.name;
        EXPECT_EQ(s.minimum, c.minimum) << c.name;
        EXPECT_EQ(s.maximum, c.maximum) << c.name;
        EXPECT_EQ(s.average, c.average) << c.name;
        EXPECT_EQ(s.span, c.span) << c.name;
        EXPECT_NEAR(s.standardDeviation, c.deviation, 1e-9) << c.name;
        EXPECT_NEAR(s.variation, c.variation, 1e-6) << c.name;
    }
}

TEST(ChartStatistics, SignedRangeAndZeroAverage)
{
    // The squares 100 + 100 over count - 1 = 1 give the 200 under the root.
    const auto s = TChartStatistics::compute(valid({-10, 10}), 2, -100, 100);
    EXPECT_EQ(s.average, 0);
    EXPECT_NEAR(s.standardDeviation, std::sqrt(200.0), 1e-9);
    EXPECT_EQ(s.variation, 0);  // no division by a zero average
    // A negative value becomes its 16-bit two's complement: 65536 - 10 = 65526.
    EXPECT_EQ(TChartStatistics::asRegister(-10), 0xFFF6);
    EXPECT_EQ(TChartStatistics::asRegister(10), 10);
}

TEST(ChartStatistics, EndDifferences)
{
    auto samples = valid({10, 20, 30});
    // firstDifference is the first sample minus the last, 10 - 30, and lastDifference the same
    // with the opposite sign.
    auto s = TChartStatistics::compute(samples, 3, 0, 65535);
    EXPECT_EQ(s.firstDifference, -20);
    EXPECT_EQ(s.lastDifference, 20);
    // Only the first n samples count: the end is sample n - 1.
    s = TChartStatistics::compute(samples, 2, 0, 65535);
    EXPECT_EQ(s.firstDifference, -10);
    // One invalid end sample is enough to make both differences 0.
    samples[2].valid = false;
    s = TChartStatistics::compute(samples, 3, 0, 65535);
    EXPECT_EQ(s.firstDifference, 0);
    EXPECT_EQ(s.lastDifference, 0);
    std::vector<TChartStatistics::Sample> ramp;
    for (int i = 0; i < 1024; ++i)
        ramp.push_back({true, i});
    // 1023 samples give 0 - 1022. With 1024 the result is 0 and not -1023, although both end
    // samples are valid.
    EXPECT_EQ(TChartStatistics::compute(ramp, 1023, 0, 65535).firstDifference, -1022);
    EXPECT_EQ(TChartStatistics::compute(ramp, 1024, 0, 65535).firstDifference, 0);
}

// Samples an object hands over may be any 32-bit value: results that do not fit are held to the
// int range instead of wrapping.
TEST(ChartStatistics, ExtremeSamplesSaturate)
{
    const auto s = TChartStatistics::compute(valid({INT_MIN, INT_MAX}), 2, INT_MIN, INT_MAX);
    EXPECT_EQ(s.span, INT_MAX);
    EXPECT_EQ(s.firstDifference, INT_MIN);
    EXPECT_EQ(s.lastDifference, INT_MAX);
    EXPECT_EQ(s.average, 0);  // -1 / 2, truncated toward zero
    EXPECT_EQ(TChartStatistics::saturated(s.standardDeviation), INT_MAX);
}

}  // namespace
