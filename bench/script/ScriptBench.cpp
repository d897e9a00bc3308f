// Figures for object scripts: compiling a script of the object's full 256 characters, and one
// script cycle over 1,000 compiled scripts of typical size. Prints medians per script.
#include "studio/script/TCodeGenerator386.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptSandbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median of rounds, in nanoseconds per call of work.
template <typename Work>
double medianNanoseconds(int rounds, int callsPerRound, Work work)
{
    // Each sample is the average of callsPerRound calls, which spreads the cost of reading the
    // clock over many short calls. The result is the median of those averages.
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < callsPerRound; ++i)
            work();
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        samples.push_back(elapsed.count() / callsPerRound);
    }
    // Only the middle element has to be in its sorted place, so a full sort is not needed. With 15
    // rounds that is index 7. At least one round is required.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

std::string fullLengthScript()
{
    std::string script =
        "Pump station 3, level control.\r\n"
        "$ if (level.intValue > 80 && !firstScan) { pump.start = 1; alarm.intValue = 2 }"
        " else { pump.stop = 1; alarm.intValue = (level.intValue - 20) * 3 / 4 }\r\n"
        "$ show = pulse1Hz || level.intValue < 10;\r\n$ return;";
    // The text above has 236 characters, so this adds 20 spaces; a longer text would be cut to
    // 256.
    script.resize(256, ' ');
    return script;
}

const char* const typicalScript =
    "$ if (level.intValue > 50) lamp.intValue = 2; else lamp.intValue = 1;";

} // namespace

int main()
{
    const std::string script = fullLengthScript();
    TScriptSandbox page({"self", "level", "pump", "alarm", "lamp"});

    // A new compiler is built for every call, so its construction is part of the figure. The 386
    // run below also creates its generator each time and hands it over to the compiler.
    const double compileHost = medianNanoseconds(15, 200, [&] {
        TScriptCompiler compiler(page.context());
        compiler.compile(script.c_str());
    });
    const double compile386 = medianNanoseconds(15, 200, [&] {
        TScriptCompiler compiler(page.context(), std::make_unique<TCodeGenerator386>(nullptr));
        compiler.compile(script.c_str());
    });
    std::printf("compile, 256-character script, host generator: %10.0f ns per script\n", compileHost);
    std::printf("compile, 256-character script, 386 generator:  %10.0f ns per script\n", compile386);

    constexpr int scripts = 1000;
    std::vector<std::unique_ptr<TScriptSandbox>> objects;
    for (int i = 0; i < scripts; ++i) {
        objects.push_back(std::make_unique<TScriptSandbox>(std::vector<std::string>{"self", "level", "lamp"}));
        // The values 0 to 99 repeat, so both branches of the script are used: 51 to 99 take the
        // first one, 490 of the 1,000 scripts, and the other 510 take the else.
        objects.back()->set("level", keyword_intValue, i % 100);
        // Checked before any timing, since a cycle over scripts that did not compile would give a
        // meaningless figure.
        if (objects.back()->compile(typicalScript).isError()) {
            std::printf("typical script does not compile: %s\n", objects.back()->errorText().c_str());
            return 1;
        }
    }
    const double cycle = medianNanoseconds(15, 20, [&] {
        for (auto& object : objects) {
            // Part of the timed work, so the cycle figure includes clearing as well as running.
            object->clearWrites();
            object->run();
        }
    });
    std::printf("script cycle, %d typical scripts:             %10.0f ns per cycle\n", scripts, cycle);
    std::printf("                                               %10.1f ns per script\n", cycle / scripts);
    // Nanoseconds to milliseconds, then as a percentage of 100 ms: a cycle of 50,000 ns is 0.05
    // ms, or 0.05 %.
    std::printf("cycle share of the 100 ms script interval:     %10.4f %%\n", cycle / 1e6 / 100.0 * 100.0);
    // Sets compiling the full-length script against running the typical one, so the two sides are
    // different scripts. At 20,000 ns to compile and 50 ns to run, it prints 400.
    std::printf("compile / run of one script:                   %10.1f\n", compileHost / (cycle / scripts));
    return 0;
}
