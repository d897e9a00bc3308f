// The simulation around the protocol servers: channels that share a PLC, behaviours and how a
// write takes a variable over, the commands, and the behaviours file.
#include "PlcServerChannel.h"
#include "TestSimulation.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "simulation/SimFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using Type = SimVariable::Type;
using Kind = SimBehaviour::Kind;
using Spec = TestSimulation::Spec;
constexpr int REG = PLC_AREA_REGISTER;

SimBehaviour moving(Kind kind, double minimum, double maximum, double period, double phase = 0)
{
    SimBehaviour b;
    b.kind = kind;
    b.minimum = minimum;
    b.maximum = maximum;
    b.period = period;
    b.phase = phase;
    return b;
}

SimBehaviour constant(double value)
{
    SimBehaviour b;
    b.kind = Kind::Constant;
    b.value = value;
    return b;
}

std::unique_ptr<PlcServerChannel> channelTo(int port, int protocol, int unit = 1)
{
    PlcServerChannel::Options options;
    options.protocol = protocol;
    options.port = port;
    options.slaveID = unit;
    return std::make_unique<PlcServerChannel>(options);
}

TEST(SimBehaviour, ValuesAlongThePeriod)
{
    const struct {
        SimBehaviour behaviour;
        double seconds;
        double value;
    } cases[] = {
        {moving(Kind::Ramp, 0, 100, 10), 2.5, 25},
        {moving(Kind::Ramp, 0, 100, 10), 12.5, 25},
        {moving(Kind::Ramp, 0, 100, 10, 0.5), 0, 50},
        {moving(Kind::Sine, -10, 10, 4), 1, 10},
        {moving(Kind::Sine, -10, 10, 4), 3, -10},
        {moving(Kind::Toggle, 0, 1, 2), 0.5, 0},
        {moving(Kind::Toggle, 0, 1, 2), 1.5, 1},
        {moving(Kind::Toggle, 0, 1, 2, 0.5), 0.5, 1},
        {constant(7), 100, 7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.behaviour.valueAt(c.seconds), c.value, 1e-9)
            << SimBehaviour::kindName(c.behaviour.kind) << " at " << c.seconds;
}

// Two channels that name one address and port reach one PLC, each with its own unit; a third
// that speaks another protocol there is refused by name.
TEST(Simulation, ChannelsOnOneAddressShareOnePlc)
{
    SimChannel second = TestSimulation::channel(1, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    second.unit = 2;
    std::vector<SimChannel> channels = {TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS1), second,
                                        TestSimulation::channel(2, PLC_PROTOCOL_COMLI)};
    std::vector<SimChannel> assigned = channels;
    const std::vector<std::string> clashes = Simulation::assignPlcs(assigned);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_NE(clashes[0].find("channel 2"), std::string::npos) << clashes[0];
    EXPECT_EQ(assigned[2].plc, -1);
    channels.pop_back();
    TestSimulation sim(channels, {{{REG, 0, 5, Type::Int16}, TestSimulation::echo(11)},
                                  {{REG, 0, 5, Type::Int16}, TestSimulation::echo(22), 1}});
    ASSERT_NE(sim.port(0), 0);
    EXPECT_EQ(sim.port(0), sim.port(1));
    auto first = channelTo(sim.port(0), PLC_PROTOCOL_MODBUS_TCP_CLASS1, 1);
    auto other = channelTo(sim.port(1), PLC_PROTOCOL_MODBUS_TCP_CLASS1, 2);
    for (auto* c : {first.get(), other.get()}) {
        ASSERT_TRUE(c->ready());
        (*c)->pollAddIntegerVariable(REG, 0, 5, 0);
        (*c)->pollStart();
    }
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return first->validInt16(REG, 0, 5) && other->validInt16(REG, 0, 5); }, 3000));
    EXPECT_EQ(first->readRegister(REG, 0, 5), 11);
    EXPECT_EQ(other->readRegister(REG, 0, 5), 22);
    EXPECT_EQ(sim.ask("get 1:Device2.R5"), "VALUE 22");
    EXPECT_EQ(sim.ask("get 0:Device2.R5"), "VALUE 22");  // any channel of the PLC names it
}

