// Directive tests and the device ID override read from an object's script text.
#include "studio/objects/TScriptDirectives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptDirectivesTest, DeviceIdOverride)
{
    struct Case {
        const char* script;
        int expected;
    };
    const Case cases[] = {
        {"$deviceID=\"12\";", 12},
        {"x = 1; $deviceID=\"255\"; y = 2;", 255},
        {"$deviceID=\"1\";", 1},
        {"$deviceID=\"0\";", 0},      // 0 is no override
        {"$deviceID=\"300\";", 0},    // above 255
        {"$deviceID=\"256\";", 0},
        {"$deviceID=12;", 0},         // without quotation marks
        {"$deviceID=\"x12\";", 0},    // must start with a digit
        {"$deviceID=\"12x\";", 0},    // not a number
        {"$deviceID=\"12\"", 0},      // no closing ";
        {"$deviceID=\"", 0},
        {"$deviceid=\"12\";", 0},     // case-sensitive
        {"$deviceID=\"99999999999999999999\";", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScriptDirectives::deviceIdOverride(c.script), c.expected) << c.script;
}

TEST(ScriptDirectivesTest, PlainSubstringTests)
{
    const std::string script = "// pump\n$typeOverride=\"byte\";$align=\"center\";";
    EXPECT_TRUE(TScriptDirectives::typeOverrideByte(script));
    EXPECT_TRUE(TScriptDirectives::alignCenter(script));
    EXPECT_FALSE(TScriptDirectives::alignLeft(script));
    EXPECT_FALSE(TScriptDirectives::alignRight(script));
    EXPECT_TRUE(TScriptDirectives::alignRight("$align=\"right\";"));
    EXPECT_TRUE(TScriptDirectives::alignLeft("a$align=\"left\";b"));
    // Case and exact spelling matter.
    EXPECT_FALSE(TScriptDirectives::alignRight("$align=\"Right\";"));
    EXPECT_FALSE(TScriptDirectives::typeOverrideByte("$typeOverride = \"byte\";"));
}

}  // namespace
