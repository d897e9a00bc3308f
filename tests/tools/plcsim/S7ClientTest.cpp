// plcsim's S7 server against a third-party S7 client: the client of the npm package node-snap7
// (tests/peers/s7/s7client.js) connects, negotiates, reads and writes every area with every
// word length, several items at once and more than a PDU holds, and gets a CPU's refusals.
#include "LineProcess.h"
#include "TestSimulation.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Type = SimVariable::Type;

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class S7Client : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = S7_PEER_DIR;
        if (!exists(dir + "/node_modules/node-snap7/build/Release/node_snap7.node") &&
            exists(dir + "/registry-unreachable"))
            GTEST_SKIP() << "the S7 peer is not installed: the npm registry cannot be reached";
    }
    static std::unique_ptr<TestSimulation> simulation(bool lenient = false)
    {
        return std::make_unique<TestSimulation>(
            std::vector<SimChannel>{TestSimulation::channel(0, PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP)},
            std::vector<TestSimulation::Spec>{
                {{PLC_AREA_DATABLOCK, 1, 10, Type::Int16}, TestSimulation::echo(0x1234)},
                {{PLC_AREA_DATABLOCK, 1, 20, Type::Float}, TestSimulation::echo(1.5)},
                {{PLC_AREA_DATABLOCK, 1, 30 * 8 + 3, Type::Bit}, TestSimulation::echo(1)},
                {{PLC_AREA_DATABLOCK, 1, 1023, Type::Byte}},
                {{PLC_AREA_INPUT, 0, 5, Type::Byte}, TestSimulation::echo(0x5A)},
                {{PLC_AREA_OUTPUT, 0, 6, Type::Byte}},
                {{PLC_AREA_MEMORY, 0, 7, Type::Byte}, TestSimulation::echo(0x77)},
                {{PLC_AREA_COUNTERS, 0, 3, Type::Int16}, TestSimulation::echo(42)},
                {{PLC_AREA_TIMERS, 0, 4, Type::Int16}, TestSimulation::echo(43)},
            },
            lenient);
    }
    static std::unique_ptr<LineProcess> client()
    {
        auto process = std::make_unique<LineProcess>(
            std::vector<std::string>{"node", S7_CLIENT_SCRIPT},
            std::vector<std::string>{"NODE_PATH=" + std::string(S7_PEER_DIR) + "/node_modules"});
        EXPECT_EQ(process->waitForLine([](const std::string& l) { return l == "READY"; }, 10000), "READY")
            << process->err();
        return process;
    }
};

TEST_F(S7Client, ReadsAndWritesEveryAreaAndWordLength)
{
    auto sim = simulation();
    auto peer = client();
    ASSERT_EQ(peer->ask("connect " + std::to_string(sim->port(0)) + " 0 2"), "OK 480") << peer->err();
    const std::pair<const char*, const char*> reads[] = {
        {"read DB 1 10 2 byte", "DATA 1234"},
        {"read DB 1 10 1 word", "DATA 1234"},
        {"read DB 1 20 1 real", "DATA 3fc00000"},
        {"read DB 1 20 1 dword", "DATA 3fc00000"},
        {"read DB 1 243 1 bit", "DATA 01"},  // DB1.DBX30.3
        {"read PE 0 5 1 byte", "DATA 5a"},
        {"read MK 0 7 1 byte", "DATA 77"},
        {"read CT 0 3 1 counter", "DATA 002a"},
        {"read TM 0 4 1 timer", "DATA 002b"},
    };
    for (const auto& [command, answer] : reads)
        EXPECT_EQ(peer->ask(command), answer) << command;

    EXPECT_EQ(peer->ask("write DB 1 10 1 word 0102"), "OK");
    EXPECT_EQ(peer->ask("write DB 1 243 1 bit 00"), "OK");
    EXPECT_EQ(peer->ask("write PA 0 6 1 byte 99"), "OK");
    EXPECT_EQ(peer->ask("write CT 0 3 1 counter 0007"), "OK");
    EXPECT_EQ(sim->ask("get DB1.DBW10"), "VALUE 258");
    EXPECT_EQ(sim->ask("get DB1.DBX30.3"), "VALUE 0");
    EXPECT_EQ(sim->ask("get QB6"), "VALUE 153");
    EXPECT_EQ(sim->ask("get C3"), "VALUE 7");

    // More than one PDU holds: the client splits the job, the server answers every part.
    std::string pattern;
    for (int i = 0; i < 1000; ++i) {
        static const char digits[] = "0123456789abcdef";
        pattern += digits[(i >> 4) & 15];
        pattern += digits[i & 15];
    }
    EXPECT_EQ(peer->ask("write DB 1 24 1000 byte " + pattern), "OK");
    EXPECT_EQ(peer->ask("read DB 1 24 1000 byte"), "DATA " + pattern);
}

TEST_F(S7Client, RefusalsAreACpusAndSeveralItemsGetTheirOwn)
{
    auto sim = simulation();
    auto peer = client();
    ASSERT_EQ(peer->ask("connect " + std::to_string(sim->port(0)) + " 0 2 op").rfind("OK", 0), 0u);
    EXPECT_NE(peer->ask("read DB 2 0 1 byte").find("not available"), std::string::npos);
    EXPECT_NE(peer->ask("read DB 1 1020 8 byte").find("out of range"), std::string::npos);
    const std::string results = peer->ask("multiread DB:1:10:2:byte DB:9:0:1:byte MK:0:7:1:byte");
    ASSERT_EQ(results.rfind("RESULTS 0:1234 ", 0), 0u) << results;
    EXPECT_NE(results.find(" 0:77"), std::string::npos) << results;
    EXPECT_EQ(results.find(" 0:", 15), results.rfind(" 0:")) << "the missing datablock was answered: " << results;
    EXPECT_EQ(peer->ask("disconnect"), "OK");

    // A CPU in another slot is not this one, unless every connection is served.
    EXPECT_EQ(peer->ask("connect " + std::to_string(sim->port(0)) + " 0 3").rfind("ERR", 0), 0u);
    auto lenient = simulation(true);
    EXPECT_EQ(peer->ask("connect " + std::to_string(lenient->port(0)) + " 0 3").rfind("OK", 0), 0u);
    EXPECT_EQ(peer->ask("read DB 2 0 1 byte"), "DATA 00");
}

}  // namespace