TEST(Simulation, AComliSlaveServesSeveralMastersAtOnce)
{
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_COMLI)},
                       {{{REG, 0, 5, Type::Int16}, TestSimulation::echo(0x1234)},
                        {{PLC_AREA_MEMORY, 0, 012, Type::Bit}, TestSimulation::echo(1)}});
    auto first = channelTo(sim.port(0), PLC_PROTOCOL_COMLI);
    auto second = channelTo(sim.port(0), PLC_PROTOCOL_COMLI);
    for (auto* c : {first.get(), second.get()}) {
        ASSERT_TRUE(c->ready());
        (*c)->pollAddIntegerVariable(REG, 0, 5, 0);
        (*c)->pollAddBooleanVariable(PLC_AREA_MEMORY, 0, 012, 0);
        (*c)->pollStart();
    }
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return first->validInt16(REG, 0, 5) && second->validInt16(REG, 0, 5) &&
               first->validBoolean(PLC_AREA_MEMORY, 0, 012) && second->validBoolean(PLC_AREA_MEMORY, 0, 012);
    }, 3000));
    EXPECT_EQ(second->readRegister(REG, 0, 5), 0x1234);
    EXPECT_TRUE(first->readBoolean(PLC_AREA_MEMORY, 0, 012));
    EXPECT_TRUE(second->writeBoolean(PLC_AREA_MEMORY, 0, 012, false)) << second->lastWriteError();
    EXPECT_EQ(sim.ask("get M12"), "VALUE 0");
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return !first->readBoolean(PLC_AREA_MEMORY, 0, 012); }, 3000));
}

// A master's write holds a moving variable for one period, a constant goes back at once, and
// every write is printed with its channel, variable and value.
TEST(Simulation, AWriteTakesAVariableOverAsItsBehaviourSays)
{
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS1)},
                       {{{REG, 0, 0, Type::Int16}, moving(Kind::Ramp, 0, 1000, 1)},
                        {{REG, 0, 1, Type::Int16}, constant(7)},
                        {{REG, 0, 2, Type::Int16}, TestSimulation::echo(3)}});
    auto channel = channelTo(sim.port(0), PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    ASSERT_TRUE(channel->ready());
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }, 3000));
    EXPECT_TRUE(channel->writeInt16(REG, 0, 0, 5000));
    EXPECT_TRUE(channel->writeInt16(REG, 0, 1, 9));
    EXPECT_TRUE(channel->writeInt16(REG, 0, 2, 4));
    EXPECT_EQ(sim.ask("get Device1.R0"), "VALUE 5000");
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return sim.ask("get Device1.R1") == "VALUE 7"; }, 1000));
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return sim.ask("get Device1.R0") != "VALUE 5000"; }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * Simulation::stepMs));
    EXPECT_EQ(sim.ask("get Device1.R2"), "VALUE 4");
    const std::vector<std::string> lines = sim.lines();
    for (const char* shown : {"channel 0 Device1.R0 = 5000", "channel 0 Device1.R1 = 9", "channel 0 Device1.R2 = 4"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("WRITE ", 0) == 0 && l.find(shown) != std::string::npos;
        })) << shown;
    const std::vector<std::string> kept = sim.simulation().command("writes");
    EXPECT_EQ(kept.back(), "OK");
    EXPECT_EQ(kept.size(), 4u);
}

