#include "ChildProcess.h"
#include "PlcPollTest.h"
#include "platform/Registry.h"
#include "platform/TickCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using PlcPoll = PlcPollTest;

// The pymodbus peer on a free loopback port; it reports each write on its output.
class ModbusPeer : public ChildProcess {
public:
    // Port 0 lets the system choose a free port, which the peer then prints after the word PORT.
    ModbusPeer() : ChildProcess({"/usr/bin/python3", PYMODBUS_PEER, "--port", "0", "--lifetime", "60"}, "PORT") {}
};
} // namespace

TEST_F(PlcPoll, WithoutRegistrationItSaysHowToRegister)
{
    // registerServer is left out on purpose: the missing registration is what this test is about.
    const Result r = plcpoll("--int Register:0 --once");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.output.find("regsvr -i:user"), std::string::npos) << r.output;
}

TEST_F(PlcPoll, NobodyListeningEndsAfterTheTimeout)
{
    registerServer();
    // Nothing serves port 1 on the loopback: every connect is refused.
    const Result r = plcpoll("--port 1 --int Register:0 --once --timeout 300");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no connection"), std::string::npos) << r.output;
}

TEST_F(PlcPoll, ReadsAndWritesAModbusPeer)
{
    ModbusPeer peer;
    // Stops here if the peer did not start, since each later check would fail only as a
    // consequence.
    ASSERT_NE(peer.port(), 0) << peer.output();
    registerServer();
    const std::string port = " --port " + std::to_string(peer.port());

    // The peer's holding register a holds 3a + 1; coil a is set when a is a multiple of 3.
    Result r = plcpoll(port + " --protocol modbus-tcp-class1 --int Register:2 --dint 5:4 --bool Output:3 "
                              "--bool Register:0x25 --once --timeout 8000");
    ASSERT_EQ(r.code, 0) << r.output;
    // Register 2 holds 3 * 2 + 1 = 7. The 32-bit value joins registers 4 and 5, which hold 13 and
    // 16, with the first as the high word: 13 * 65536 + 16 = 851984. Coil 3 is set because 3 is a
    // multiple of 3. Values appear in the order of the options, under the names as typed, so 0x25
    // stays hexadecimal.
    EXPECT_EQ(r.output, "Register:2=7 5:4=851984 Output:3=1 Register:0x25=0\n");

    // Both writes change something: by the peer's rule register 10 held 31 and coil 3 was set.
    // Without --once the values are printed in the longer form with their state.
    r = plcpoll(port + " --int Register:10 --bool Output:3 --write Register:10=777 --write Output:3=0 "
                       "--timeout 1500");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("write Register:10=777: ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Register:10 = 777 (valid)"), std::string::npos) << r.output;
    EXPECT_NE(peer.output().find("WRITE hr 10 777"), std::string::npos) << peer.output();
    EXPECT_NE(peer.output().find("WRITE co 3 0"), std::string::npos) << peer.output();
}

TEST_F(PlcPoll, ReadsAndWritesOverEveryModbusFraming)
{
    struct Case {
        const char* name;
        std::vector<std::string> peer;
        const char* protocol;
    };
    // Two independent Modbus implementations have to give the same results. The last entry uses
    // RTU framing over a TCP port, so the peer's framer and plcpoll's protocol must be changed
    // together.
    const Case cases[] = {
        {"libmodbus, class 0", {MODBUS_PEER_SERVER, "--port", "0", "--lifetime", "60"}, "modbus-tcp-class0"},
        {"libmodbus, class 1", {MODBUS_PEER_SERVER, "--port", "0", "--lifetime", "60"}, "modbus-tcp-class1"},
        {"pymodbus, class 0", {"/usr/bin/python3", PYMODBUS_PEER, "--port", "0", "--lifetime", "60"},
         "modbus-tcp-class0"},
        {"pymodbus RTU framing", {"/usr/bin/python3", PYMODBUS_PEER, "--framer", "rtu", "--port", "0", "--lifetime", "60"},
         "modbus-rtu-class1"},
    };
    registerServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case, stopped at the end of the loop body, so a 777 written in one
        // case cannot make the next one pass.
        ChildProcess peer(c.peer, "PORT");
        ASSERT_NE(peer.port(), 0) << peer.output();
        const std::string common = " --port " + std::to_string(peer.port()) + " --protocol " + c.protocol;
        Result r = plcpoll(common + " --int Register:2 --once --timeout 8000");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.output, "Register:2=7\n");
        r = plcpoll(common + " --int Register:10 --write Register:10=777 --timeout 3000");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("Register:10 = 777 (valid)"), std::string::npos) << r.output;
        // Both peers report a write as "... address value".
        EXPECT_NE(peer.output().find(" 10 777"), std::string::npos) << peer.output();
    }
}

