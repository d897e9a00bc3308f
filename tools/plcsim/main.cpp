// plcsim: a PLC simulator for tests and demonstrations; see usageText below.
#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "modbus/ModbusSimulator.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const version = "plcsim 1.0";

const char* const usageText =
    "usage: plcsim comli [--host ADDRESS] [--port PORT] [--slave 1-247]\n"
    "       plcsim modbus [--host ADDRESS] [--port PORT]\n"
    "       plcsim --help | --version\n"
    "\n"
    "Serves one simulated PLC on TCP (default 127.0.0.1, port 0 picks a free one), prints\n"
    "\"LISTENING <port>\" and a line saying what it serves, then reads commands, one a line,\n"
    "from standard input and answers each with one line (OK, VALUE n or ERROR ...). With\n"
    "standard input closed it keeps serving until SIGINT or SIGTERM.\n"
    "\n"
    "comli: a COMLI slave (slave 0 answers every address) with 2048 I/O bytes and 3072 registers.\n"
    "  reg N VALUE | io N VALUE | get reg N | get io N | delay MS\n"
    "  fault checksum|stamp|silence COUNT   (COUNT -1 always, 0 off, n the next n answers)\n"
    "  drop | quit\n"
    "\n"
    "modbus: a Modbus/TCP slave (any unit ID) with 10000 holding registers, input registers,\n"
    "coils and discrete inputs. Holding register 0 counts seconds, register 1 is a sine from 0\n"
    "to 2000 with a 10 s period, coil 0 toggles every second; the rest keep what is written.\n"
    "  reg N VALUE | coil N 0|1 | get reg N | get coil N\n"
    "  animate on|off | silence on|off | drop | quit\n";

// Has a type that a signal handler may write; volatile makes the loop in serveCommands() read it
// anew each time.
volatile sig_atomic_t signalled = 0;

void onSignal(int)
{
    signalled = 1;
}

// Exit code 2 marks a wrong command line; a server that cannot start gives 1.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "plcsim: %s (plcsim --help shows the usage)\n", why.c_str());
    return 2;
}

// Accepts a number only when the whole text is used up and the value lies from low to high. Base 0
// lets strtol() take hex and octal too: "0x10" is 16 and "010" is 8, while "12x" fails at the x. A
// number too big for a long comes back as the largest long and so fails the limits used here.
// value is written even when the result is false.
bool parseNumber(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// Turns one command line into one answer. Missing words stay empty and parseNumber() refuses empty
// text, so a command with too few words falls through to the error at the end, as does a number
// out of range. Words after the third are not read.
std::string comliCommand(ComliSlave& slave, PlcSimTcpServer& server, const std::string& line)
{
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    long n = 0, v = 0;
    // The index is checked here because setRegister() throws on one outside the table, and nothing
    // up to main() catches that.
    if (verb == "reg" && parseNumber(a, 0, ComliSlave::REGISTERS - 1, n)
        && parseNumber(b, 0, 0xFFFF, v)) {
        slave.setRegister(static_cast<int>(n), static_cast<std::uint16_t>(v));
        return "OK";
    }
    if (verb == "io" && parseNumber(a, 0, ComliSlave::IO_BYTES - 1, n) && parseNumber(b, 0, 255, v)) {
        slave.setIOByte(static_cast<int>(n), static_cast<std::uint8_t>(v));
        return "OK";
    }
    if (verb == "get" && a == "reg" && parseNumber(b, 0, ComliSlave::REGISTERS - 1, n))
        return "VALUE " + std::to_string(slave.registerValue(static_cast<int>(n)));
    if (verb == "get" && a == "io" && parseNumber(b, 0, ComliSlave::IO_BYTES - 1, n))
        return "VALUE " + std::to_string(slave.ioByte(static_cast<int>(n)));
    if (verb == "delay" && parseNumber(a, 0, 60000, v)) {
        slave.setDelay(static_cast<int>(v));
        return "OK";
    }
    // The count is checked before the name: "fault checksum" alone is not understood, while "fault
    // x 1" is answered with an unknown fault.
    if (verb == "fault" && parseNumber(b, -1, 1000000, v)) {
        if (a == "checksum")
            slave.setFault(ComliSlave::Fault::WrongChecksum, static_cast<int>(v));
        else if (a == "stamp")
            slave.setFault(ComliSlave::Fault::WrongStamp, static_cast<int>(v));
        else if (a == "silence")
            slave.setFault(ComliSlave::Fault::Silence, static_cast<int>(v));
        else
            return "ERROR unknown fault " + a;
        return "OK";
    }
    // OK means that the drop was asked for; the server's thread closes the connection a little
    // later.
    if (verb == "drop") {
        server.dropConnection();
        return "OK";
    }
    return "ERROR cannot understand: " + line;
}

// Parses like comliCommand(), but needs no server object, since the simulator does its own
// networking.
std::string modbusCommand(ModbusSimulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    long n = 0, v = 0;
    const long last = ModbusSimulator::tableSize - 1;
    if (verb == "reg" && parseNumber(a, 0, last, n) && parseNumber(b, 0, 0xFFFF, v)) {
        sim.setRegister(static_cast<int>(n), static_cast<std::uint16_t>(v));
        return "OK";
    }
    if (verb == "coil" && parseNumber(a, 0, last, n) && parseNumber(b, 0, 1, v)) {
        sim.setCoil(static_cast<int>(n), v != 0);
        return "OK";
    }
    if (verb == "get" && a == "reg" && parseNumber(b, 0, last, n))
        return "VALUE " + std::to_string(sim.registerValue(static_cast<int>(n)));
    if (verb == "get" && a == "coil" && parseNumber(b, 0, last, n))
        return "VALUE " + std::to_string(sim.coilValue(static_cast<int>(n)));
    // One test covers both switches, so a word other than on or off ends in the error below.
    if ((verb == "animate" || verb == "silence") && (a == "on" || a == "off")) {
        if (verb == "animate")
            sim.setAnimated(a == "on");
        else
            sim.setSilent(a == "on");
        return "OK";
    }
    if (verb == "drop") {
        sim.dropConnections();
        return "OK";
    }
    return "ERROR cannot understand: " + line;
}

// Commands until "quit" or a signal; once standard input is closed, only a signal ends it.
void serveCommands(const std::function<std::string(const std::string&)>& command)
{
    bool inputOpen = true;
    std::string pending;
    while (!signalled) {
        if (!inputOpen) {
            // Not pause(): a signal taken by another thread, or one that comes just before the
            // call, would leave it waiting for ever.
            poll(nullptr, 0, 100);
            continue;
        }
        // Input is read from the descriptor and not through std::cin, since poll() would not see
        // lines already held in a stream buffer.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The 200 ms limit matters when a signal lands on another thread: poll() is not
        // interrupted then, and the flag is seen on the next round.
        if (poll(&in, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            inputOpen = false;
            continue;
        }
        pending.append(buffer, std::size_t(got));
        // One read can bring several lines or part of one. When "quit" arrives as "qu" and "it"
        // with the newline, "qu" waits in pending until the rest comes.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            if (line == "quit")
                return;
            // endl flushes, so a program reading through a pipe gets the answer at once.
            std::cout << command(line) << std::endl;
        }
    }
}

}  // namespace

