// plcsim: a PLC simulator for test runs and demonstrations; see usageText below.
#include "PlcSimConsole.h"
#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "modbus/ModbusSimulator.h"
#include "simulation/SimFile.h"
#include "simulation/Simulation.h"
#ifdef PLCSIM_READS_PAGES
#include "page/PageReader.h"
#include "page/PageVariables.h"
#endif

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Only printed by --help. The ranges and sizes in it are typed out by hand (3072 registers, 2048
// I/O bytes, slave 1-247), so a change to the ComliSlave constants or to the checks in main has to
// be repeated here.
const char* const usageText =
    "Usage: plcsim --page PAGE.vtn [--print] [--lenient] [--bind ADDRESS] [--port-offset N] [--free-ports]\n"
    "  or:  plcsim modbus [--host ADDRESS] [--port PORT]\n"
    "  or:  plcsim comli [--host ADDRESS] [--port PORT] [--slave 1-247]\n"
    "  or:  plcsim --help | --version\n"
    "Simulates the PLCs of a page, or one Modbus/TCP or COMLI PLC, on TCP, so that a test run\n"
    "shows live values without hardware.\n"
    "\n"
    "With --page, plcsim reads the page as the studio does and serves every channel its objects\n"
    "use, on the channel's address and port, in the channel's protocol (Modbus/TCP class 0 and 1,\n"
    "Modbus RTU class 1 over TCP, COMLI, S7 ISO-on-TCP). Every variable an object reads or writes\n"
    "exists and moves as its object suggests; PAGE.sim beside the page changes that. It prints\n"
    "one line \"LISTENING <port> channel <n> ...\" per served address, and \"WRITE <time> channel\n"
    "<n> <variable> = <value>\" for every write a test run makes.\n"
    "\n"
    "plcsim modbus serves 10000 holding registers, input registers, coils and discrete inputs:\n"
    "holding register 0 counts seconds, register 1 is a sine from 0 to 2000 with a 10 s period,\n"
    "coil 0 toggles every second, the rest keep what is written. plcsim comli serves a COMLI\n"
    "slave with 2048 I/O bytes and 3072 registers. Both print \"LISTENING <port>\" first.\n"
    "\n"
    "Options:\n"
    "  --page PAGE.vtn    the page whose channels and variables to serve\n"
    "  --print            print the behaviours file (PAGE.sim) plcsim derived, with the changes\n"
    "                     PAGE.sim already makes, and end\n"
    "  --lenient          serve every address and unit, not only those the page uses (otherwise\n"
    "                     a Modbus request outside them gets exception 2)\n"
    "  --bind ADDRESS     serve channels that name another computer on this IPv4 address\n"
    "  --port-offset N    add N to the ports of those channels\n"
    "  --free-ports       serve every channel on a free port (the LISTENING lines name them)\n"
    "  --host ADDRESS     modbus and comli: the address to listen on (default 127.0.0.1)\n"
    "  --port PORT        modbus and comli: the port (default 0, a free one)\n"
    "  --slave 1-247      comli: answer this slave address only (default: every address)\n"
    "  --help             print this text\n"
    "  --version          print the version\n"
    "\n"
    "Commands are read one a line from standard input and answered with OK, VALUE ... or\n"
    "ERROR ...; with standard input closed plcsim serves until SIGINT or SIGTERM.\n"
    "\n"
    "Commands with --page:\n"
    "  get NAME           the value of a variable, as 0:Device1.R5 or Device1.R5\n"
    "  set NAME VALUE     set it (a moving value holds it for one period)\n"
    "  list               every variable with its value and behaviour, then OK\n"
    "  writes             the writes kept so far, then OK\n"
    "  drop               close every master connection\n"
    "  quit               end\n"
    "\n"
    "Commands of plcsim modbus:\n"
    "  reg N VALUE        set holding register N\n"
    "  coil N 0|1         set coil N\n"
    "  get reg N          read holding register N\n"
    "  get coil N         read coil N\n"
    "  animate on|off     let the changing values move, or stop them\n"
    "  silence on|off     answer nothing, as a PLC that stopped\n"
    "  drop               close every master connection\n"
    "  quit               end\n"
    "\n"
    "Commands of plcsim comli:\n"
    "  reg N VALUE        set register N\n"
    "  io N VALUE         set I/O byte N\n"
    "  get reg N          read register N\n"
    "  get io N           read I/O byte N\n"
    "  delay MS           hold every answer back\n"
    "  fault checksum|stamp|silence COUNT\n"
    "                     spoil the next COUNT answers (-1 all, 0 none)\n"
    "  drop               close the master connection\n"
    "  quit               end\n"
    "\n"
    "Exit status: 0 ended by quit or a signal, 1 the page or PAGE.sim was refused or nothing\n"
    "could be served, 2 a usage error.\n";

// Returns the exit status for a usage error, so that callers can write return usageError(...). The
// message goes to stderr, because stdout carries the LISTENING and answer lines that a test run
// reads.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "plcsim: %s (plcsim --help shows the usage)\n", why.c_str());
    return 2;
}

