// plcpoll against the COMLI slave of tools/plcsim.
#include "ChildProcess.h"
#include "PlcPollTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Each test gets a new fixture and so a simulator of its own, which keeps registers and faults
// from carrying over. The slave is a member, so it has already been started when SetUp asks for
// its port.
class PlcPollComli : public PlcPollTest {
protected:
    void SetUp() override
    {
        PlcPollTest::SetUp();
        ASSERT_NE(slave.port(), 0) << slave.output();
        registerServer();
    }
    // Device 7 matches the slave number the simulator is started with.
    Result poll(const std::string& arguments)
    {
        return plcpoll("--protocol comli --device 7 --port " + std::to_string(slave.port()) + " " + arguments);
    }
    // The simulator's answer to a "get" command.
    std::string value(const std::string& what)
    {
        slave.send("get " + what);
        const std::string text = slave.output();
        // The log keeps earlier answers, so the last "VALUE " is the one wanted. The 6 is the
        // length of that word and its space: "VALUE 4321\n" gives "4321". Without any answer the
        // result is empty.
        const auto at = text.rfind("VALUE ");
        return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at) - at - 6);
    }
    // Port 0 lets the system pick a free port, which is then read from the output after LISTENING.
    ChildProcess slave{{PLCSIM, "comli", "--port", "0", "--slave", "7"}, "LISTENING"};
};
} // namespace

TEST_F(PlcPollComli, ReadsRegistersAndIOBits)
{
    slave.send("reg 3 1234");
    slave.send("reg 4 65535");
    // Bit addresses are octal, so 010 is bit 0 of byte 1. 165 is 128+32+4+1, which sets bits 0, 2,
    // 5 and 7.
    slave.send("io 1 165"); // I/O bits 010 to 017: 1 0 1 0 0 1 0 1
    const Result r = poll("--int Register:3 --int Register:4 --bool Memory:010 --bool Memory:011 "
                          "--bool Memory:015 --once --timeout 8000");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "Register:3=1234 Register:4=65535 Memory:010=1 Memory:011=0 Memory:015=1\n");
}

TEST_F(PlcPollComli, WritesReachTheSlave)
{
    const Result r = poll("--int Register:9 --bool Memory:021 --write Register:9=4321 --write Memory:021=1 "
                          "--timeout 4000");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("write Register:9=4321: ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Register:9 = 4321 (valid)"), std::string::npos) << r.output;
    // The slave is asked directly, so the check does not rest on plcpoll's own report.
    EXPECT_EQ(value("reg 9"), "4321");
    EXPECT_EQ(value("io 2"), "2"); // bit 021 is bit 1 of I/O byte 2

    // What COMLI cannot carry is refused before the slave is asked.
    const Result refused = poll("--int Register:0 --write Input:1=1 --timeout 2500");
    // A refused request ends with 2, unlike the 1 of a timeout in the next test.
    EXPECT_EQ(refused.code, 2) << refused.output;
    EXPECT_NE(refused.output.find("write Input:1=1: COMLI has no Input area; nothing written"), std::string::npos)
        << refused.output;
}

TEST_F(PlcPollComli, ASilentSlaveEndsInATimeout)
{
    slave.send("fault silence -1");
    const Result r = poll("--int Register:0 --once --timeout 1500");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("within 1500 ms"), std::string::npos) << r.output;
}
