// plcsim --page against the studio's server: for the example pages and a page with every kind
// on every protocol, every variable the objects register is valid within 3 s, the moving ones
// move, and a write from each writing kind lands and reads back; the behaviours file
// round-trips; bad pages, busy ports, channels it cannot serve and bad behaviour files are
// named.
#include "EveryKindPage.h"
#include "LineProcess.h"
#include "Loopback.h"
#include "PlcServerChannel.h"
#include "page/PagePollRecorder.h"
#include "page/PageVariables.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using Type = SimVariable::Type;
using Request = SimChannel::Request;

// plcsim serving a page, with the ports its LISTENING lines give per channel.
struct Served {
    std::unique_ptr<LineProcess> process;
    std::map<int, int> ports;

    // The wait takes up to 100 rounds of 100 ms and stops early if plcsim ends. Failure is not
    // reported here: ports then stays empty or short, and the tests compare it with what they
    // expect.
    explicit Served(const std::string& page, std::vector<std::string> options = {"--free-ports"})
    {
        options.insert(options.begin(), {PLCSIM, "--page", page});
        process = std::make_unique<LineProcess>(options);
        // Until it serves, or has ended.
        for (int i = 0; i < 100 && process->exitStatus(0) == -1; ++i)
            if (!process->waitForLine([](const std::string& l) { return l.rfind("plcsim: serving", 0) == 0; }, 100).empty())
                break;
        for (const std::string& line : process->outLines()) {
            std::istringstream in(line);
            std::string word, channels;
            int port = 0;
            // "LISTENING 5020 channel 1,2" reads as word, 5020, "channel" and "1,2", and gives
            // ports {1: 5020, 2: 5020}, since channels may share a port. Lines of another shape,
            // such as "plcsim: serving 3 variables", fail at the number and are passed over.
            if (!(in >> word >> port >> word >> channels) || word != "channel")
                continue;
            std::istringstream list(channels);
            for (std::string n; std::getline(list, n, ',');)
                ports[std::stoi(n)] = port;
        }
    }
    bool printed(const std::string& text, int ms = 3000)
    {
        return !process->waitForLine([&](const std::string& l) { return l.find(text) != std::string::npos; }, ms).empty();
    }
};

// One variable an object registered, as the server is asked about it.
struct Watched {
    Request request;
    SimVariable variable;
};

// A double holds each 16-bit and 32-bit integer and each float exactly, so callers can compare
// readings with == whatever the type. Types without a case of their own, Int32 and Float among
// them, go through readDouble.
double read(PlcServerChannel& c, const Request& r)
{
    switch (r.type) {
    case Type::Bit: return c.readBoolean(r.area, r.datablock, r.address, r.device);
    case Type::Byte: return c.readByte(r.area, r.datablock, r.address);
    case Type::Int16: return c.readRegister(r.area, r.datablock, r.address, r.device);
    default: return c.readDouble(r.area, r.datablock, r.address, r.device);
    }
}

bool valid(PlcServerChannel& c, const Watched& w)
{
    const Request& r = w.request;
    switch (r.type) {
    case Type::Bit: return c.validBoolean(r.area, r.datablock, r.address, r.device);
    case Type::Byte: return c.validByte(r.area, r.datablock, r.address);
    case Type::Int16: return c.validInt16(r.area, r.datablock, r.address, r.device);
    // For a string, valid means that the text read equals the one its behaviour gives; the other
    // types ask the server whether a value has arrived. Float shares the validInt32 check with
    // Int32.
    case Type::String: return c.readString(r.area, r.datablock, r.address, r.length) == w.variable.behaviour.text;
    default: return c.validInt32(r.area, r.datablock, r.address, r.device);
    }
}

// What a writing kind writes, as the object itself would: its variable and a value.
struct Write {
    Request request;
    double value;
    std::string text;  // as plcsim shows it
};

