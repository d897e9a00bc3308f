/*
 * Turns a loaded page into the channels and variables to simulate. It first makes a SimChannel, or
 * a note, from the parameters of each used channel, and drops the channels that end up without a
 * PLC. Then each object registers its polling with a recorder for each remaining channel, every
 * recorded request is paired with a behaviour that suits the object, and uses of the same variable
 * are merged by rank. Fitting the behaviours to the variable types comes last, because merging can
 * still change both.
 */
#include "page/PageVariables.h"

#include "page/PagePollRecorder.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "simulation/Simulation.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace {

using Kind = SimBehaviour::Kind;
using Type = SimVariable::Type;
using Request = SimChannel::Request;

// Which use of a variable decides its behaviour: what an operator writes is held, what the page
// only shows moves, a bit that only lamps show toggles.
enum class Rank { Toggle = 1, Move = 2, Hold = 3 };

// What one object asks of one variable: a proposed behaviour, its rank against other proposals,
// and hints on how the raw number is read. The defaults describe a value that is only displayed.
// The verb ends up in the variable's list of users, as in "shows it".
struct Use {
    Rank rank = Rank::Move;
    SimBehaviour behaviour;
    bool isFloat = false;
    bool isSigned = false;
    std::string verb = "shows";
};

// Periods are in seconds, which is why numericUse can assign secondsPerDay as one.
constexpr double movePeriod = 10;
constexpr double lampPeriod = 2;
constexpr double checkBoxPeriod = 4;
constexpr double secondsPerDay = 86400;

// The rank stays at the default Move, so a lamp on the same variable gives way to this use and a
// held one replaces it.
Use moving(Kind kind, double minimum, double maximum, double phase = 0)
{
    Use u;
    u.behaviour.kind = kind;
    // Written as a negated comparison so that a NaN limit, which fails any comparison, also takes
    // the fallback. Limits of 50 and 50, or 80 and 20, become 0 and 100.
    if (!(maximum > minimum)) {
        minimum = 0;
        maximum = 100;
    }
    u.behaviour.minimum = minimum;
    u.behaviour.maximum = maximum;
    u.behaviour.period = movePeriod;
    u.behaviour.phase = phase;
    return u;
}

// The lowest rank: a display or a writer that shares the variable replaces this behaviour. The
// phase is a fraction of the period.
Use toggling(double period, double phase = 0)
{
    Use u;
    u.rank = Rank::Toggle;
    u.behaviour.kind = Kind::Toggle;
    u.behaviour.minimum = 0;
    u.behaviour.maximum = 1;
    u.behaviour.period = period;
    u.behaviour.phase = phase;
    return u;
}

// The highest rank. Collector replaces a behaviour only for a strictly higher rank, so of several
// held uses of one variable the first one sets the initial value.
Use held(double initial = 0, const char* verb = "writes")
{
    Use u;
    u.rank = Rank::Hold;
    u.behaviour.kind = Kind::Echo;
    u.behaviour.value = initial;
    u.verb = verb;
    return u;
}