// Accepts the whole text or nothing: "12x" fails because end stops at the x. Base 0 lets strtol
// take hexadecimal and octal too, so 0x10 is 16 and 010 is 8. The value is overwritten even when
// the result is false, so callers must not use it then.
bool parseNumber(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover error would
    // make a good number fail.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 0);
    // Empty text needs its own test: strtol leaves end at the terminating zero, which would
    // otherwise pass as the number 0.
    return !text.empty() && *end == '\0' && errno == 0 && value >= low && value <= high;
}

// A number of a command within low..high, or the error that names the range.
bool commandNumber(const std::string& text, long low, long high, const char* what, long& value,
                   std::string& error)
{
    if (parseNumber(text, low, high, value))
        return true;
    // For COMLI, "reg 5000 1" gives "ERROR the register must be 0 to 3071, not 5000", and "reg 5"
    // gives "ERROR the value must be 0 to 65535, none given".
    error = "ERROR " + std::string(what) + " must be " + std::to_string(low) + " to " + std::to_string(high) +
            (text.empty() ? std::string(", none given") : ", not " + text);
    return false;
}

// Carries out one console line and returns the lines to answer with. Words missing from the line
// stay empty and fail the number checks; words after the third are ignored. A known verb with a
// bad number does not return from its own branch: it falls through the other verbs, which do not
// match, to the error test near the end.
std::vector<std::string> comliCommand(ComliSlave& slave, PlcSimTcpServer& server, const std::string& line)
{
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    long n = 0, v = 0;
    std::string error;
    // The && order matters: the value is checked only once the register is good, so error names
    // the first wrong number, and both n and v are in range inside the branch.
    if (verb == "reg" && commandNumber(a, 0, ComliSlave::REGISTERS - 1, "the register", n, error) &&
        commandNumber(b, 0, 0xFFFF, "the value", v, error)) {
        slave.setRegister(int(n), std::uint16_t(v));
        return {"OK"};
    }
    if (verb == "io" && commandNumber(a, 0, ComliSlave::IO_BYTES - 1, "the I/O byte", n, error) &&
        commandNumber(b, 0, 255, "the value", v, error)) {
        slave.setIOByte(int(n), std::uint8_t(v));
        return {"OK"};
    }
    if (verb == "get" && (a == "reg" || a == "io")) {
        // The upper limit follows the kind asked for: 3071 for a register, 2047 for an I/O byte.
        if (commandNumber(b, 0, (a == "reg" ? ComliSlave::REGISTERS : ComliSlave::IO_BYTES) - 1,
                          a == "reg" ? "the register" : "the I/O byte", n, error))
            return {"VALUE " + std::to_string(a == "reg" ? slave.registerValue(int(n)) : slave.ioByte(int(n)))};
        return {error};
    }
    if (verb == "delay" && commandNumber(a, 0, 60000, "the delay in ms", v, error)) {
        slave.setDelay(int(v));
        return {"OK"};
    }
    // The count is checked before the fault's name, so a line with both wrong reports the count.
    // The -1 allowed here reaches setFault as "every answer from now on", and 0 switches the fault
    // off.
    if (verb == "fault" && commandNumber(b, -1, 1000000, "the count", v, error)) {
        if (a == "checksum")
            slave.setFault(ComliSlave::Fault::WrongChecksum, int(v));
        else if (a == "stamp")
            slave.setFault(ComliSlave::Fault::WrongStamp, int(v));
        else if (a == "silence")
            slave.setFault(ComliSlave::Fault::Silence, int(v));
        else
            return {"ERROR unknown fault " + a + ": checksum, stamp or silence"};
        return {"OK"};
    }
    if (verb == "drop") {
        server.dropConnection();
        return {"OK"};
    }
    // A text in error means that the verb was known and one of its numbers was not acceptable,
    // which tells more than the general answer below.
    if (!error.empty())
        return {error};
    return {"ERROR cannot understand: " + line + " (reg, io, get reg, get io, delay, fault, drop, quit)"};
}

