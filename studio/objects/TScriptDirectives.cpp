/*
 * Finds fixed directives inside a script by searching its text, without parsing it. The yes/no
 * tests are independent of one another, so a script can satisfy several alignments at once, and a
 * space around the equals sign or a missing semicolon prevents a match. The numeric directives
 * share quotedNumber and turn its -1 into 0.
 */
#include "studio/objects/TScriptDirectives.h"

bool TScriptDirectives::typeOverrideByte(std::string_view script)
{
    return script.find("$typeOverride=\"byte\";") != std::string_view::npos;
}

bool TScriptDirectives::alignRight(std::string_view script)
{
    return script.find("$align=\"right\";") != std::string_view::npos;
}

bool TScriptDirectives::alignCenter(std::string_view script)
{
    return script.find("$align=\"center\";") != std::string_view::npos;
}

bool TScriptDirectives::alignLeft(std::string_view script)
{
    return script.find("$align=\"left\";") != std::string_view::npos;
}

// The key must include the opening quote, since the digits are expected right behind it. Only the
// first occurrence is examined: if that one is malformed, a later correct one is not tried.
long TScriptDirectives::quotedNumber(std::string_view script, std::string_view key, long max)
{
    const auto start = script.find(key);
    if (start == std::string_view::npos)
        return -1;
    const auto first = start + key.size();
    if (first >= script.size() || script[first] < '0' || script[first] > '9')
        return -1;
    const auto end = script.find("\";", first);
    if (end == std::string_view::npos)
        return -1;
    // Only digits convert; anything else between the quotes is a failed conversion.
    long value = 0;
    for (auto i = first; i < end; ++i) {
        const char c = script[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value small, so a long run of digits cannot overflow it.
        if (value > max)
            return -1;
    }
    return value;
}

int TScriptDirectives::deviceIdOverride(std::string_view script)
{
    const long value = quotedNumber(script, "$deviceID=\"", 255);
    return value >= 1 ? int(value) : 0;
}

int TScriptDirectives::registerOffset(std::string_view script)
{
    const long value = quotedNumber(script, "$registerOffset=\"", 65535);
    return value >= 0 ? int(value) : 0;
}