// What a Numeric variable shows moves in a way its format shows well.
Use numericUse(const TNumericVariable& n)
{
    const TNumericFields& f = n.numericFields();
    Use u;
    // Strings are settled before the numeric formats are looked at. A read-only string is constant
    // but keeps the rank Move, so a writer elsewhere on the page can still take the variable over.
    if (n.isStringFormat()) {
        u = f.allowChange ? held() : Use{};
        u.behaviour.kind = f.allowChange ? Kind::Echo : Kind::Constant;
        u.behaviour.text = n.name().empty() ? "plcsim" : n.name();
        return u;
    }
    const bool wide = f.use32Bit;
    switch (f.format) {
    case 1:
    case 12:
        u = moving(Kind::Sine, -100, 100);
        u.isSigned = true;
        break;
    case 2:
        // phys() may be null, and then the value counts as unsigned. Both ranges fill 16 bits.
        if (n.phys() && n.phys()->twosComplement) {
            u = moving(Kind::Sine, -32768, 32767);
            u.isSigned = true;
        } else {
            u = moving(Kind::Ramp, 0, 65535);
        }
        break;
    case 3: u = moving(Kind::Ramp, 0, 9); break;
    case 4:
    // The ramp runs over character codes, 65 to 90.
    case 5: u = moving(Kind::Ramp, 'A', 'Z'); break;
    case 6:
        u = moving(Kind::Sine, -100, 100);
        u.isFloat = wide;
        u.isSigned = true;
        break;
    case 9:
    // The wide range is one day in milliseconds, 0 to 86399999.
    case 10: u = wide ? moving(Kind::Ramp, 0, secondsPerDay * 1000 - 1) : moving(Kind::Ramp, 0, 100); break;
    case 11: u = moving(Kind::Ramp, 0, 1000); break;
    case 13: {
        const double now = std::floor(double(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count()));
        // The wide range starts at the present Unix time and ends a day later. With the day-long
        // period set below, the shown time advances by about one second per second.
        u = wide ? moving(Kind::Ramp, now, now + secondsPerDay) : moving(Kind::Ramp, 0, 100);
        break;
    }
    default: u = moving(Kind::Ramp, 0, 100); break;
    }
    // The 10 second period would make such spans race. The time range spans exactly 86400 and so
    // just qualifies, while a 16 bit ramp with its span of 65535 keeps the short period.
    if (u.behaviour.maximum - u.behaviour.minimum >= secondsPerDay)
        u.behaviour.period = secondsPerDay;
    if (f.allowChange) {
        // A set point holds what the operator entered.
        Use setPoint = held();
        // Only the reading hints outlive the switch above; its range and period are dropped, and
        // the set point starts at 0.
        setPoint.isFloat = u.isFloat;
        setPoint.isSigned = u.isSigned;
        return setPoint;
    }
    return u;
}

// For objects that carry their own limits. The fallback of moving applies here too, so an object
// with equal limits still moves.
Use scaled(Kind kind, double minimum, double maximum, bool isSigned, bool isFloat = false)
{
    Use u = moving(kind, minimum, maximum);
    u.isSigned = isSigned;
    u.isFloat = isFloat;
    return u;
}