// Works as comliCommand does: missing words stay empty, and a bad number falls through to the
// error test near the end.
std::vector<std::string> modbusCommand(ModbusSimulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    long n = 0, v = 0;
    std::string error;
    const long last = ModbusSimulator::tableSize - 1;
    if (verb == "reg" && commandNumber(a, 0, last, "the register", n, error) &&
        commandNumber(b, 0, 0xFFFF, "the value", v, error)) {
        sim.setRegister(int(n), std::uint16_t(v));
        return {"OK"};
    }
    if (verb == "coil" && commandNumber(a, 0, last, "the coil", n, error) &&
        commandNumber(b, 0, 1, "the state", v, error)) {
        sim.setCoil(int(n), v != 0);
        return {"OK"};
    }
    if (verb == "get" && (a == "reg" || a == "coil")) {
        if (commandNumber(b, 0, last, a == "reg" ? "the register" : "the coil", n, error))
            return {"VALUE " + std::to_string(a == "reg" ? sim.registerValue(int(n)) : sim.coilValue(int(n)))};
        return {error};
    }
    // Any word other than on or off fails this condition without setting error, so "animate yes"
    // gets the "cannot understand" answer.
    if ((verb == "animate" || verb == "silence") && (a == "on" || a == "off")) {
        if (verb == "animate")
            sim.setAnimated(a == "on");
        else
            sim.setSilent(a == "on");
        return {"OK"};
    }
    if (verb == "drop") {
        sim.dropConnections();
        return {"OK"};
    }
    if (!error.empty())
        return {error};
    return {"ERROR cannot understand: " + line + " (reg, coil, get reg, get coil, animate, silence, drop, quit)"};
}

// Serves until the console ends, then returns the exit status: 0, or 1 when the address and port
// could not be opened.
int runModbus(PlcSimConsole& console, const std::string& host, int port)
{
    ModbusSimulator sim;
    if (!sim.start(host, port)) {
        std::fprintf(stderr, "plcsim: %s\n", sim.errorText().c_str());
        return 1;
    }
    // Prints the port the simulator reports, not the one asked for, since port 0 asks for a free
    // one. This line has to stay the first on stdout, as the usage text promises.
    console.print("LISTENING " + std::to_string(sim.port()));
    console.print("plcsim: Modbus/TCP slave on " + host + ":" + std::to_string(sim.port()) +
                  ", holding registers 0-9999 (0 counts seconds, 1 is a sine 0-2000), coils 0-9999"
                  " (0 toggles every second)");
    // The command handler refers to the local sim, which is sound because serve returns before sim
    // goes out of scope.
    console.serve([&sim](const std::string& line) { return modbusCommand(sim, line); });
    sim.stop();
    return 0;
}

