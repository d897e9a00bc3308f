#pragma once
// The behaviours file beside a page (PAGE.sim): an INI text with one section a variable, which
// plcsim writes from what it derived and reads back to change a variable's behaviour.
#include "simulation/SimVariable.h"

#include <functional>
#include <string>
#include <vector>

class SimFile {
public:
    // The variable a section names, or nullptr with the reason.
    using Lookup = std::function<SimVariable*(const std::string& name, std::string& why)>;

    // The file's text for these variables; pageName goes into its heading.
    static std::string write(const std::vector<SimVariable>& variables, const std::string& pageName);
    // Applies the sections of text to the variables that lookup finds. Every line that cannot
    // be taken gives one message "FILE:LINE: what"; nothing changes then.
    static std::vector<std::string> read(const std::string& text, const std::string& fileName,
                                         const Lookup& lookup);
    // A number as the file writes it: the shortest text that reads back the same.
    static std::string number(double value);
    // Reads a number with a decimal point; false for anything else (a decimal comma too).
    static bool parseNumber(const std::string& text, double& value);
};