TEST(Simulation, CommandsAnswerOneLineAndNameWhatTheyRefuse)
{
    SimChannel s7 = TestSimulation::channel(1, PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP, 2);
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_COMLI), s7},
                       {{{REG, 0, 2, Type::Int16}},
                        {{REG, 0, 3, Type::Int32}},
                        {{PLC_AREA_DATABLOCK, 2, 0, Type::String, 4}, TestSimulation::echo(std::string("ab")), 1},
                        {{PLC_AREA_MEMORY, 0, 8, Type::Bit}},
                        {{PLC_AREA_MEMORY, 0, 8 * 8, Type::Bit}, {}, 1}});
    const std::pair<const char*, const char*> dialogue[] = {
        {"set R2 65535", "OK"},
        {"get r2", "VALUE 65535"},
        {"set 0:R2 70000", "ERROR 70000 is outside 0 to 65535 for 0:R2"},
        {"set R2 -1", "ERROR -1 is outside 0 to 65535 for 0:R2"},
        {"set DR3 4294967295", "OK"},
        {"set DR3 99999999999999999999999999999999999999", "ERROR 99999999999999999999999999999999999999 is outside 0 to 4294967295 for 0:DR3"},
        {"set R2 12,5", "ERROR not a number: '12,5' (numbers take a decimal point)"},
        {"set M10 2", "ERROR 2 is outside 0 to 1 for 0:M10"},
        {"set DB2.STRING0 \"abcd\"", "OK"},
        {"get DB2.STRING0", "VALUE \"abcd\""},
        {"set DB2.STRING0 abcde", "ERROR 1:DB2.STRING0 holds at most 4 characters"},
        {"get R9", "ERROR no variable R9 on this page (--print lists them)"},
        {"get M8.0", "VALUE 0"},
        {"get 1:M8.0", "VALUE 0"},
        {"get 0:M8.0", "ERROR no variable 0:M8.0 on this page (--print lists them)"},
        {"set R2", "ERROR set NAME VALUE wants a variable name and a value"},
        {"reg 5 1", "ERROR unknown command 'reg': get NAME, set NAME VALUE, list, writes, drop or quit"},
    };
    for (const auto& [command, answer] : dialogue)
        EXPECT_EQ(sim.ask(command), answer) << command;
    const std::vector<std::string> list = sim.simulation().command("list");
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], "VARIABLE 0:R2 65535 echo");
}

// A name that two channels (on two PLCs) hold must say which.
TEST(Simulation, ANameOnTwoChannelsWantsItsChannel)
{
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_COMLI, 1), TestSimulation::channel(1, PLC_PROTOCOL_COMLI, 2)},
                       {{{REG, 0, 2, Type::Int16}, TestSimulation::echo(1)}, {{REG, 0, 2, Type::Int16}, TestSimulation::echo(2), 1}});
    EXPECT_EQ(sim.ask("get R2"), "ERROR R2 is on several channels: 0:R2, 1:R2");
    EXPECT_EQ(sim.ask("get 1:R2"), "VALUE 2");
}

class SimFileTest : public testing::Test {
protected:
    SimFileTest()
    {
        const SimChannel c = TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
        variables = {TestSimulation::variable(c, {REG, 0, 0, Type::Int16}, moving(Kind::Sine, -5, 5, 2.5, 0.25)),
                     TestSimulation::variable(c, {REG, 0, 1, Type::Float}, TestSimulation::echo(1.5)),
                     TestSimulation::variable(c, {PLC_AREA_OUTPUT, 0, 3, Type::Bit}, moving(Kind::Toggle, 0, 1, 2)),
                     TestSimulation::variable(c, {REG, 0, 10, Type::String, 6}, TestSimulation::echo(std::string("txt")))};
        variables[0].isSigned = true;
        variables[1].users = {"Input field \"speed\" writes it"};
        variables[3].behaviour.kind = Kind::Constant;
    }
    std::vector<std::string> read(const std::string& text)
    {
        return SimFile::read(text, "page.sim", [&](const std::string& name, std::string& why) -> SimVariable* {
            for (SimVariable& v : variables)
                if (name == v.fullName() || name == v.name)
                    return &v;
            why = "no variable " + name;
            return nullptr;
        });
    }
    std::vector<SimVariable> variables;
};