// Uses the slave that keeps its own memory and serves one master at a time. A slaveAddress of 0
// makes it answer every address.
int runComli(PlcSimConsole& console, const std::string& host, int port, int slaveAddress)
{
    ComliSlave slave(slaveAddress);
    // The server is built on the slave, so it is declared after it and thereby destroyed before
    // it.
    PlcSimTcpServer server(slave);
    if (!server.start(host, port)) {
        std::fprintf(stderr, "plcsim: %s\n", server.errorText().c_str());
        return 1;
    }
    console.print("LISTENING " + std::to_string(server.port()));
    console.print("plcsim: COMLI slave " + (slaveAddress ? std::to_string(slaveAddress) : std::string("(any address)")) +
                  " on " + host + ":" + std::to_string(server.port()) + ", I/O bytes 0-" +
                  std::to_string(ComliSlave::IO_BYTES - 1) + ", registers 0-" + std::to_string(ComliSlave::REGISTERS - 1));
    console.serve([&](const std::string& line) { return comliCommand(slave, server, line); });
    server.stop();
    return 0;
}

// What the command line asked for in page mode. It stays unchanged while plcsim runs, so each
// reload of the page is prepared and started with the same choices.
struct PageOptions {
    std::string page;
    bool print = false;
    bool lenient = false;
    Simulation::Serving serving;
};

#ifdef PLCSIM_READS_PAGES
// PAGE.sim beside PAGE.vtn (or beside a page of another extension).
std::string simFileOf(const std::string& page)
{
    // A dot counts as the start of an extension only after the last slash: dir/page.vtn gives
    // dir/page.sim, while my.dir/page has its dot in the directory and gives my.dir/page.sim.
    const auto slash = page.rfind('/');
    const auto dot = page.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return page.substr(0, dot) + ".sim";
    return page + ".sim";
}

// The part after the last slash, for messages and the heading of the printed behaviours file; a
// path without a slash comes back whole.
std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// When the page or its behaviours file was last changed, to see either change.
std::string stamp(const std::vector<std::string>& files)
{
    // The text is only ever compared with an earlier one. A file that cannot be found adds
    // "none;", so creating or deleting PAGE.sim counts as a change too, and the nanoseconds tell
    // apart two saves within one second.
    std::string text;
    for (const std::string& file : files) {
        struct stat st {};
        text += ::stat(file.c_str(), &st) == 0
                    ? std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ";"
                    : "none;";
    }
    return text;
}

// The page's simulation with PAGE.sim applied, or nothing with the exit status: 1 when the page
// or PAGE.sim is refused, 0 when the page uses no channel.
std::unique_ptr<Simulation> prepare(PageReader& reader, const PageOptions& options, PlcSimConsole& console,
                                    std::vector<std::string> kept, int& status)
{
    // Failure is the preset, so each early return below means "refused" without saying so. It also
    // stays 1 on success: callers have to look at the pointer first and at status only when that
    // is null.
    status = 1;
    PageVariables page;
    std::string error;
    if (!reader.read(options.page, page, error)) {
        std::fprintf(stderr, "plcsim: %s: %s\n", options.page.c_str(), error.c_str());
        return nullptr;
    }
    // Notes do not stop the page from being served; they are only reported.
    for (const std::string& note : page.notes)
        std::fprintf(stderr, "plcsim: %s: %s\n", options.page.c_str(), note.c_str());
    // The kept writes of the simulation being replaced are handed on, so the list of writes
    // survives a reload of the page.
    auto simulation = std::make_unique<Simulation>(page.channels, page.variables, options.lenient,
                                                   [&console](const std::string& line) { console.print(line); },
                                                   std::move(kept));
    const std::string simFile = simFileOf(options.page);
    struct stat st {};
    // A missing PAGE.sim is no error: the page is then served with the behaviours derived from its
    // objects.
    if (::stat(simFile.c_str(), &st) == 0) {
        std::ifstream in(simFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Tests in and not text on purpose: copying an empty file sets the fail bit of text, yet
        // an empty PAGE.sim is acceptable.
        if (!in || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "plcsim: %s: cannot be read\n", simFile.c_str());
            return nullptr;
        }
        // Names in PAGE.sim are looked up in the new simulation, which therefore has to exist by
        // now. The errors are all printed before the page is refused, so that they can be
        // corrected in one go.
        const std::vector<std::string> errors = SimFile::read(
            text.str(), simFile, [&](const std::string& name, std::string& why) { return simulation->find(name, why); });
        for (const std::string& e : errors)
            std::fprintf(stderr, "plcsim: %s\n", e.c_str());
        if (!errors.empty())
            return nullptr;
    }
    // A page without channels is a valid state to wait in, hence status 0. With --print the
    // simulation is still returned, because its behaviours file is wanted even when there is
    // nothing to serve.
    if (page.channels.empty() && page.notes.empty() && !options.print) {
        std::fprintf(stderr, "plcsim: %s: its objects use no channel: nothing to serve until the page changes\n",
                     options.page.c_str());
        status = 0;
        return nullptr;
    }
    return simulation;
}