// The uses of one object's requests, in order; Buttons add the variables they only write.
std::vector<std::pair<Request, Use>> usesOf(TPanelObject* object, const std::vector<Request>& requests,
                                            int channel)
{
    std::vector<std::pair<Request, Use>> uses;
    // Calls useOf with each request and its index, so the uses keep the order in which the object
    // registered its polling. With no requests it makes no call.
    const auto each = [&](const auto& useOf) {
        for (std::size_t i = 0; i < requests.size(); ++i)
            uses.emplace_back(requests[i], useOf(requests[i], i));
    };
    // The first cast that succeeds decides. An object of none of these classes yields no uses, so
    // its requests add no variables.
    if (auto* n = dynamic_cast<TNumericVariable*>(object)) {
        const Use u = numericUse(*n);
        each([&](const Request&, std::size_t) { return u; });
    } else if (auto* bar = dynamic_cast<TBarIndicator*>(object)) {
        const TBarFields& f = bar->fields();
        // The floating point limits count only for format 6 with 32 bits; other bars use the plain
        // limits and are signed only in format 1.
        const Use u = f.format == 6 && f.is32Bit ? scaled(Kind::Sine, f.floatMinimum, f.floatMaximum, true, true)
                                                 : scaled(Kind::Sine, f.minimum, f.maximum, f.format == 1);
        each([&](const Request&, std::size_t) { return u; });
    } else if (auto* slider = dynamic_cast<TSliderObject*>(object)) {
        const TSliderFields& f = slider->fields();
        // Ranks as Move although the slider also writes, so the value moves unless another object
        // on the page holds the same variable.
        Use u = scaled(Kind::Sine, f.minimum, f.maximum, f.format == 1);
        u.verb = "shows and writes";
        each([&](const Request&, std::size_t) { return u; });
    } else if (auto* chart = dynamic_cast<TLineChart*>(object)) {
        const TLineChartFields& f = chart->fields();
        // The samples of an array chart lie along one period, so the chart draws a wave.
        each([&](const Request&, std::size_t i) {
            Use u = scaled(Kind::Sine, f.minimum, f.maximum, f.isSigned());
            // With four requests the phases are 0, 0.25, 0.5 and 0.75.
            u.behaviour.phase = double(i) / double(requests.size());
            return u;
        });
    } else if (dynamic_cast<TLedObject*>(object)) {
        // The phases run 0, 0.2, 0.4, 0.6, 0.8 and then repeat, so neighbouring lamps of one
        // object do not switch together.
        each([&](const Request&, std::size_t i) { return toggling(lampPeriod, 0.2 * double(i % 5)); });
    } else if (dynamic_cast<TCheckBoxObject*>(object)) {
        each([&](const Request&, std::size_t) {
            Use u = toggling(checkBoxPeriod);
            u.verb = "shows and writes";
            return u;
        });
    } else if (auto* radio = dynamic_cast<TRadioButtonObject*>(object)) {
        const int value = radio->fields().value;
        // The variable starts at this button's own value, with a negative one replaced by 0. When
        // several radio buttons share a variable, the first one collected decides, since the later
        // ones have the same rank.
        each([&](const Request&, std::size_t) { return held(value >= 0 ? value : 0); });
    } else if (auto* input = dynamic_cast<TInputField*>(object)) {
        const TInputFields& f = input->fields();
        Use u = held();
        // Format 6 alone is not enough for a float: the field must also span a double register. A
        // float always counts as signed.
        u.isFloat = f.format == 6 && f.doubleRegister;
        u.isSigned = f.format == 1 || u.isFloat;
        each([&](const Request&, std::size_t) { return u; });
    } else if (auto* button = dynamic_cast<TButtonObject*>(object)) {
        const TButtonFields& f = button->fields();
        const bool bitAction = TButtonActions::isBitAction(f.action);
        const bool registerAction = TButtonActions::isRegisterAction(f.action);
        // The two tests below find the button's own write target among the requests it polls. That
        // one is held, while the other requests are taken for lamps and toggle.
        const auto isActionBit = [&](const Request& r) {
            return bitAction && r.type == Type::Bit && r.area == f.area && r.datablock == f.datablock &&
                   r.address == f.bitAddress;
        };
        const auto isActionRegister = [&](const Request& r) {
            return registerAction && r.type == Type::Int16 && r.area == f.area && r.datablock == f.datablock &&
                   r.address == f.reg;
        };
        // Set while the requests are classified, so that the block after the loop adds the write
        // target only when polling did not already bring it in.
        bool actionPolled = false;
        each([&](const Request& r, std::size_t i) {
            if (isActionBit(r) || isActionRegister(r)) {
                actionPolled = true;
                return held();
            }
            return toggling(lampPeriod, 0.2 * double(i % 5));
        });
        // usesOf runs once for each served channel, so the channel test puts a variable that is
        // only written on the button's own channel and on no other.
        if (!actionPolled && button->channel() == channel && TButtonActions::writesVariable(f.action)) {
            // Starts as a 16 bit register; the lines below change the type for a bit or a byte
            // action.
            Request r{f.area, f.datablock, bitAction ? f.bitAddress : f.reg, Type::Int16, 0,
                      button->deviceIdOverride()};
            if (bitAction)
                r.type = Type::Bit;
            else if (f.action == TButtonActions::WriteByte)
                r.type = Type::Byte;
            // A bit action whose address is none has no target and adds nothing.
            if (r.address != TButtonFields::none || !bitAction)
                uses.emplace_back(r, held());
        }
    }
    return uses;
}

// An object of kind Graph named Level becomes: Line chart "Level". Kinds that are not in the table
// keep their own name.
std::string label(TPanelObject* object)
{
    static const std::map<std::string, std::string> kinds = {
        {"Graph", "Line chart"}, {"Input", "Input field"}, {"Checkbox", "Check box"},
        {"Radiobutton", "Radio button"}};
    const std::string kind = object->kindName();
    const auto found = kinds.find(kind);
    return (found == kinds.end() ? kind : found->second) + " \"" + object->name() + "\"";
}

// The life-bit address as the server reads it: an octal number.
int octal(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 8);
    // strtol stops quietly at the first character it cannot use, so the whole text is checked
    // here. "17" gives 15, while "18" and an empty text give -1. The upper limit keeps the result
    // within an int.
    if (text.empty() || text.find_first_not_of(" \t01234567") != std::string::npos || value > 0x7FFFFFFF)
        return -1;
    return int(value);
}