// The kind of object decides what is written. Kinds not named here, and numeric variables that do
// not allow changes, yield an empty list and are not tested for writing. registered holds the
// object's own requests in the order it made them.
std::vector<Write> writesOf(TPanelObject* object, const std::vector<Request>& registered, PlcServerChannel& c)
{
    // Writes the opposite of the present state, so that the write is a real change: a bit that
    // reads 1 gets 0 and the text "0". The bit should have been polled before, or the reading
    // means nothing.
    const auto toggled = [&](const Request& r) { return Write{r, read(c, r) ? 0.0 : 1.0, read(c, r) ? "0" : "1"}; };
    const auto number = [](const Request& r, double value) {
        std::ostringstream text;
        // The stream's default precision of six digits is enough for the values used: 12.5 gives
        // "12.5" and 123456 gives "123456". A seven-digit value such as 1234567 would come out as
        // 1.23457e+06 and no longer match plcsim's text.
        text << value;
        return Write{r, value, text.str()};
    };
    std::vector<Write> writes;
    if (dynamic_cast<TInputField*>(object) || dynamic_cast<TSliderObject*>(object) ||
        (dynamic_cast<TNumericVariable*>(object) && static_cast<TNumericVariable*>(object)->numericFields().allowChange)) {
        // 12.5 is exact in binary, so it reads back equal. 123456 is 1 * 65536 + 57920, so both
        // 16-bit halves carry data and exchanged words would show. 77 fits a byte as well as a
        // register.
        for (const Request& r : registered)
            if (r.type != Type::String)
                writes.push_back(number(r, r.type == Type::Float ? 12.5 : r.type == Type::Int32 ? 123456 : 77));
    } else if (dynamic_cast<TCheckBoxObject*>(object)) {
        writes.push_back(toggled(registered.at(0)));
    } else if (auto* radio = dynamic_cast<TRadioButtonObject*>(object)) {
        // A radio button writes the value that stands for it, not a free number.
        writes.push_back(number(registered.at(0), radio->fields().value));
    } else if (auto* button = dynamic_cast<TButtonObject*>(object)) {
        const TButtonFields& f = button->fields();
        // Built from the button's fields, not from its registered requests, because a button can
        // write to an address it does not poll. It starts as a bit request; the register and byte
        // actions below replace address and type. Other actions add no write.
        Request r{f.area, f.datablock, f.bitAddress, Type::Bit, 0, button->deviceIdOverride()};
        if (TButtonActions::isBitAction(f.action)) {
            writes.push_back(toggled(r));
        } else if (f.action == TButtonActions::SetRegister || f.action == TButtonActions::WriteByte) {
            r.address = f.reg;
            r.type = f.action == TButtonActions::WriteByte ? Type::Byte : Type::Int16;
            writes.push_back(number(r, f.value));
        }
    }
    return writes;
}

// The type in the request selects the call, so it must already be the variable's real type: a
// Float request left as Int32 would be written as a whole number. The result tells whether the
// server accepted the write.
bool write(PlcServerChannel& c, const Write& w)
{
    const Request& r = w.request;
    switch (r.type) {
    case Type::Bit: return c.writeBoolean(r.area, r.datablock, r.address, w.value != 0, r.device);
    case Type::Byte: return c.writeByte(r.area, r.datablock, r.address, int(w.value));
    case Type::Int16: return c.writeInt16(r.area, r.datablock, r.address, int(w.value), r.device);
    case Type::Float: return c.writeFloat(r.area, r.datablock, r.address, float(w.value), r.device);
    default: return c.writeInt32(r.area, r.datablock, r.address, int(w.value), r.device);
    }
}

