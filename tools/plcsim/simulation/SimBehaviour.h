#pragma once
// How a simulated variable moves by itself, and what its value is at a moment.
#include <string>

struct SimBehaviour {
    enum class Kind { Constant, Ramp, Sine, Toggle, Echo, Copy };

    Kind kind = Kind::Echo;
    double value = 0;      // constant: the value; echo: the value before the first write
    std::string text;      // the same for a string variable
    double minimum = 0;    // ramp, sine, toggle
    double maximum = 100;
    double period = 10;    // seconds
    double phase = 0;      // 0 to 1, the part of a period already gone at the start
    std::string source;    // copy: the variable copied

    // Ramp, sine and toggle move by themselves; a write holds them for one period.
    bool moves() const { return kind == Kind::Ramp || kind == Kind::Sine || kind == Kind::Toggle; }
    // The value of a moving behaviour after the given seconds.
    double valueAt(double seconds) const;

    static const char* kindName(Kind kind);
    // False when the word names no behaviour.
    static bool kindFromName(const std::string& name, Kind& kind);

    bool operator==(const SimBehaviour&) const = default;
};
