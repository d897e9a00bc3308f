/*
 * Runs the PLCs behind a page's channels: channels that name one place share a PLC, and each
 * served PLC gets a protocol object and a TCP server over one common memory. assignPlcs has to run
 * first, because start and find go by the PLC numbers it puts into the channels. start fills the
 * memory, opens the servers and then launches the step thread. From then on steps, commands and
 * masters' writes meet under the memory's lock. A master's write is compared with lastShown and
 * leaves its lines in unprinted, which the next step prints.
 */
#include "simulation/Simulation.h"

#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "modbus/ModbusServer.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "s7/S7Server.h"
#include "simulation/SimFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = PlcMemory::SpaceKind;
using Type = SimVariable::Type;

std::string lower(std::string text)
{
    // The cast is needed because tolower is undefined for negative values, and a char above 127
    // can be negative.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Channels on the same address and port share a PLC when their protocols share a framing.
std::string family(int protocol)
{
    // Both TCP classes give the same string, so their channels can share one server. RTU on the
    // same address and port gives another string and counts as a clash.
    switch (protocol) {
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1: return "Modbus/TCP";
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1: return "Modbus RTU";
    default: return SimChannel::protocolName(protocol);
    }
}

bool isLoopback(const std::string& host)
{
    return lower(host) == "localhost" || host.rfind("127.", 0) == 0;
}

std::string address(const std::string& host) { return lower(host) == "localhost" ? "127.0.0.1" : host; }

// Serves only to order the steps. Int32, Float and String all count as 32, whatever the length of
// the string.
int width(const SimVariable& v)
{
    switch (v.type) {
    case Type::Bit: return 1;
    case Type::Byte: return 8;
    case Type::Int16: return 16;
    default: return 32;
    }
}

}  // namespace

std::vector<std::string> Simulation::assignPlcs(std::vector<SimChannel>& channels)
{
    std::vector<std::string> messages;
    std::map<std::pair<std::string, int>, std::size_t> places;  // address and port: first channel
    int next = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        SimChannel& c = channels[i];
        const auto place = std::make_pair(address(lower(c.host)), c.port);
        const auto found = places.find(place);
        if (found == places.end()) {
            places[place] = i;
            c.plc = next++;
            continue;
        }
        const SimChannel& first = channels[found->second];
        if (family(first.protocol) == family(c.protocol)) {
            c.plc = first.plc;
            continue;
        }
        messages.push_back(c.describe() + ": not served: channel " + std::to_string(first.number) +
                           " names the same address and port for " + SimChannel::protocolName(first.protocol));
        // The channel stays in the list, so the indexes of the others hold, and start passes over
        // it. The place still belongs to its first channel, with which later ones are compared.
        c.plc = -1;
    }
    return messages;
}

Simulation::Simulation(std::vector<SimChannel> channels, std::vector<SimVariable> variables, bool lenient,
                       Print print, std::vector<std::string> kept)
    : channels_(std::move(channels)), variables_(std::move(variables)), kept(std::move(kept)), memory(lenient),
      print(std::move(print))
{
    for (std::size_t i = 0; i < variables_.size(); ++i)
        stepOrder.push_back(i);
    // A step writes a 16-bit register first and then a bit that lies in it; the other way round
    // the register would wipe out the bit. The stable sort keeps variables of equal width in their
    // given order.
    std::stable_sort(stepOrder.begin(), stepOrder.end(),
                     [&](std::size_t a, std::size_t b) { return width(variables_[a]) > width(variables_[b]); });
    lastShown.resize(variables_.size());
    heldUntil.resize(variables_.size());
    copySource.assign(variables_.size(), -1);
    // The observer holds this, so the object must stay where it is; the header deletes copying.
    memory.setWriteObserver([this](PlcMemory::Access& access, const PlcMemory::Write& w) { written(access, w); });
}

// The step thread and the servers use the members, so they have to end before the members are
// destroyed.
Simulation::~Simulation() { stop(); }