// The whole check of one page served by plcsim, through one server channel per channel in use.
void checkLive(const TPanelPage& page, const std::string& file)
{
    // The expected channels and variables come from the page in memory, while plcsim gets the
    // file. The two must describe the same page.
    const PageVariables derived = PageVariables::derive(page);
    Served served(file);
    // Has to come before the channels are built, because ports.at below throws for a channel
    // without a port.
    ASSERT_EQ(served.ports.size(), derived.channels.size()) << served.process->out() << served.process->err();
    struct Channel {
        // Points into derived.channels, which stays unchanged and outlives this vector.
        const SimChannel* sim;
        std::unique_ptr<PlcServerChannel> server;
        std::vector<Watched> watched;
        std::map<TPanelObject*, std::vector<Request>> registered;
    };
    std::vector<Channel> channels;
    for (const SimChannel& c : derived.channels) {
        PlcServerChannel::Options o;
        o.protocol = c.protocol;
        // The port is the one plcsim announced, not the page's own, since Served asks for free
        // ports by default. The remaining options come from the derived channel.
        o.port = served.ports.at(c.number);
        o.slaveID = c.unit;
        o.defaultDatablock = c.defaultDatablock;
        o.rack = c.rack;
        o.slot = c.slot;
        o.use32bitReg = c.longRegisters;
        o.useWordSwap = c.wordSwap;
        Channel channel{&c, std::make_unique<PlcServerChannel>(o), {}, {}};
        ASSERT_TRUE(channel.server->ready()) << c.describe();
        for (TPanelObject* object : page.objects()) {
            PagePollRecorder recorder(c.protocol);
            // The object registers twice: with the recorder, so that the test knows what was asked
            // for, and with the real server, so that it is polled.
            object->registerPolling(c.number, &recorder);
            object->registerPolling(c.number, channel.server->operator->());
            for (Request r : recorder.requests) {
                std::string why;
                const std::optional<SimVariable> v = c.locate(r, why);
                // A request that locate cannot place on this channel is left out of the checks,
                // not counted as a failure.
                if (!v)
                    continue;
                const auto found = std::find_if(derived.variables.begin(), derived.variables.end(),
                                                [&](const SimVariable& d) { return d.name == v->name && d.key == v->key; });
                ASSERT_NE(found, derived.variables.end()) << v->name;
                // A recorded Int32 request takes the type of the derived variable. If that is
                // Float, writesOf later picks 12.5 and writeFloat instead of 123456 and
                // writeInt32. Other recorded types are kept.
                r.type = r.type == Type::Int32 ? found->type : r.type;
                channel.watched.push_back({r, *found});
                channel.registered[object].push_back(r);
            }
        }
        // Polling starts once all objects have registered on this channel.
        channel.server->operator->()->pollStart();
        channels.push_back(std::move(channel));
    }
    // All at once: every variable valid within 3 s of the start of polling.
    const auto invalid = [&] {
        // The list is built anew at each check, so the same function serves as the condition of
        // the wait and as the text of the failure.
        std::vector<std::string> names;
        for (Channel& c : channels)
            for (const Watched& w : c.watched)
                if (!valid(*c.server, w))
                    names.push_back(w.variable.fullName());
        return names;
    };
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return invalid().empty(); }, 3000))
        << "not valid: " << ::testing::PrintToString(invalid());
    // Keeps the first reading of each moving variable. It is taken after the wait for validity, so
    // that it is a real value. The pointers into watched stay good because nothing is added to
    // those vectors any more.
    std::vector<std::pair<const Watched*, double>> moving;
    for (Channel& c : channels)
        for (const Watched& w : c.watched)
            if (w.variable.behaviour.moves())
                moving.emplace_back(&w, read(*c.server, w.request));
    const auto still = [&] {
        std::vector<std::string> names;
        // moving mixes the variables of all channels. Comparing addresses finds the channel a
        // variable belongs to, so that it is read through its own server and listed once.
        for (Channel& c : channels)
            for (const auto& [w, first] : moving)
                if (std::any_of(c.watched.begin(), c.watched.end(), [&](const Watched& x) { return &x == w; }) &&
                    read(*c.server, w->request) == first)
                    names.push_back(w->variable.fullName());
        return names;
    };
    // The wait ends at a check where no variable equals its first reading. One that has swung back
    // to that value at that moment counts as still, and the next check decides.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return still().empty(); }, 3000))
        << "not moving: " << ::testing::PrintToString(still());
    // Writing comes last, after the values have proved valid and moving: toggled needs a real
    // reading, and a write changes what the earlier checks look at.
    for (Channel& c : channels)
        for (const auto& [object, registered] : c.registered)
            for (const Write& w : writesOf(object, registered, *c.server)) {
                std::string why;
                const SimVariable v = c.sim->locate(w.request, why).value();
                EXPECT_TRUE(write(*c.server, w)) << v.fullName() << ": " << c.server->lastWriteError();
                // Each write is followed along its whole path: the server accepts it, plcsim
                // prints a line such as "channel 2 Device1.R10 = 77", and a get command returns
                // the same text.
                EXPECT_TRUE(served.printed("channel " + std::to_string(c.sim->number) + " " + v.name + " = " + w.text))
                    << v.fullName() << " = " << w.text << "\n" << served.process->out();
                EXPECT_EQ(served.process->ask("get " + v.fullName()), "VALUE " + w.text) << v.fullName();
                // A variable that no object polls has no value in the server to compare, so for it
                // the check ends with plcsim's own answer.
                const bool polled = std::any_of(c.watched.begin(), c.watched.end(),
                                                [&](const Watched& x) { return x.variable.name == v.name; });
                if (polled) {
                    // The new value reaches the server with a later poll, hence a wait and not a
                    // single comparison.
                    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return read(*c.server, w.request) == w.value; }, 3000))
                        << v.fullName() << " does not read back " << w.text;
                }
            }
}

