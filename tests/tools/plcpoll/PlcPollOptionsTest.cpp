/*
 * Checks how plcpoll's command line is turned into options, without starting the program or a
 * connection. One test reads a long valid command line field by field, and the others go through
 * tables of protocol names, faulty inputs and area names. The whole-line tests go through a small
 * helper that adds the program name, while the name tables call the static parsers directly.
 */
#include "PlcPollOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Takes the list by value so that it can put a program name in front, as argv has it, without
// changing the caller's table.
bool parse(std::vector<const char*> args, PlcPollOptions& options, std::string& error)
{
    args.insert(args.begin(), "plcpoll");
    return options.parse(static_cast<int>(args.size()), args.data(), error);
}
} // namespace

TEST(PlcPollOptions, ChannelParametersAndVariables)
{
    PlcPollOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--link", "bluetooth", "--mac", "00:11:22:33:44:55", "--protocol", "s7", "--rack", "0",
                       "--slot", "2", "--db", "5", "--device", "255", "--word-swap", "--reg32", "--poll-interval",
                       "250", "--life-bit", "0177", "--once", "--timeout", "3000", "--int", "Register:0x10", "--dint",
                       "analog-input:4", "--bool", "6:0xFF00", "--byte", "DB7:3", "--string", "Datablock:10:255",
                       "--write", "Output:3=1"},
                      o, error))
        << error;
    EXPECT_EQ(o.link, 1);
    EXPECT_EQ(o.mac, "00:11:22:33:44:55");
    // The short name "s7" gives the same code 8 as the full protocol name in the next test.
    EXPECT_EQ(o.protocol, 8);
    EXPECT_EQ(o.slot, 2);
    EXPECT_EQ(o.datablock, 5);
    EXPECT_EQ(o.device, 255);
    // timeoutGiven records that the option was present, separately from its value in timeoutMs.
    EXPECT_TRUE(o.wordSwap && o.reg32 && o.once && o.timeoutGiven);
    EXPECT_EQ(o.pollInterval, 250);
    // The life bit stays text, so its leading zero is kept.
    EXPECT_EQ(o.lifeBit, "0177");
    EXPECT_EQ(o.timeoutMs, 3000);
    // The loop below reads the expected table with the same index, so a sixth variable would run
    // past its end.
    ASSERT_EQ(o.variables.size(), 5u);
    const struct {
        PlcPollVariable::Kind kind;
        // An area may be a name, a number or DB with a block number: "DB7:3" gives area 1, block
        // 7, address 3. "Datablock:10:255" gives block 0 even though --db 5 is set, as that value
        // is held apart in the options. Only the string has a length.
        int area, datablock, address, length;
    } expected[] = {{PlcPollVariable::Kind::int16, 5, 0, 0x10, 0},
                    {PlcPollVariable::Kind::int32, 8, 0, 4, 0},
                    {PlcPollVariable::Kind::boolean, 6, 0, 0xFF00, 0},
                    {PlcPollVariable::Kind::byte, 1, 7, 3, 0},
                    {PlcPollVariable::Kind::string, 1, 0, 10, 255}};
    for (size_t i = 0; i < o.variables.size(); ++i) {
        const auto& v = o.variables[i];
        EXPECT_EQ(v.kind, expected[i].kind) << i;
        EXPECT_EQ(v.area, expected[i].area) << i;
        EXPECT_EQ(v.datablock, expected[i].datablock) << i;
        EXPECT_EQ(v.address, expected[i].address) << i;
        EXPECT_EQ(v.length, expected[i].length) << i;
    }
    ASSERT_EQ(o.writes.size(), 1u);
    EXPECT_EQ(o.writes[0].target.area, 4);
    EXPECT_EQ(o.writes[0].target.address, 3);
    // The value of a write is kept as text.
    EXPECT_EQ(o.writes[0].value, "1");
}

// Names match whatever their case, and hyphens can stand for the spaces and slash of the full
// name. A plain number is taken as the code itself.
TEST(PlcPollOptions, ProtocolsByCodeOrName)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {{"4", 4}, {"modbus-tcp-class0", 4}, {"Modbus/TCP Class 1", 6}, {"MODBUS-RTU", 7},
                 {"comli", 1}, {"Siemens S7 Communication (ISO-on-TCP)", 8}, {"0", 0}};
    for (const auto& c : cases) {
        // Starts at -1, which no case expects, so a parser that reports success without storing a
        // code is noticed.
        int code = -1;
        EXPECT_TRUE(PlcPollOptions::parseProtocol(c.text, code)) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    int code;
    EXPECT_FALSE(PlcPollOptions::parseProtocol("profibus", code));
}

// Case 0 is valid and shows that the helper itself does not cause the refusals. Several others lie
// one past a limit: port 65536, device 256 and string length 256, where 255 is accepted above for
// the last two.
TEST(PlcPollOptions, BadInputIsRefusedWithAMessage)
{
    // The table keeps only a pointer into this string, so it must live as long as the cases do.
    const std::string longText(256, 'x');
    const std::vector<std::vector<const char*>> cases = {
        {"--int", "Register:1"} /* fine: control */,
        {},
        {"--int", "Register"},
        {"--int", "Nowhere:1"},
        {"--int", "16:1"},
        {"--int", "Register:-1"},
        {"--int", "Register:12abc"},
        {"--string", "Register:1"},
        {"--string", "Register:1:0"},
        {"--string", "Register:1:256"},
        {"--int", "Register:1:2"},
        {"--port", "65536", "--int", "5:1"},
        {"--device", "256", "--int", "5:1"},
        {"--protocol", "profibus", "--int", "5:1"},
        {"--link", "serialish", "--int", "5:1"},
        {"--host", longText.c_str(), "--int", "5:1"},
        {"--write", "Register:1", "--int", "5:1"},
        {"--write", "Register:1="},
        {"--timeout"},
        {"--verbose", "--int", "5:1"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // New options for each case keep values from an earlier one from hiding a refusal.
        PlcPollOptions options;
        std::string error;
        const bool ok = parse(cases[i], options, error);
        EXPECT_EQ(ok, i == 0) << "case " << i;
        // The message must agree with the result: filled in on each refusal and empty on success.
        EXPECT_EQ(error.empty(), i == 0) << "case " << i << ": " << error;
    }
}

TEST(PlcPollOptions, AreasByTheNamesTheDialogsListAndInFull)
{
    const struct {
        const char* text;
        int area;
    } cases[] = {{"I", 2}, {"Input", 2}, {"M", 3}, {"Q", 4}, {"output", 4}, {"Register", 5},
                 {"AI", 8}, {"Analog input", 8}, {"analog-input", 8}, {"Const", 9}, {"DB7", 1}, {"12", 12}};
    for (const auto& c : cases) {
        // Area starts at a value no case expects. The block number is needed for the call, but
        // only the area is compared: "DB7" must give 1, the data block area.
        int area = -1, datablock = 0;
        EXPECT_TRUE(PlcPollVariable::parseArea(c.text, area, datablock)) << c.text;
        EXPECT_EQ(area, c.area) << c.text;
    }
}