// A channel in use as its server is configured (unticked parameters take the server's
// defaults), or a note why plcsim cannot serve it.
bool channelOf(const TCommParams& c, int number, SimChannel& out, std::string& note)
{
    // The first check that fails writes the note. out may be partly filled by then, so the caller
    // uses it only when the result is true.
    const std::string name = "channel " + std::to_string(number);
    if (c.isSpecified(TCommParams::specConnectionType) && c.connectionType == PLC_LINK_BLUETOOTH) {
        note = name + ": not served: it names a Bluetooth link, and plcsim serves TCP only";
        return false;
    }
    if (!c.isSpecified(TCommParams::specConnectionType) || c.connectionType != PLC_LINK_TCPIP) {
        note = name + ": not served: its connection type is not TCP/IP (or not ticked)";
        return false;
    }
    out.number = number;
    out.protocol = c.isSpecified(TCommParams::specProtocol) ? c.protocol : 0;
    if (SimChannel::protocolName(out.protocol).empty()) {
        note = name + ": not served: its protocol is not one a test run speaks (or not ticked)";
        return false;
    }
    if (!c.isSpecified(TCommParams::specIpAddress) || c.ipAddress.empty() ||
        !c.isSpecified(TCommParams::specPortNumber)) {
        note = name + ": not served: its IP address and port are not both given and ticked";
        return false;
    }
    out.host = c.ipAddress;
    out.port = c.portNumber;
    out.unit = c.isSpecified(TCommParams::specDeviceId) ? c.deviceId : 1;
    out.defaultDatablock = c.isSpecified(TCommParams::specS7DefaultDatablock) ? c.s7DefaultDatablock : 0;
    out.rack = c.isSpecified(TCommParams::specS7Rack) ? c.s7Rack : 0;
    out.slot = c.isSpecified(TCommParams::specS7Slot) ? c.s7Slot : 0;
    out.longRegisters = c.isSpecified(TCommParams::spec32BitRegisters) && c.use32BitRegisters;
    out.wordSwap = c.isSpecified(TCommParams::specWordSwap) && c.wordSwap;
    // The life bit must be ticked, switched on and given an address; otherwise lifeBitAddress
    // keeps the value SimChannel starts with.
    if (c.isSpecified(TCommParams::specLifeBitEnabled) && c.lifeBitEnabled &&
        c.isSpecified(TCommParams::specLifeBitAddress))
        out.lifeBitAddress = octal(c.lifeBitAddress);
    return true;
}

// Merges uses into out.variables. The index stores positions, not pointers, because the vector
// grows, and ranks runs parallel to it, so nothing may reorder or remove variables while
// collecting. out must outlive the collector.
class Collector {
public:
    explicit Collector(PageVariables& out) : out(out) {}