// Compares in lower case, first the whole name and then the part after the colon. "0:device1.r100"
// matches Device1.R100 if channel 0 belongs to that variable's PLC, even when fullName shows
// another channel. With no match or several it returns null and fills why, which is untouched on
// success. Takes no lock, so initialise can call it while it holds the memory.
SimVariable* Simulation::find(const std::string& name, std::string& why)
{
    const std::string wanted = lower(name);
    const auto colon = wanted.find(':');
    std::vector<SimVariable*> found;
    for (SimVariable& v : variables_) {
        const std::string own = lower(v.name);
        if (own == wanted)
            found.push_back(&v);
        else if (colon != std::string::npos && wanted.substr(colon + 1) == own)
            // Any channel of the PLC names it.
            for (const SimChannel& c : channels_)
                if (c.plc == v.key.plc && std::to_string(c.number) == wanted.substr(0, colon)) {
                    found.push_back(&v);
                    break;
                }
    }
    if (found.size() == 1)
        return found.front();
    if (found.empty())
        why = "no variable " + name + " on this page (--print lists them)";
    else
        why = name + " is on several channels: " + found[0]->fullName() + ", " + found[1]->fullName() +
              (found.size() > 2 ? ", ..." : "");
    return nullptr;
}

// Counts from construction, not from start, on a clock that changes to the system time don't move.
double Simulation::seconds() const
{
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// Builds the protocol from the PLC's first channel and gathers what the others add. The PLC must
// have at least one channel. What is neither Modbus nor COMLI becomes S7.
std::unique_ptr<PlcSimProtocol> Simulation::protocolFor(const Plc& plc)
{
    const SimChannel& first = channels_[std::size_t(plc.channels.front())];
    const int index = first.plc;
    const bool lenient = memory.isLenient();
    if (SimChannel::isModbus(first.protocol)) {
        ModbusServer::Options options;
        options.plc = index;
        options.framing = first.protocol == PLC_PROTOCOL_MODBUS_RTU_CLASS1 ? ModbusServer::Framing::Rtu
                                                                            : ModbusServer::Framing::Tcp;
        options.class1 = false;
        // One channel that isn't class 0 is enough to switch class 1 on for the whole PLC.
        for (const int c : plc.channels) {
            options.class1 |= channels_[std::size_t(c)].protocol != PLC_PROTOCOL_MODBUS_TCP_CLASS0;
            options.units.insert(channels_[std::size_t(c)].unit);
        }
        options.longRegisters = first.longRegisters && options.class1;
        // Units that only a variable's name mentions are added too, so that its cells can be
        // reached although no channel has that unit.
        for (const SimVariable& v : variables_)
            if (v.key.plc == index)
                options.units.insert(v.key.number);
        return std::make_unique<ModbusServer>(memory, options);
    }
    if (first.protocol == PLC_PROTOCOL_COMLI) {
        std::set<int> slaves;
        for (const int c : plc.channels)
            slaves.insert(channels_[std::size_t(c)].unit);
        // A single slave number from 1 to 247 is passed on. Lenient mode, several slaves or a
        // number outside that range give 0 instead.
        const int only = *slaves.begin();
        return std::make_unique<ComliSlave>(memory, index,
                                            lenient || slaves.size() > 1 || only < 1 || only > 247 ? 0 : only);
    }
    S7Server::Options options;
    options.plc = index;
    if (!lenient)
        for (const int c : plc.channels)
            // A CPU takes PG, OP and other connections to the same rack and slot.
            for (int type = 1; type <= 3; ++type)
                options.tsaps.insert(type * 256 + channels_[std::size_t(c)].rack * 32 + channels_[std::size_t(c)].slot);
    return std::make_unique<S7Server>(memory, options);
}

std::vector<std::string> Simulation::start(const Serving& serving)
{
    std::vector<std::string> messages;
    // Channels are added in list order, so the front one of each PLC is the channel assignPlcs
    // compared the others with.
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const int plc = channels_[i].plc;
        if (plc < 0)
            continue;
        if (std::size_t(plc) >= plcs.size())
            plcs.resize(std::size_t(plc) + 1);
        plcs[std::size_t(plc)].channels.push_back(int(i));
    }
    // Has to come before any server starts; otherwise a master could read cells that are not yet
    // served or have no first value.
    initialise();
    for (Plc& plc : plcs) {
        if (plc.channels.empty())
            continue;
        const SimChannel& first = channels_[std::size_t(plc.channels.front())];
        std::string names;
        for (const int c : plc.channels)
            names += (names.empty() ? "channel " : ",") + std::to_string(channels_[std::size_t(c)].number);
        const bool local = isLoopback(first.host);
        if (!local && serving.bind.empty()) {
            messages.push_back(first.describe() + ": not served: " + first.host +
                               " is not this computer; --bind ADDRESS serves it on an address of this computer");
            continue;
        }
        const std::string host = local ? address(first.host) : serving.bind;
        // Free ports win over everything else. Otherwise a local channel keeps its own port and
        // only a remote one is shifted: 502 with an offset of 10000 becomes 10502, while 60000
        // becomes 70000 and is refused below.
        const long port = serving.freePorts ? 0 : local ? first.port : long(first.port) + serving.portOffset;
        if (port < 0 || port > 65535) {
            messages.push_back(first.describe() + ": not served: port " + std::to_string(port) +
                               " after the offset is outside 0 to 65535");
            continue;
        }
        plc.protocol = protocolFor(plc);
        // The server refers to the protocol object, so the protocol must outlive it. In Plc the
        // server is declared last and is therefore destroyed first.
        plc.server = std::make_unique<PlcSimTcpServer>(*plc.protocol);
        if (!plc.server->start(host, int(port))) {
            messages.push_back(first.describe() + ": not served: " + plc.server->errorText());
            // A null server marks the PLC as not served: listening doesn't count it, and stop and
            // drop pass over it.
            plc.server.reset();
            continue;
        }
        // Prints the port the server reports rather than the one asked for, which is 0 with free
        // ports.
        print("LISTENING " + std::to_string(plc.server->port()) + " " + names + " " +
              SimChannel::protocolName(first.protocol) + " on " + host);
    }
    stopping = false;
    stepper = std::thread([this] {
        std::unique_lock<std::mutex> guard(waitLock);
        while (!stopping) {
            // waitLock is released during the step, so stop can set its flag at once and the
            // thread never holds waitLock together with the memory's lock. The pause follows the
            // work, so steps begin slightly more than stepMs apart.
            guard.unlock();
            step();
            guard.lock();
            wake.wait_for(guard, std::chrono::milliseconds(stepMs), [this] { return stopping; });
        }
    });
    return messages;
}

