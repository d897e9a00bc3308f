// plcsim: a PLC simulator for tests and demonstrations.
//   plcsim comli [--host ADDRESS] [--port PORT] [--slave N]
// Prints "LISTENING <port>" when ready, then reads commands from standard input:
//   reg N VALUE | io N VALUE | get reg N | get io N | delay MS
//   fault checksum|stamp|silence COUNT   (COUNT -1 always, 0 off, n the next n answers)
//   drop | quit
#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: plcsim comli [--host ADDRESS] [--port PORT] [--slave 1-247]\n");
    return 2;
}

bool parseNumber(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

std::string comliCommand(ComliSlave& slave, PlcSimTcpServer& server, const std::string& line)
{
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    long n = 0, v = 0;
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
    if (verb == "drop") {
        server.dropConnection();
        return "OK";
    }
    return "ERROR cannot understand: " + line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != "comli")
        return usage();
    std::string host = "127.0.0.1";
    long port = 0, slaveAddress = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--host")
            host = value;
        else if (option == "--port" && parseNumber(value, 0, 65535, port))
            continue;
        else if (option == "--slave" && parseNumber(value, 1, 247, slaveAddress))
            continue;
        else
            return usage();
    }

    ComliSlave slave(static_cast<int>(slaveAddress));
    PlcSimTcpServer server(slave);
    if (!server.start(host, static_cast<int>(port))) {
        std::fprintf(stderr, "plcsim: %s\n", server.errorText().c_str());
        return 1;
    }
    std::cout << "LISTENING " << server.port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        if (line == "quit")
            break;
        std::cout << comliCommand(slave, server, line) << std::endl;
    }
    server.stop();
    return 0;
}
