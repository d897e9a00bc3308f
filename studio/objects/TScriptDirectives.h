#pragma once
// Directives an object reads from its script text: plain, case-sensitive substring tests.
#include <string_view>

class TScriptDirectives {
public:
    static bool typeOverrideByte(std::string_view script);
    static bool alignRight(std::string_view script);
    static bool alignCenter(std::string_view script);
    static bool alignLeft(std::string_view script);
    // The quoted decimal number after $deviceID=" up to the next ";, when it lies in 1 to 255;
    // otherwise 0 (no override).
    static int deviceIdOverride(std::string_view script);
    // The quoted decimal number after $registerOffset=" up to the next ";, when it lies in 0 to
    // 65535; otherwise 0.
    static int registerOffset(std::string_view script);

private:
    // The quoted number after key when it is all digits and at most max; -1 otherwise.
    static long quotedNumber(std::string_view script, std::string_view key, long max);
};