// Starts a prepared simulation; false when it serves nothing.
bool start(Simulation& simulation, const PageOptions& options, PlcSimConsole& console)
{
    // A message alone is not a failure: as long as one address is listening, the page is served
    // without the rest.
    for (const std::string& message : simulation.start(options.serving))
        std::fprintf(stderr, "plcsim: %s: %s\n", options.page.c_str(), message.c_str());
    if (simulation.listening() == 0) {
        std::fprintf(stderr, "plcsim: %s: no channel could be served\n", options.page.c_str());
        return false;
    }
    console.print("plcsim: serving " + std::to_string(simulation.variables().size()) + " variables of " +
                  baseName(options.page) + "; commands: get, set, list, writes, drop, quit");
    return true;
}
#endif

// Serves the page, and serves it again whenever it or PAGE.sim changes (a save in the studio).
int runPage(PlcSimConsole& console, const PageOptions& options)
{
#ifdef PLCSIM_READS_PAGES
    // With --print the derived file is written and nothing is started. Otherwise the page is
    // served in a loop, in which each change prepares a second simulation beside the running one
    // and swaps it in only if the page was accepted.
    PageReader reader;
    const std::vector<std::string> watched = {options.page, simFileOf(options.page)};
    // Taken before the page is read: a save that happens during the reading then still differs
    // from seen and causes another reading. Taken afterwards, it would hide that save.
    std::string seen = stamp(watched);
    int status = 1;
    std::unique_ptr<Simulation> simulation = prepare(reader, options, console, {}, status);
    if (options.print) {
        if (!simulation)
            return status;
        std::cout << SimFile::write(simulation->variables(), baseName(options.page)) << std::flush;
        // The stream's state after the flush shows whether the text could be written, so a failed
        // write to a pipe or file ends with status 1.
        return std::cout ? 0 : 1;
    }
    // No simulation with status 0 means that the page uses no channel yet; plcsim then goes on to
    // the loop and waits for a change.
    if (!simulation && status != 0)
        return status;
    if (simulation && !start(*simulation, options, console))
        return 1;
    // Captures the pointer variable by reference, so that commands reach whichever simulation is
    // current after a reload. A captured raw pointer would dangle once the old one is replaced.
    const auto command = [&simulation](const std::string& line) {
        return simulation ? simulation->command(line) : std::vector<std::string>{"ERROR nothing is served"};
    };
    // A false result from serve leads to another reading of the page; a true one ends the program.
    while (!console.serve(command, [&] { return stamp(watched) != seen; })) {
        // Updated before the reading, and even if the page is then refused, so a faulty page is
        // tried again at its next change and not over and over.
        seen = stamp(watched);
        console.print("plcsim: " + baseName(options.page) + " changed: reading it again");
        // The old simulation keeps serving while the new one is prepared, so a refused page costs
        // the connected masters nothing.
        std::unique_ptr<Simulation> next =
            prepare(reader, options, console, simulation ? simulation->keptWrites() : std::vector<std::string>{}, status);
        if (!next && status != 0) {
            if (simulation)
                console.print("plcsim: the page as it was is still served");
            continue;
        }
        // The old simulation has to release its addresses before the new one starts, as both
        // usually want the same ports. If the page no longer uses a channel, next is null and
        // nothing is served until a further change.
        if (simulation)
            simulation->stop();
        simulation = std::move(next);
        // Unlike at the first start, the result is not used: plcsim stays up and a later save can
        // bring the channels back.
        if (simulation)
            start(*simulation, options, console);
    }
    if (simulation)
        simulation->stop();
    return 0;
#else
    (void)console;
    (void)options;
    std::fprintf(stderr, "plcsim: this plcsim was built without the studio and reads no pages\n");
    return 1;
#endif
}