void Simulation::stop()
{
    {
        std::lock_guard<std::mutex> guard(waitLock);
        // Set under waitLock so that the change can't fall between the thread's test of the flag
        // and its wait, where the notification would be lost.
        stopping = true;
    }
    wake.notify_all();
    // False before start and after an earlier stop, so the destructor can call stop once more
    // without joining twice.
    if (stepper.joinable())
        stepper.join();
    for (Plc& plc : plcs)
        if (plc.server)
            plc.server->stop();
}

int Simulation::listening() const
{
    return int(std::count_if(plcs.begin(), plcs.end(), [](const Plc& p) { return p.server != nullptr; }));
}

// Marks the cells of each variable as servable, resolves the sources of copies and writes the
// first values, all under one hold of the memory's lock.
void Simulation::initialise()
{
    PlcMemory::Access access = memory.access();
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        SimVariable& v = variables_[i];
        v.serve(access);
        const SimBehaviour& b = v.behaviour;
        if (b.kind == SimBehaviour::Kind::Copy) {
            std::string why;
            // A source that is missing or ambiguous leaves copySource at -1; such a variable keeps
            // its first value until someone writes it.
            if (const SimVariable* source = find(b.source, why))
                copySource[i] = int(source - variables_.data());
        }
        if (v.isText())
            v.writeText(access, b.text);
        else
            v.write(access, b.moves() ? b.valueAt(0) : b.value);
    }
    // A second pass, because variables may overlap: a later one can change what an earlier one
    // shows.
    for (std::size_t i = 0; i < variables_.size(); ++i)
        lastShown[i] = variables_[i].show(access);
}