class PlcSimPage : public testing::Test {
protected:
    // Runs once, before the first test of the suite; the tests share the registered kinds.
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // The page as the studio reads it.
    std::unique_ptr<TPanelPage> load(const std::string& file)
    {
        TPanelFile reader;
        std::unique_ptr<TPanelPage> page(reader.load(file, &owner));
        reader.close();
        // May be null when the file cannot be read, so the caller has to check it before use.
        return page;
    }
    std::string save(TPanelPage& page, const char* name)
    {
        const std::string file = path(name);
        EXPECT_TRUE(TPanelFile().save(page, file));
        return file;
    }
    // A page of one Numeric variable per channel given (Modbus/TCP class 1 on host:port).
    std::string numericsOn(const std::vector<std::pair<std::string, int>>& channels, int connectionType = PLC_LINK_TCPIP)
    {
        TPanelPage page(&owner);
        for (std::size_t i = 0; i < channels.size(); ++i) {
            TCommParams& c = page.commParams(int(i));
            // connectionType applies to the second channel alone; the others stay on TCP/IP. A
            // test can so place one channel of another kind among ordinary ones.
            c.connectionType = std::uint16_t(i == 1 ? connectionType : PLC_LINK_TCPIP);
            c.ipAddress = channels[i].first;
            c.portNumber = std::uint16_t(channels[i].second);
            c.macAddress = "00:11:22:33:44:55";
            c.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
            c.deviceId = 1;
            c.specifiedMask = TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                              TCommParams::specMacAddress | TCommParams::specProtocol | TCommParams::specDeviceId;
            auto* n = new TNumericVariable(&page, 10, 10 + 30 * int(i));
            n->setChannel(int(i));
            TNumericFields f = n->numericFields();
            f.area = PLC_AREA_REGISTER;
            // Register 3 of device 1 is what the tests name as Device1.R3, with the channel number
            // and a colon in front.
            f.address = 3;
            n->setNumericFields(f);
        }
        return save(page, "numerics.vtn");
    }
    // As an editor saves: the whole text under another name, then renamed into place.
    void writeWhole(const char* name, const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the rename. On POSIX the rename replaces the old file in one step, and plcsim
        // sees either the old text or the new one, never half of it.
        std::ofstream(path(name) + ".new") << text;
        ASSERT_EQ(std::rename((path(name) + ".new").c_str(), path(name).c_str()), 0);
    }
    // Binding to port 0 lets the system choose a port, which getsockname then reports in network
    // byte order. The socket is closed again, so the number is not reserved for the caller.
    static int freePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        close(s);
        return ntohs(a.sin_port);
    }

    TScriptedInteraction scripted;
    QWidget owner;
    // gtest builds a new fixture for each test, so each has a directory of its own, which
    // QTemporaryDir removes at the end.
    QTemporaryDir dir;
};