// Goes through the words from the first one on, since main accepts --page at any place among the
// options. When an option is repeated, the last value counts.
int pageMode(PlcSimConsole& console, int argc, char** argv)
{
    PageOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // These three take no value. The nested condition yields the chosen flag itself, not a
        // copy, so the assignment sets it in options.
        if (option == "--print" || option == "--lenient" || option == "--free-ports") {
            (option == "--print" ? options.print : option == "--lenient" ? options.lenient
                                                                         : options.serving.freePorts) = true;
            continue;
        }
        if (option != "--page" && option != "--bind" && option != "--port-offset")
            return usageError("unknown option '" + option + "' for --page");
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        const std::string value = argv[++i];
        long offset = 0;
        in_addr address{};
        // Each option's check stands before the branch that stores its value, so only checked
        // values are kept. The last two branches need no name test, because --port-offset is the
        // only option left by then. A host name fails inet_pton, which takes dotted IPv4 addresses
        // only.
        if (option == "--page")
            options.page = value;
        else if (option == "--bind" && inet_pton(AF_INET, value.c_str(), &address) != 1)
            return usageError("--bind wants an IPv4 address such as 192.168.0.10, not '" + value + "'");
        else if (option == "--bind")
            options.serving.bind = value;
        else if (!parseNumber(value, -65535, 65535, offset))
            return usageError("--port-offset wants -65535 to 65535, not '" + value + "'");
        else
            options.serving.portOffset = int(offset);
    }
    // main comes here only when --page is present, and a missing value was refused above, so this
    // catches an empty one.
    if (options.page.empty())
        return usageError("--page needs a page file");
    return runPage(console, options);
}

}  // namespace

// The first word decides the mode, and what the chosen mode returns becomes the exit status. Help
// and version are recognised only as the first word.
int main(int argc, char** argv)
{
    if (argc < 2)
        return usageError("no page or protocol given: --page PAGE.vtn, modbus or comli");
    const std::string mode = argv[1];
    if (mode == "--help" || mode == "-h") {
        std::cout << usageText;
        return 0;
    }
    if (mode == "--version") {
        std::cout << "plcsim (HMI Korvo) " << HMIKORVO_VERSION << std::endl;
        return 0;
    }
    PlcSimConsole console;
    // rfind with position 0 tests for a leading "--". Other options may come before --page, as in
    // "plcsim --lenient --page PAGE.vtn", so the loop searches all words before the first is
    // called unknown.
    if (mode == "--page" || mode.rfind("--", 0) == 0) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == "--page")
                return pageMode(console, argc, argv);
        return usageError("unknown option '" + mode + "'");
    }
    if (mode != "comli" && mode != "modbus")
        return usageError("unknown protocol '" + mode + "': --page PAGE.vtn, modbus or comli");
    std::string host = "127.0.0.1";
    // Zero means "not given" for both: a free port, and a slave that answers every address. Since
    // --slave accepts only 1 to 247, its 0 cannot be typed in.
    long port = 0, slaveAddress = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // With modbus, --slave is refused like an unknown option, because only the COMLI slave
        // uses it.
        if (option != "--host" && option != "--port" && !(option == "--slave" && mode == "comli"))
            return usageError("unknown option '" + option + "'");
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--host")
            host = value;
        else if (option == "--port" && !parseNumber(value, 0, 65535, port))
            return usageError("--port wants 0 to 65535, not '" + value + "'");
        else if (option == "--slave" && !parseNumber(value, 1, 247, slaveAddress))
            return usageError("--slave wants 1 to 247, not '" + value + "'");
    }
    // The casts lose nothing, as both numbers were checked against ranges that fit an int.
    return mode == "modbus" ? runModbus(console, host, int(port)) : runComli(console, host, int(port), int(slaveAddress));
}