TEST_F(PlcPoll, RegsvrInstallsAndRemovesThePerUserRegistration)
{
    const std::string regsvr = REGSVR;
    // No argument and an unknown option are usage errors with code 2; a library that does not
    // exist gives 3.
    EXPECT_EQ(run(regsvr).code, 2);
    EXPECT_EQ(run(regsvr + " -x " + MODULE).code, 2);
    EXPECT_EQ(run(regsvr + " /nonexistent/libNothing.so").code, 3);
    registerServer();
    // The registration is looked up in the hive file itself, so both installing and removing are
    // checked apart from what regsvr reports.
    const std::string hive = Registry::hiveFile(RegistryHive::user);
    EXPECT_NE(run("cat " + hive).output.find("InprocServer32"), std::string::npos);
    const Result removed = run(regsvr + " -u -i:user " + MODULE);
    EXPECT_EQ(removed.code, 0) << removed.output;
    EXPECT_EQ(run("cat " + hive).output.find("InprocServer32"), std::string::npos);
    // With the entry removed, plcpoll is back to the code it gives when it was never registered.
    EXPECT_EQ(plcpoll("--int Register:0 --once").code, 3);
}

TEST_F(PlcPoll, HelpAndVersionSucceedAndUsageErrorsGiveOneLineAndCode2)
{
    Result r = plcpoll("--help");
    EXPECT_EQ(r.code, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(r.output.rfind("usage: plcpoll", 0), 0u) << r.output;
    r = plcpoll("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output.rfind("plcpoll ", 0), 0u) << r.output;
    // In order: nothing to do, an unknown option, an option without its value, a port above 65535,
    // and a write without "=value".
    for (const char* wrong : {"", "--bogus", "--port", "--port 70000 --int Register:0", "--write Register:1"}) {
        r = plcpoll(wrong);
        EXPECT_EQ(r.code, 2) << wrong;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << wrong << ": " << r.output;
    }
}

// Each --write typed by its area or its watched variable: what it prints, what reaches the PLC, and
// that nothing waits for the 10 s default timeout (the peer answers within milliseconds).
TEST_F(PlcPoll, WritesAreTypedCheckedAndAnsweredWithoutWaiting)
{
    ChildProcess peer({MODBUS_PEER_SERVER, "--port", "0", "--lifetime", "120"}, "PORT");
    ASSERT_NE(peer.port(), 0) << peer.output();
    registerServer();
    const std::string port = " --port " + std::to_string(peer.port());
    struct Case {
        std::string arguments;
        int code;
        std::vector<std::string> lines;  // each must be in the output
        const char* reachesPeer;         // a line the peer prints, or nullptr when nothing may reach it
    };
    const Case cases[] = {
        // Q and I are bits on Modbus: the coil is polled for the read-back, so the driver is ready at once.
        {"--write Q:5=1", 0, {"write Q:5=1: ok", "read back Q:5 = 1"}, "WRITE 5 1 5"},
        {"--write Register:12=4242", 0, {"write Register:12=4242: ok", "read back Register:12 = 4242"},
         "WRITE 16 1 12 4242"},
        {"--write Register:13=-1", 0, {"read back Register:13 = 65535"}, "WRITE 16 1 13 65535"},
        // A float needs a 32-bit variable: 1.5 is 0x3FC00000, high word first.
        {"--dint Register:20 --write Register:20=1.5 --once", 0, {"write Register:20=1.5: ok", "Register:20=1069547520"},
         "WRITE 16 1 20 16320 0"},
        // The server's own reason, at once.
        {"--write Input:1=1", 1, {"write Input:1=1: failed: ", "variable area Inputs"}, nullptr},
        // The server keeps local registers itself: no PLC poll is needed.
        {"--write Local:5=7", 0, {"write Local:5=7: ok", "read back Local:5 = 7"}, nullptr},
        // Refused before anything is sent.
        {"--write Register:71=70000", 2, {"outside the range of a 16-bit register (-32768 to 65535); nothing written"},
         nullptr},
        {"--write Register:72=1234567890123456789012345678901234567890", 2, {"outside the range"}, nullptr},
        {"--write Q:73=2", 2, {"outside the range of a bit (0 or 1)"}, nullptr},
        {"--write Register:74=1.5", 2, {"a float needs a 32-bit variable: watch it with --dint Register:74"}, nullptr},
        {"--write Register:75=1,5", 2, {"not a number"}, nullptr},
        {"--protocol modbus-tcp-class0 --write Q:76=1", 2, {"Modbus/TCP [class 0] has no Output area"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::size_t before = peer.output().size();
        const DWORD started = GetTickCount();
        const Result r = plcpoll(port + " " + c.arguments);
        const DWORD took = GetTickCount() - started;
        EXPECT_EQ(r.code, c.code) << r.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        // Well inside the default 10 s: neither the connection nor a poll was waited for in vain.
        EXPECT_LT(took, 5000u) << r.output;
        const std::string reached = peer.output().substr(before);
        if (c.reachesPeer)
            EXPECT_NE(reached.find(c.reachesPeer), std::string::npos) << reached;
        else
            EXPECT_EQ(reached.find("WRITE"), std::string::npos) << reached;
    }
}