// HMIKORVO_WRITE_PAGE=<path> --gtest_filter=PlcSimPage.Generate writes the page, to try by hand.
TEST_F(PlcSimPage, Generate)
{
    // Unset and empty are treated alike: the test is skipped, so an ordinary run writes no page.
    const std::string target = qEnvironmentVariable("HMIKORVO_WRITE_PAGE").toStdString();
    if (target.empty())
        GTEST_SKIP() << "HMIKORVO_WRITE_PAGE names the file to write";
    TPanelPage page(&owner);
    EveryKindPage::build(&page);
    EXPECT_TRUE(TPanelFile().save(page, target));
}

TEST_F(PlcSimPage, EveryKindOnEveryProtocolRunsLive)
{
    TPanelPage page(&owner);
    EveryKindPage::build(&page);
    const std::string file = save(page, "every-kind.vtn");
    checkLive(page, file);
}

TEST_F(PlcSimPage, TheExamplePagesRunLive)
{
    for (const char* example : {"demo.vtn", "controls.vtn", "objects.vtn"}) {
        // checkLive reports the same source lines for each page; the trace adds the name of the
        // example that failed.
        SCOPED_TRACE(example);
        const std::string file = std::string(HMIKORVO_SOURCE_DIR) + "/examples/" + example;
        const std::unique_ptr<TPanelPage> page = load(file);
        ASSERT_TRUE(page);
        checkLive(*page, file);
    }
}

// The studio saves the page while plcsim serves it: the saved page is served from then on.
TEST_F(PlcSimPage, ASavedChangeIsServedAtOnce)
{
    TPanelPage page(&owner);
    // Saved without objects: plcsim must keep running and answer commands although it has nothing
    // to serve.
    const std::string file = save(page, "growing.vtn");
    LineProcess p({PLCSIM, "--page", file, "--free-ports"});
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] {
        return p.err().find("its objects use no channel: nothing to serve until the page changes") != std::string::npos;
    })) << p.err();
    EXPECT_EQ(p.ask("get 0:Device1.Q0"), "ERROR nothing is served");

    TCommParams& c = page.commParams(0);
    c.connectionType = PLC_LINK_TCPIP;
    c.ipAddress = "127.0.0.1";
    c.portNumber = 1;
    c.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    c.deviceId = 1;
    c.specifiedMask = TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                      TCommParams::specProtocol | TCommParams::specDeviceId;
    // Output bit 0 on channel 0 is the single variable of the new page, which plcsim calls
    // 0:Device1.Q0.
    auto* led = new TLedObject(&page, 10, 10);
    TLedObject::Fields f = led->fields();
    f.area = PLC_AREA_OUTPUT;
    f.bits[TLedObject::Green] = 0;
    led->setFields(f);
    save(page, "growing.vtn");
    EXPECT_NE(p.waitForLine([](const std::string& l) { return l.rfind("plcsim: serving 1 variables", 0) == 0; }), "")
        << p.out() << p.err();
    // Only the form of the answer is checked, because the bit's derived behaviour decides its
    // value.
    EXPECT_NE(p.ask("get 0:Device1.Q0").rfind("VALUE ", 0), std::string::npos);

    // A behaviours file that appears is taken too; a faulty one leaves the page served as it was.
    const auto servings = [&] {
        const std::vector<std::string> lines = p.outLines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("plcsim: serving", 0) == 0; });
    };
    // The file has the page's name with the ending .sim, which is how plcsim finds it without an
    // option.
    writeWhole("growing.sim", "[0:Device1.Q0]\nbehaviour = constant\nvalue = 1\n");
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return servings() == 2; }, 5000));
    EXPECT_EQ(p.ask("get 0:Device1.Q0"), "VALUE 1");
    writeWhole("growing.sim", "[0:Device1.Q0]\nbehaviour = constant\nvalue = 2\n");
    EXPECT_NE(p.waitForLine([](const std::string& l) { return l == "plcsim: the page as it was is still served"; }), "");
    EXPECT_EQ(p.ask("get 0:Device1.Q0"), "VALUE 1");
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] {
        return p.err().find("growing.sim:1: value must lie within 0 to 1 for 0:Device1.Q0") != std::string::npos;
    })) << p.err();
}

