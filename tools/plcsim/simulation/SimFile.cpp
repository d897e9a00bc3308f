/*
 * Writes each variable's behaviour as an INI section and reads such a text back. read goes through
 * the lines once and stages every section as a copy of the variable's present behaviour, which its
 * keys then change; a section is checked as a whole when the next one begins or the text ends.
 * Errors are collected rather than ending the run, so one pass reports them all. The variables
 * themselves are touched at the very end, and not at all if there was an error, so the pointers
 * from lookup must stay valid until then.
 */
#include "simulation/SimFile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

using Kind = SimBehaviour::Kind;

// Removing \r as well lets a text with Windows line ends read the same, since getline leaves it at
// the end of the line.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A staged section: the variable, its behaviour with the keys read so far, where it began.
struct Section {
    // Owned by the caller; the section just points at it.
    SimVariable* variable = nullptr;
    SimBehaviour behaviour;
    int line = 0;
};

// Why a finished section's behaviour cannot serve its variable; empty when it can.
std::string checkSection(const Section& s)
{
    const SimVariable& v = *s.variable;
    const SimBehaviour& b = s.behaviour;
    // Text cannot follow a ramp, sine or toggle, and the number ranges below have no meaning for
    // it.
    if (v.isText())
        return b.kind == Kind::Constant || b.kind == Kind::Echo || b.kind == Kind::Copy
                   ? std::string()
                   : "a string variable is constant, echo or copy, not " + std::string(SimBehaviour::kindName(b.kind));
    // The limits come from the variable's type, so a signed 16-bit variable takes -32768 to 32767
    // and a bit takes 0 to 1.
    const auto outside = [&](double x) { return x < v.lowest() || x > v.highest(); };
    const std::string range = SimFile::number(v.lowest()) + " to " + SimFile::number(v.highest());
    // Just the numbers the chosen kind uses are checked: a ramp with an unsuitable value passes,
    // because it does not read value. This is why the check waits for the whole section, as the
    // behaviour key may follow the numbers.
    if (b.moves() && (outside(b.minimum) || outside(b.maximum)))
        return "minimum and maximum must lie within " + range + " for " + v.fullName();
    if ((b.kind == Kind::Constant || b.kind == Kind::Echo) && outside(b.value))
        return "value must lie within " + range + " for " + v.fullName();
    if (b.kind == Kind::Copy && b.source.empty())
        return "copy needs a source";
    return {};
}

}  // namespace