// Writes the behaviours' values under the memory's lock and prints after releasing it, so that
// slow output doesn't hold up the masters.
void Simulation::step()
{
    std::vector<std::string> lines;
    {
        PlcMemory::Access access = memory.access();
        // Both times are taken once, so all variables of a step are computed for the same moment.
        const auto now = Clock::now();
        const double t = seconds();
        for (const std::size_t i : stepOrder) {
            const SimVariable& v = variables_[i];
            const SimBehaviour& b = v.behaviour;
            // Constants are not held back: a master's write to one lasts only until the next step.
            // A moving variable rejoins its curve at the current time when the hold ends, rather
            // than where it was interrupted.
            if ((b.moves() || b.kind == SimBehaviour::Kind::Copy) && now < heldUntil[i])
                continue;
            if (b.moves()) {
                v.write(access, b.valueAt(t));
            } else if (b.kind == SimBehaviour::Kind::Constant) {
                if (v.isText())
                    v.writeText(access, b.text);
                else
                    v.write(access, b.value);
            } else if (b.kind == SimBehaviour::Kind::Copy && copySource[i] >= 0) {
                // A source that comes earlier in stepOrder already has this step's value; a later
                // one still has that of the step before.
                const SimVariable& source = variables_[std::size_t(copySource[i])];
                if (v.isText())
                    v.writeText(access, source.readText(access));
                else
                    v.write(access, source.read(access));
            }
        }
        // Records what the behaviours did, so that written takes only a master's own changes for
        // changes.
        for (std::size_t i = 0; i < variables_.size(); ++i)
            lastShown[i] = variables_[i].show(access);
        lines.swap(unprinted);
    }
    for (const std::string& line : lines)
        print(line);
}

std::string Simulation::rawName(const PlcMemory::SpaceKey& key, int cell) const
{
    char text[48];
    const int n = key.number;
    switch (key.kind) {
    case Kind::HoldingRegisters: std::snprintf(text, sizeof text, "Device%d.R%d", n, cell); break;
    case Kind::InputRegisters: std::snprintf(text, sizeof text, "Device%d.AI%d", n, cell); break;
    case Kind::Coils: std::snprintf(text, sizeof text, "Device%d.Q%d", n, cell); break;
    case Kind::DiscreteInputs: std::snprintf(text, sizeof text, "Device%d.I%d", n, cell); break;
    case Kind::LongRegisters: std::snprintf(text, sizeof text, "Device%d.DR%d", n, cell); break;
    // The byte's first bit number in octal: cell 2 gives 16, which prints as MB20.
    case Kind::ComliIO: std::snprintf(text, sizeof text, "MB%o", cell * 8); break;
    case Kind::ComliRegisters: std::snprintf(text, sizeof text, "R%d", cell); break;
    case Kind::Datablock: std::snprintf(text, sizeof text, "DB%d.DBB%d", n, cell); break;
    case Kind::Inputs: std::snprintf(text, sizeof text, "IB%d", cell); break;
    case Kind::Outputs: std::snprintf(text, sizeof text, "QB%d", cell); break;
    case Kind::Marks: std::snprintf(text, sizeof text, "MB%d", cell); break;
    case Kind::Counters: std::snprintf(text, sizeof text, "C%d", cell); break;
    case Kind::Timers: std::snprintf(text, sizeof text, "T%d", cell); break;
    }
    return text;
}

std::string Simulation::writeLine(std::chrono::system_clock::time_point at, int channel, const std::string& name,
                                  const std::string& value) const
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's own struct, which matters because several masters' threads
    // may format lines.
    localtime_r(&seconds, &local);
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, int(ms));
    return std::string("WRITE ") + time + " channel " + std::to_string(channel) + " " + name + " = " + value;
}