TEST_F(PlcSimPage, TheDerivedBehavioursFileRoundTripsAndChangesWhatIsServed)
{
    TPanelPage page(&owner);
    EveryKindPage::build(&page);
    const std::string file = save(page, "every-kind.vtn");
    LineProcess first({PLCSIM, "--page", file, "--print"}, {}, true);
    ASSERT_EQ(first.exitStatus(10000), 0) << first.err();
    const std::string derived = first.out();
    EXPECT_NE(derived.find("[4:DB2.DBW14]\n; Numeric variable \"s7.signed\" shows it\nbehaviour = sine\n"),
              std::string::npos) << derived;
    // Written under the page's name, so the second --print reads it back. Equal output shows that
    // the printed text holds all that is needed to produce it again.
    std::ofstream(path("every-kind.sim")) << derived;
    LineProcess second({PLCSIM, "--page", file, "--print"}, {}, true);
    ASSERT_EQ(second.exitStatus(10000), 0) << second.err();
    EXPECT_EQ(second.out(), derived);

    // Replaces the full file by a single section. The fixed value 4321 must then show both in
    // plcsim's answer and in what a server polls from channel 2.
    std::ofstream(path("every-kind.sim")) << "[2:Device1.R10]\nbehaviour = constant\nvalue = 4321\n";
    Served served(file);
    EXPECT_EQ(served.process->ask("get 2:Device1.R10"), "VALUE 4321");
    PlcServerChannel::Options o;
    o.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    o.port = served.ports.at(2);
    PlcServerChannel channel(o);
    channel->pollAddIntegerVariable(PLC_AREA_REGISTER, 0, 10, 0);
    channel->pollStart();
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(PLC_AREA_REGISTER, 0, 10) == 4321; }, 3000));
}

TEST_F(PlcSimPage, ABadBehavioursFileIsNamedWithItsLine)
{
    const std::string file = numericsOn({{"127.0.0.1", 1}});
    std::ofstream(path("numerics.sim")) << "; mine\n[0:Device1.R3]\nperiod = 0,5\n[0:Device1.R4]\n";
    LineProcess p({PLCSIM, "--page", file, "--free-ports"}, {}, true);
    EXPECT_EQ(p.exitStatus(10000), 1);
    const std::string sim = path("numerics.sim");
    EXPECT_EQ(p.err(), "plcsim: " + sim + ":3: not a number: '0,5' (numbers take a decimal point)\n"
                       "plcsim: " + sim + ":4: no variable 0:Device1.R4 on this page (--print lists them)\n");
}

TEST_F(PlcSimPage, APageTheReaderRefusesGetsItsMessage)
{
    std::ofstream(path("broken.vtn")) << "not a page";
    // missing.vtn is never created, so the first case covers a file that is not there and the
    // second one that is not a page. Both end with status 1 and a single message.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {path("missing.vtn"), "File is corrupt (no such file)"},
        {path("broken.vtn"), "File is corrupt"},
    };
    for (const auto& c : cases) {
        LineProcess p({PLCSIM, "--page", c.file}, {}, true);
        EXPECT_EQ(p.exitStatus(10000), 1);
        EXPECT_EQ(p.err(), "plcsim: " + c.file + ": " + c.message + "\n");
    }
}

