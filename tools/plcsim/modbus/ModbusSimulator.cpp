/*
 * Serves Modbus/TCP masters from one worker thread, which accepts connections, reads requests
 * through libmodbus and replies from a single mapping. start creates the context, mapping and
 * listener before the thread that uses them, and the register and coil methods need that mapping
 * to exist. A mutex guards the mapping between the worker and callers. The other switches are
 * atomics that the loop looks at on its next pass, and an idle pass lasts about 50 ms.
 */
#include "modbus/ModbusSimulator.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

ModbusSimulator::ModbusSimulator() = default;

ModbusSimulator::~ModbusSimulator()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // here.
    stop();
}

// On failure, whatever was already created is kept until stop or the destructor releases it.
bool ModbusSimulator::start(const std::string& host, int port)
{
    context = modbus_new_tcp(host.c_str(), port);
    if (context)
        mapping = modbus_mapping_new(tableSize, tableSize, tableSize, tableSize);
    if (!mapping) {
        error = std::string("cannot set up Modbus: ") + modbus_strerror(errno);
        return false;
    }
    // A master that stops in the middle of a request is given up after 50 ms, so the serving
    // thread never waits long inside a receive (a stop waits for it).
    modbus_set_byte_timeout(context, 0, 50000);
    listener = modbus_tcp_listen(context, 8);
    if (listener < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + modbus_strerror(errno);
        return false;
    }
    // With port 0 the system picks the port, so the real one is read back from the socket, in
    // network byte order.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort = ntohs(bound.sin_port);
    // Sets the first values (counter 0, sine 1000, coil off) before a master can read them.
    advance();
    worker = std::thread([this] { run(); });
    return true;
}

void ModbusSimulator::stop()
{
    // The worker uses the listener, mapping and context, so it has to be finished before they are
    // released. The resets below let stop run again, as it does from the destructor.
    stopRequest.store(true);
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        close(listener);
    listener = -1;
    if (mapping)
        modbus_mapping_free(mapping);
    mapping = nullptr;
    if (context)
        modbus_free(context);
    context = nullptr;
}

bool ModbusSimulator::setRegister(int address, std::uint16_t value)
{
    if (address < 0 || address >= tableSize)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    mapping->tab_registers[address] = value;
    return true;
}

bool ModbusSimulator::setCoil(int address, bool on)
{
    if (address < 0 || address >= tableSize)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    mapping->tab_bits[address] = on ? 1 : 0;
    return true;
}

int ModbusSimulator::registerValue(int address)
{
    // No register holds a negative value, so -1 is distinct from all contents.
    if (address < 0 || address >= tableSize)
        return -1;
    std::lock_guard<std::mutex> guard(lock);
    return mapping->tab_registers[address];
}

int ModbusSimulator::coilValue(int address)
{
    if (address < 0 || address >= tableSize)
        return -1;
    std::lock_guard<std::mutex> guard(lock);
    return mapping->tab_bits[address];
}

void ModbusSimulator::advance()
{
    std::lock_guard<std::mutex> guard(lock);
    // Ten steps make one turn: step 2 gives sin(0.4 pi) = 0.951 and so 1951 in the register.
    const double phase = 2 * std::numbers::pi * (step % 10) / 10.0;
    // The cast makes the counter start again at 0 after 65535.
    mapping->tab_registers[counterRegister] = static_cast<std::uint16_t>(step);
    mapping->tab_registers[sineRegister] = static_cast<std::uint16_t>(std::lround(1000 + 1000 * std::sin(phase)));
    mapping->tab_bits[toggleCoil] = step % 2;
    ++step;
}

void ModbusSimulator::run()
{
    using Clock = std::chrono::steady_clock;
    std::vector<int> clients;
    auto nextStep = Clock::now() + std::chrono::seconds(1);
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stopRequest.load()) {
        // Reads and clears the request in one operation, so one made meanwhile is kept for the
        // next pass.
        if (dropRequest.exchange(false)) {
            for (int client : clients)
                close(client);
            clients.clear();
        }
        if (Clock::now() >= nextStep) {
            // Added to the planned time, not to the present one, so delays do not add up. It moves
            // on while the animation is off too, so no steps pile up to be caught up later.
            nextStep += std::chrono::seconds(1);
            if (animated.load())
                advance();
        }
        connections.store(int(clients.size()));
        // select overwrites both the set and the timeout may change, so they are built anew on
        // each pass.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener, &ready);
        int maxFd = listener;
        for (int client : clients) {
            FD_SET(client, &ready);
            maxFd = std::max(maxFd, client);
        }
        timeval tick{0, 50000};
        if (select(maxFd + 1, &ready, nullptr, nullptr, &tick) <= 0)
            continue;
        if (FD_ISSET(listener, &ready)) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0)
                clients.push_back(client);
        }
        // A master accepted just above is not in the ready set yet; its first request is read on a
        // later pass.
        for (auto it = clients.begin(); it != clients.end();) {
            if (!FD_ISSET(*it, &ready)) {
                ++it;
                continue;
            }
            // All masters share one context, so it must point to this socket before the receive
            // and the reply.
            modbus_set_socket(context, *it);
            const int size = modbus_receive(context, query);
            if (size < 0) {
                close(*it);
                // erase returns the next element, so the iterator must not be advanced again.
                it = clients.erase(it);
                continue;
            }
            // While silent, requests are still read and thrown away, so they are not answered late
            // when it ends. The lock covers the reply only, as that is where the mapping is read
            // or written.
            if (size > 0 && !silent.load()) {
                std::lock_guard<std::mutex> guard(lock);
                modbus_reply(context, query, size, mapping);
            }
            ++it;
        }
    }
    for (int client : clients)
        close(client);
    connections.store(0);
}