// Reads the mode and its options, then starts one simulator, announces its port and runs commands
// until quit or a signal. Both modes end by stopping the thread that serves the masters.
int main(int argc, char** argv)
{
    if (argc < 2)
        return usageError("no protocol given: comli or modbus");
    const std::string mode = argv[1];
    if (mode == "--help" || mode == "-h") {
        std::cout << usageText;
        return 0;
    }
    if (mode == "--version") {
        std::cout << version << std::endl;
        return 0;
    }
    if (mode != "comli" && mode != "modbus")
        return usageError("unknown protocol '" + mode + "': comli or modbus");
    std::string host = "127.0.0.1";
    // Slave address 0 means any address. --slave takes only 1 to 247, so leaving it out is the way
    // to get 0.
    long port = 0, slaveAddress = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option != "--host" && option != "--port" && !(option == "--slave" && mode == "comli"))
            return usageError("unknown option '" + option + "'");
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        // Steps over the value, so that the loop itself meets options only.
        const std::string value = argv[++i];
        if (option == "--host")
            host = value;
        else if (option == "--port" && !parseNumber(value, 0, 65535, port))
            return usageError("--port wants 0 to 65535, not '" + value + "'");
        else if (option == "--slave" && !parseNumber(value, 1, 247, slaveAddress))
            return usageError("--slave wants 1 to 247, not '" + value + "'");
    }
    // Set up before the serving thread starts. The handler only sets a flag, so a signal leads out
    // of serveCommands() to the normal stop.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a closed pipe then returns an error instead of ending the program.
    signal(SIGPIPE, SIG_IGN);

    if (mode == "modbus") {
        ModbusSimulator sim;
        if (!sim.start(host, static_cast<int>(port))) {
            std::fprintf(stderr, "plcsim: %s\n", sim.errorText().c_str());
            return 1;
        }
        // Printed after start(), when the real port is known even if 0 was asked for.
        std::cout << "LISTENING " << sim.port() << std::endl;
        std::cout << "plcsim: Modbus/TCP slave on " << host << ":" << sim.port()
                  << ", holding registers 0-9999 (0 counts seconds, 1 is a sine 0-2000), coils 0-9999"
                     " (0 toggles every second)"
                  << std::endl;
        serveCommands([&sim](const std::string& line) { return modbusCommand(sim, line); });
        sim.stop();
        return 0;
    }
    // Declared before the server, which keeps a reference to it and so must be destroyed first.
    ComliSlave slave(static_cast<int>(slaveAddress));
    PlcSimTcpServer server(slave);
    if (!server.start(host, static_cast<int>(port))) {
        std::fprintf(stderr, "plcsim: %s\n", server.errorText().c_str());
        return 1;
    }
    std::cout << "LISTENING " << server.port() << std::endl;
    std::cout << "plcsim: COMLI slave " << (slaveAddress ? std::to_string(slaveAddress) : std::string("(any address)"))
              << " on " << host << ":" << server.port() << ", I/O bytes 0-" << ComliSlave::IO_BYTES - 1
              << ", registers 0-" << ComliSlave::REGISTERS - 1 << std::endl;
    serveCommands([&slave, &server](const std::string& line) { return comliCommand(slave, server, line); });
    server.stop();
    return 0;
}