// A busy port, a Bluetooth channel and a remote host are each named; the other channels are
// still served.
TEST_F(PlcSimPage, ChannelsThatCannotBeServedAreNamedAndTheOthersServed)
{
    // The listener below takes this port and holds it, so plcsim cannot listen there during the
    // first run.
    const int busy = freePort();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(busy);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // The page stores remote - 1000 and the second run adds 1000: a free port 40000 is saved as
    // 39000 and served on 40000 again.
    const int open = freePort(), remote = freePort();
    const std::string file =
        numericsOn({{"127.0.0.1", open}, {"127.0.0.1", 1}, {"127.0.0.1", busy}, {"192.0.2.7", remote - 1000}},
                   PLC_LINK_BLUETOOTH);
    {
        // The empty options replace the default --free-ports, so the page's own ports are used;
        // otherwise the busy port would be no obstacle. The braces end this Served before the
        // second one needs the same open port.
        Served served(file, {});
        EXPECT_EQ(served.ports, (std::map<int, int>{{0, open}})) << served.process->out();
        for (const std::string& named : std::vector<std::string>{
                 "channel 1: not served: it names a Bluetooth link, and plcsim serves TCP only",
                 "channel 2 (Modbus/TCP class 1 on 127.0.0.1:" + std::to_string(busy) + "): not served: cannot listen on",
                 "channel 3 (Modbus/TCP class 1 on 192.0.2.7:" + std::to_string(remote - 1000) +
                     "): not served: 192.0.2.7 is not this computer; --bind ADDRESS serves it"})
            EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return served.process->err().find(named) != std::string::npos; }))
                << named << "\n" << served.process->err();
        EXPECT_EQ(served.process->ask("get 0:Device1.R3"), "VALUE 0");
    }
    // Releases the busy port, so channel 2 is expected among those served in the second run.
    close(listener);
    // The remote host's channel on an address of this computer, its port moved by the offset.
    Served bound(file, {"--bind", "127.0.0.1", "--port-offset", "1000"});
    // Channels 0 and 2 are expected on their own ports, so the offset must move channel 3 alone.
    // Channel 1 stays out, since no address or offset turns a Bluetooth link into TCP.
    EXPECT_EQ(bound.ports, (std::map<int, int>{{0, open}, {2, busy}, {3, remote}})) << bound.process->err();
}

TEST_F(PlcSimPage, EndsAtOnceOnSigtermWithATestRunConnected)
{
    TPanelPage page(&owner);
    EveryKindPage::build(&page);
    Served served(save(page, "every-kind.vtn"));
    ASSERT_EQ(served.ports.size(), std::size_t(EveryKindPage::channels));
    PlcServerChannel::Options o;
    o.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    // Channel 4 is the S7 channel of the page with every kind; ports.at relies on the size check
    // above.
    o.port = served.ports.at(4);
    o.defaultDatablock = 1;
    PlcServerChannel channel(o);
    channel->pollAddIntegerVariable(PLC_AREA_DATABLOCK, 2, 10, 0);
    channel->pollStart();
    // A valid value proves that the connection is up and polling before the signal is sent. The
    // channel lives until the end of the test, so plcsim has to end without the client leaving
    // first.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(PLC_AREA_DATABLOCK, 2, 10); }, 3000));
    // Taken before the signal, so the time covers the whole shutdown; a steady clock is not
    // disturbed by changes to the system time.
    const auto sent = std::chrono::steady_clock::now();
    kill(served.process->pid(), SIGTERM);
    EXPECT_EQ(served.process->exitStatus(1000), 0);
    // Measured by hand in milliseconds; the bound only keeps a loaded machine from failing.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
}

}  // namespace
