#pragma once
// Statistics over the samples of a Line chart: those that are valid and lie within the chart's
// range count. Integer results as the statistics registers take them; never a division by zero.
#include <cstdint>
#include <vector>

class TChartStatistics {
public:
    struct Sample {
        bool valid = false;
        int value = 0;
    };

    int count = 0;
    int minimum = 0;
    int maximum = 0;
    int average = 0;
    int span = 0;
    double standardDeviation = 0;
    double variation = 0;  // coefficient of variation x 10000, at most 65535
    // Sample 0 - sample N-1 and the reverse; 0 unless both ends are valid and 2 <= N <= 1023.
    int firstDifference = 0;
    int lastDifference = 0;

    // The first n samples (n is at most samples.size()).
    static TChartStatistics compute(const std::vector<Sample>& samples, int n, int rangeMinimum,
                                    int rangeMaximum);

    // A 16-bit register value: negative values as their two's complement low 16 bits.
    static int asRegister(int value) { return value < 0 ? value & 0xFFFF : value; }
    // A wider result held to the int range: samples may be any 32-bit value another object
    // hands over, so their differences need not fit.
    static int saturated(double value);
};