std::string SimFile::number(double value)
{
    char text[64];
    // to_chars ignores the locale, so the decimal point stays a point on every system. It writes
    // no terminating zero, hence the explicit end.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

bool SimFile::parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "1,5" stops at the comma and is refused. from_chars also
    // accepts "inf" and "nan", which isfinite turns away.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string SimFile::write(const std::vector<SimVariable>& variables, const std::string& pageName)
{
    std::ostringstream out;
    out << "; How plcsim moves the variables of " << pageName << ", one section a variable.\n"
        << "; behaviour: constant (value), ramp or sine (minimum, maximum, period, phase),\n"
        << "; toggle (between minimum and maximum every half period), echo (holds what was written,\n"
        << "; value before the first write) or copy (source: the variable copied).\n"
        << "; period in seconds; phase 0 to 1 starts the movement part of a period on;\n"
        << "; numbers with a decimal point. A write holds a moving variable for one period.\n";
    for (const SimVariable& v : variables) {
        const SimBehaviour& b = v.behaviour;
        out << "\n[" << v.fullName() << "]\n";
        // The users go out as comment lines, which read skips.
        for (const std::string& user : v.users)
            out << "; " << user << "\n";
        out << "behaviour = " << SimBehaviour::kindName(b.kind) << "\n";
        switch (b.kind) {
        case Kind::Constant:
        case Kind::Echo:
            // Quotes inside the text are not escaped; read strips the outermost pair alone, so a"b
            // comes back unchanged.
            out << "value = " << (v.isText() ? quoted(b.text) : number(b.value)) << "\n";
            break;
        case Kind::Copy:
            out << "source = " << b.source << "\n";
            break;
        // The three moving kinds share these keys.
        default:
            out << "minimum = " << number(b.minimum) << "\nmaximum = " << number(b.maximum)
                << "\nperiod = " << number(b.period) << "\n";
            if (b.phase != 0)
                out << "phase = " << number(b.phase) << "\n";
            break;
        }
    }
    return out.str();
}

std::vector<std::string> SimFile::read(const std::string& text, const std::string& fileName,
                                       const Lookup& lookup)
{
    std::vector<std::string> errors;
    std::vector<Section> sections;
    // Keyed by the variable and not by the name in the file, so two spellings that lookup resolves
    // to the same variable count as a duplicate.
    std::map<SimVariable*, int> firstLine;
    bool skipping = false;  // inside a section that could not be taken
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    const auto fail = [&](int line, const std::string& what) {
        errors.push_back(fileName + ":" + std::to_string(line) + ": " + what);
    };
    // Checks the section that has just ended. A skipped one has reported its error already, and
    // sections.back() would then be an earlier section that was checked before.
    const auto finish = [&] {
        if (sections.empty() || skipping)
            return;
        if (const std::string why = checkSection(sections.back()); !why.empty())
            fail(sections.back().line, why);
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Must come before skipping is set, because finish reads the flag as it stood for the
            // previous section.
            finish();
            // Assumed until the header proves good, so each continue below leaves the section
            // skipped and its keys cause no further messages.
            skipping = true;
            if (line.back() != ']') {
                fail(lineNumber, "a section name ends with ']': " + line);
                continue;
            }
            const std::string name = trim(line.substr(1, line.size() - 2));
            std::string why;
            SimVariable* variable = lookup(name, why);
            if (!variable) {
                fail(lineNumber, why);
                continue;
            }
            if (const auto seen = firstLine.find(variable); seen != firstLine.end()) {
                fail(lineNumber, variable->fullName() + " has a section already, at line " +
                                     std::to_string(seen->second));
                continue;
            }
            firstLine[variable] = lineNumber;
            // The copy starts from the present behaviour, so a key the section leaves out keeps
            // its current value.
            sections.push_back({variable, variable->behaviour, lineNumber});
            skipping = false;
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            fail(lineNumber, "not a line of the form key = value: " + line);
            continue;
        }
        // After a bad first header sections is empty too, but skipping is set then, so this
        // message is kept for keys with no header above them.
        if (sections.empty() && !skipping) {
            fail(lineNumber, "a key before the first [variable] section");
            continue;
        }
        if (skipping)
            continue;
        // The first equals sign divides the line, so a text value may contain more of them.
        const std::string key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        Section& s = sections.back();
        SimBehaviour& b = s.behaviour;
        if (key == "behaviour") {
            // An unknown word leaves the kind as it was, and reading goes on to find further
            // errors.
            if (!SimBehaviour::kindFromName(value, b.kind))
                fail(lineNumber, "not a behaviour: '" + value + "' (constant, ramp, sine, toggle, echo or copy)");
        } else if (key == "source") {
            std::string why;
            // The source is looked up at once but stored under its full name, so whatever spelling
            // lookup accepts ends up in one form.
            const SimVariable* source = lookup(value, why);
            if (!source)
                fail(lineNumber, why);
            else if (source == s.variable)
                fail(lineNumber, "a variable cannot copy itself");
            else if (source->isText() != s.variable->isText())
                fail(lineNumber, "a string copies a string, a number a number");
            else
                b.source = source->fullName();
        } else if (key == "value" && s.variable->isText()) {
            // The size test keeps a lone quote, which is both first and last character, from
            // passing as a quoted text.
            if (value.size() < 2 || value.front() != '"' || value.back() != '"')
                fail(lineNumber, "a string value is written in quotes: " + value);
            else
                b.text = value.substr(1, value.size() - 2);
        } else if (key == "value" || key == "minimum" || key == "maximum" || key == "period" || key == "phase") {
            double number = 0;
            if (!parseNumber(value, number)) {
                fail(lineNumber, "not a number: '" + value + "' (numbers take a decimal point)");
                continue;
            }
            // valueAt divides by the period, so 0 must not get through.
            if (key == "period" && (number <= 0 || number > 1e6)) {
                fail(lineNumber, "period must be above 0 and at most 1000000 seconds, not " + value);
                continue;
            }
            if (key == "phase" && (number < 0 || number >= 1)) {
                fail(lineNumber, "phase must be from 0 to below 1, not " + value);
                continue;
            }
            (key == "value" ? b.value : key == "minimum" ? b.minimum : key == "maximum" ? b.maximum
             : key == "period"                      ? b.period
                                                    : b.phase) = number;
        } else {
            fail(lineNumber, "not a key of a variable: '" + key +
                                 "' (behaviour, value, minimum, maximum, period, phase, source)");
        }
    }
    // The last section has no following header to trigger its check.
    finish();
    if (errors.empty())
        for (const Section& s : sections)
            s.variable->behaviour = s.behaviour;
    return errors;
}
