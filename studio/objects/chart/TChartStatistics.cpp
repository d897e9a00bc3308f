/*
 * Reduces the first n samples to a few figures in two passes: the first finds count, extremes and
 * sum, the second the deviation from the average so found. Both must skip the same samples, or the
 * divisor would not match the squares.
 */
#include "studio/objects/chart/TChartStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

TChartStatistics TChartStatistics::compute(const std::vector<Sample>& samples, int n, int rangeMinimum,
                                           int rangeMaximum)
{
    TChartStatistics s;
    n = std::clamp(n, 0, int(samples.size()));
    // Sentinels as the scripts see them while nothing counts.
    s.minimum = 65535;
    s.maximum = -32768;
    // 64 bits, since a few large 32-bit samples would overflow an int.
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const Sample& sample = samples[std::size_t(i)];
        if (!sample.valid || sample.value < rangeMinimum || sample.value > rangeMaximum)
            continue;
        ++s.count;
        s.minimum = std::min(s.minimum, sample.value);
        s.maximum = std::max(s.maximum, sample.value);
        sum += sample.value;
    }
    // Only the validity of the two end samples matters here; their values may lie outside the
    // range.
    if (n >= 2 && n <= 1023 && samples[0].valid && samples[std::size_t(n - 1)].valid) {
        const double difference = double(samples[0].value) - samples[std::size_t(n - 1)].value;
        s.firstDifference = saturated(difference);
        s.lastDifference = saturated(-difference);
    }
    if (s.count == 0)
        return s;  // average, span and the rest stay 0
    // Truncates towards zero: 10 and 15 give 12.
    s.average = int(sum / s.count);
    if (s.count > 1) {
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const Sample& sample = samples[std::size_t(i)];
            if (!sample.valid || sample.value < rangeMinimum || sample.value > rangeMaximum)
                continue;
            const double d = double(sample.value) - s.average;
            squares += d * d;
        }
        s.standardDeviation = std::sqrt(squares / (s.count - 1));
        // Samples 10 and 20 give average 15, deviation 7.07 and variation 4714; an average of 0
        // leaves 0.
        if (s.average != 0)
            s.variation = std::min(65535.0, s.standardDeviation * 10000.0 / std::abs(double(s.average)));
    }
    s.span = saturated(double(s.maximum) - s.minimum);
    return s;
}

int TChartStatistics::saturated(double value)
{
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