// Works with the access it is handed, as the lock is already held. Logs the overlapped variables
// whose shown value changed, or all overlapped ones if none did, so that a repeated value still
// leaves a trace. A write to R100 and R101 that alters only R101 gives one line.
void Simulation::written(PlcMemory::Access& access, const PlcMemory::Write& w)
{
    std::vector<std::size_t> touched, changed;
    for (std::size_t i = 0; i < variables_.size(); ++i)
        if (variables_[i].overlaps(w.key, w.first, w.count)) {
            touched.push_back(i);
            const std::string shown = variables_[i].show(access);
            if (shown != lastShown[i])
                changed.push_back(i);
            lastShown[i] = shown;
            // The master takes a moving variable over for one period.
            heldUntil[i] = Clock::now() + std::chrono::milliseconds(long(variables_[i].behaviour.period * 1000));
        }
    std::vector<std::string> lines;
    for (const std::size_t i : changed.empty() ? touched : changed)
        lines.push_back(writeLine(w.at, variables_[i].channel, variables_[i].name, lastShown[i]));
    // No variable covers these cells, so each gets a line of its own with its raw name and number,
    // under the first channel of the PLC.
    if (touched.empty()) {
        int channel = 0;
        for (const SimChannel& c : channels_)
            if (c.plc == w.key.plc) {
                channel = c.number;
                break;
            }
        for (int cell = w.first; cell < w.first + w.count; ++cell)
            lines.push_back(writeLine(w.at, channel, rawName(w.key, cell), std::to_string(access.get(w.key, cell))));
    }
    for (std::string& line : lines) {
        if (kept.size() >= maxKeptWrites)
            kept.erase(kept.begin(), kept.begin() + maxKeptWrites / 10);
        kept.push_back(line);
        unprinted.push_back(std::move(line));
    }
}

// Checks the value before it changes anything, so an error leaves the variable as it was. Takes
// the memory's lock itself.
std::string Simulation::set(SimVariable& v, const std::string& value)
{
    // The index comes from the address, so v must be an element of variables_ and not a copy.
    const std::size_t i = std::size_t(&v - variables_.data());
    PlcMemory::Access access = memory.access();
    SimBehaviour& b = v.behaviour;
    if (v.isText()) {
        std::string text = value;
        // Quotes are removed only as a pair, so a lone quote remains text. They also make an empty
        // text possible, since command refuses a missing value.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        if (int(text.size()) > v.length)
            return "ERROR " + v.fullName() + " holds at most " + std::to_string(v.length) + " characters";
        // The constant itself has to change, or the next step would write the old value back.
        if (b.kind == SimBehaviour::Kind::Constant)
            b.text = text;
        v.writeText(access, text);
    } else {
        double number = 0;
        if (!SimFile::parseNumber(value, number))
            return "ERROR not a number: '" + value + "' (numbers take a decimal point)";
        if (number < v.lowest() || number > v.highest())
            return "ERROR " + value + " is outside " + SimFile::number(v.lowest()) + " to " +
                   SimFile::number(v.highest()) + " for " + v.fullName();
        if (b.kind == SimBehaviour::Kind::Constant)
            b.value = number;
        v.write(access, number);
    }
    heldUntil[i] = Clock::now() + std::chrono::milliseconds(long(b.period * 1000));
    lastShown[i] = v.show(access);
    return "OK";
}

std::vector<std::string> Simulation::keptWrites()
{
    // Held until the result has been copied, since a master's thread may be adding to kept.
    PlcMemory::Access access = memory.access();
    return kept;
}

std::vector<std::string> Simulation::command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb, name;
    in >> verb >> name;
    std::string rest;
    std::getline(in, rest);
    // With only blanks left find_first_not_of gives npos, and min turns that into erasing
    // everything, so "set NAME" followed by blanks counts as having no value.
    rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
    if (verb == "list" || verb == "writes") {
        std::vector<std::string> lines;
        PlcMemory::Access access = memory.access();
        if (verb == "writes")
            lines = kept;
        else
            for (const SimVariable& v : variables_)
                lines.push_back("VARIABLE " + v.fullName() + " " + v.show(access) + " " +
                                SimBehaviour::kindName(v.behaviour.kind));
        lines.push_back("OK");
        return lines;
    }
    if (verb == "drop") {
        for (Plc& plc : plcs)
            if (plc.server)
                plc.server->dropConnection();
        return {"OK"};
    }
    if (verb != "get" && verb != "set")
        return {"ERROR unknown command '" + verb + "': get NAME, set NAME VALUE, list, writes, drop or quit"};
    if (name.empty() || (verb == "set" && rest.empty()))
        return {"ERROR " + verb + (verb == "get" ? " NAME" : " NAME VALUE") + " wants a variable name" +
                (verb == "set" ? " and a value" : "")};
    std::string why;
    SimVariable* v = find(name, why);
    if (!v)
        return {"ERROR " + why};
    // Called before the access below is taken, because set locks the memory itself.
    if (verb == "set")
        return {set(*v, rest)};
    PlcMemory::Access access = memory.access();
    return {"VALUE " + v->show(access)};
}