TEST_F(SimFileTest, TheWrittenFileReadsBackTheSameBehaviours)
{
    const std::string text = SimFile::write(variables, "page.vtn");
    EXPECT_NE(text.find("[0:Device1.R0]\nbehaviour = sine\nminimum = -5\nmaximum = 5\nperiod = 2.5\nphase = 0.25\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("; Input field \"speed\" writes it\n"), std::string::npos) << text;
    std::vector<SimBehaviour> written;
    for (SimVariable& v : variables) {
        written.push_back(v.behaviour);
        v.behaviour = {};
    }
    EXPECT_TRUE(read(text).empty());
    for (std::size_t i = 0; i < variables.size(); ++i)
        EXPECT_EQ(variables[i].behaviour, written[i]) << variables[i].name;
    EXPECT_EQ(SimFile::write(variables, "page.vtn"), text);
}

TEST_F(SimFileTest, AnOverrideChangesOnlyTheKeysItGives)
{
    EXPECT_TRUE(read("; a comment\n\n[Device1.R0]\nperiod = 20\n\n[0:Device1.DR1]\r\nbehaviour = constant\r\nvalue = -0.5\r\n").empty());
    EXPECT_EQ(variables[0].behaviour.kind, Kind::Sine);
    EXPECT_EQ(variables[0].behaviour.period, 20);
    EXPECT_EQ(variables[0].behaviour.minimum, -5);
    EXPECT_EQ(variables[1].behaviour.kind, Kind::Constant);
    EXPECT_EQ(variables[1].behaviour.value, -0.5);
}

TEST_F(SimFileTest, EveryLineThatCannotBeReadIsNamedAndNothingChanges)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"period = 3\n", "page.sim:1: a key before the first [variable] section"},
        {"[Device1.R0\n", "page.sim:1: a section name ends with ']': [Device1.R0"},
        {"[Device1.R7]\nperiod = 3\n", "page.sim:1: no variable Device1.R7"},
        {"[Device1.R0]\nbehavior = ramp\n", "page.sim:2: not a key of a variable: 'behavior' (behaviour, value, minimum, maximum, period, phase, source)"},
        {"[Device1.R0]\nbehaviour = wobble\n", "page.sim:2: not a behaviour: 'wobble' (constant, ramp, sine, toggle, echo or copy)"},
        {"[Device1.R0]\nperiod = 2,5\n", "page.sim:2: not a number: '2,5' (numbers take a decimal point)"},
        {"[Device1.R0]\nperiod = 0\n", "page.sim:2: period must be above 0 and at most 1000000 seconds, not 0"},
        {"[Device1.R0]\nphase = 1\n", "page.sim:2: phase must be from 0 to below 1, not 1"},
        {"[Device1.R0]\nmaximum = 40000\n", "page.sim:1: minimum and maximum must lie within -32768 to 32767 for 0:Device1.R0"},
        {"[Device1.Q3]\nbehaviour = constant\nvalue = 2\n", "page.sim:1: value must lie within 0 to 1 for 0:Device1.Q3"},
        {"[Device1.R0]\nbehaviour = copy\n", "page.sim:1: copy needs a source"},
        {"[Device1.R0]\nsource = Device1.R0\n", "page.sim:2: a variable cannot copy itself"},
        {"[Device1.R0]\nsource = Device1.STRING10\n", "page.sim:2: a string copies a string, a number a number"},
        {"[Device1.STRING10]\nbehaviour = ramp\n", "page.sim:1: a string variable is constant, echo or copy, not ramp"},
        {"[Device1.STRING10]\nvalue = txt\n", "page.sim:2: a string value is written in quotes: txt"},
        {"[Device1.R0]\nperiod 3\n", "page.sim:2: not a line of the form key = value: period 3"},
        {"[Device1.R0]\n[0:Device1.R0]\n", "page.sim:2: 0:Device1.R0 has a section already, at line 1"},
    };
    for (const auto& c : cases) {
        // A good section after the faulty lines must not be taken either.
        const std::vector<std::string> errors = read(std::string(c.text) + "\n[Device1.DR1]\nvalue = 9\n");
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.message) << c.text;
        EXPECT_EQ(variables[1].behaviour.value, 1.5) << "applied despite an error: " << c.text;
    }
}

}  // namespace