    void add(const SimChannel& channel, const Request& request, const Use& use, const std::string& user)
    {
        std::string why;
        Request r = request;
        // A request knows only that it is 32 bits wide; the object's format tells that they hold a
        // float. The type is settled before locate sees the request.
        if (use.isFloat && r.type == Type::Int32)
            r.type = Type::Float;
        std::optional<SimVariable> found = channel.locate(r, why);
        // A request that is not located is dropped, and it leaves a note only when locate gives a
        // reason.
        if (!found) {
            if (!why.empty())
                note("channel " + std::to_string(channel.number) + ": " + user + ": " + why);
            return;
        }
        add(*found, use, user);
    }
    void add(SimVariable variable, const Use& use, const std::string& user)
    {
        // The key holds the PLC, not the channel, so two channels that lead to the same PLC share
        // one entry.
        const auto key = std::make_pair(variable.key.plc, variable.name);
        auto at = index.find(key);
        if (at == index.end()) {
            at = index.emplace(key, out.variables.size()).first;
            variable.behaviour = use.behaviour;
            out.variables.push_back(std::move(variable));
            ranks.push_back(use.rank);
        }
        SimVariable& v = out.variables[at->second];
        Rank& rank = ranks[at->second];
        // For a variable used by a lamp, a display and a set point, the set point's behaviour
        // remains in whatever order they come. Between equal ranks the first stays.
        if (use.rank > rank) {
            v.behaviour = use.behaviour;
            rank = use.rank;
        }
        // Type and sign are taken from every use, whatever its rank: a low-ranked display can
        // still reveal that a held variable is a float.
        if (use.isFloat && v.type == Type::Int32)
            v.type = Type::Float;
        v.isSigned |= use.isSigned || v.type == Type::Float;
        const std::string line = user + " " + use.verb + " it";
        if (std::find(v.users.begin(), v.users.end(), line) == v.users.end())
            v.users.push_back(line);
    }
    void note(const std::string& text)
    {
        if (std::find(out.notes.begin(), out.notes.end(), text) == out.notes.end())
            out.notes.push_back(text);
    }
    // Values the behaviours give must fit the variable: a text for strings, a range the type holds.
    void fit()
    {
        for (SimVariable& v : out.variables) {
            SimBehaviour& b = v.behaviour;
            if (v.isText()) {
                // Numeric objects may share a string variable and leave it a moving behaviour,
                // which has no meaning for text.
                if (b.moves())
                    b.kind = Kind::Constant;
                b.text = b.text.substr(0, std::size_t(v.length));
                continue;
            }
            // The limits come from the objects and may exceed the type. Where the highest value is
            // 255, a ramp from 0 to 65535 becomes 0 to 255.
            b.minimum = std::clamp(b.minimum, v.lowest(), v.highest());
            b.maximum = std::clamp(b.maximum, v.lowest(), v.highest());
            b.value = std::clamp(b.value, v.lowest(), v.highest());
            // Clamping can collapse a range: 300 to 400 becomes 255 to 255 where 255 is the
            // highest value. The variable then moves over at most 100 steps from its lowest value
            // instead.
            if (b.moves() && !(b.maximum > b.minimum)) {
                b.minimum = v.lowest();
                b.maximum = std::min(v.highest(), v.lowest() + 100);
            }
        }
    }

private:
    PageVariables& out;
    std::map<std::pair<int, std::string>, std::size_t> index;
    std::vector<Rank> ranks;
};

// Stops at the first object that answers with a nonzero value. A channel no object claims is
// skipped by derive without a note.
bool usesChannel(const TPanelPage& page, int channel)
{
    for (TPanelObject* object : page.objects())
        if (object->sendMessage(TWindowMessage::UsesChannel, WPARAM(channel)) != 0)
            return true;
    return false;
}

}  // namespace

PageVariables PageVariables::derive(const TPanelPage& page)
{
    PageVariables out;
    for (int number = 0; number < TPanelPage::channelCount; ++number) {
        if (!usesChannel(page, number))
            continue;
        SimChannel channel;
        std::string note;
        if (channelOf(page.commParams(number), number, channel, note))
            out.channels.push_back(channel);
        else
            out.notes.push_back(note);
    }
    // Has to come before collecting, because variables are keyed by their PLC. Each clash it
    // returns becomes a note.
    for (std::string& clash : Simulation::assignPlcs(out.channels))
        out.notes.push_back(std::move(clash));
    std::erase_if(out.channels, [](const SimChannel& c) { return c.plc < 0; });

    // The collector appends only to variables and notes, so the loop may keep references into
    // out.channels.
    Collector collector(out);
    for (const SimChannel& channel : out.channels) {
        for (TPanelObject* object : page.objects()) {
            // A fresh recorder for each object and channel keeps the requests apart, so usesOf
            // sees those of one object only.
            PagePollRecorder recorder(channel.protocol);
            object->registerPolling(channel.number, &recorder);
            for (const auto& [request, use] : usesOf(object, recorder.requests, channel.number))
                collector.add(channel, request, use, label(object));
        }
        // Skips locate, since the channel supplies the finished variable. Being held, it outranks
        // a lamp that shows the same bit.
        if (std::optional<SimVariable> lifeBit = channel.lifeBit())
            collector.add(std::move(*lifeBit), held(0, "writes"), "the life bit of channel " + std::to_string(channel.number));
    }
    collector.fit();
    return out;
}
