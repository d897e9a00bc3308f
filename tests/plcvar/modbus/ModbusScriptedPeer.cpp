/*
 * Listens on a loopback TCP port and plays the answering side of Modbus from one worker thread.
 * That thread accepts a client, gathers its bytes in a buffer, cuts off each complete request by
 * its length, records it and sends the pieces the script returns. The test thread shares the
 * recorded requests under a mutex and the stop flag and connection count as atomics. The static
 * helpers touch no instance, so a script can use them to take requests apart and build answers.
 */
#include "ModbusScriptedPeer.h"

#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ModbusScriptedPeer::ModbusScriptedPeer(Framing framing, Script script)
    : framing(framing), script(std::move(script)) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below. If any call
    // fails, listenPort stays 0 and no thread starts.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    listenPort = ntohs(address.sin_port);
    worker = std::thread([this] { run(); });
}

ModbusScriptedPeer::~ModbusScriptedPeer() {
    // Set before the join: both loops wait at most 20 ms in poll and then look at this flag. The
    // listener is closed only after the thread has ended.
    stopping.store(true);
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        ::close(listener);
}

void ModbusScriptedPeer::run() {
    // One client at a time; a reset by the driver brings the next connection.
    while (!stopping.load()) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        accepted.fetch_add(1);
        serve(client);
        ::close(client);
    }
}

std::size_t ModbusScriptedPeer::frameLength(const Bytes& buffer) const {
    // 0 means the length is not known yet. The MBAP length field counts what follows its own two
    // bytes, so 00 06 gives a frame of 12 bytes.
    if (framing == Framing::mbap)
        return buffer.size() < 6 ? 0 : 6 + ((buffer[4] << 8) | buffer[5]);
    if (buffer.size() < 2)
        return 0;
    if (buffer[1] != 16)
        return 8;
    // Function 16 carries its data byte count in byte 6: 7 bytes before the data plus 2 of CRC
    // make 9, so two registers (4 bytes) give 13.
    return buffer.size() < 7 ? 0 : 9 + buffer[6];
}

void ModbusScriptedPeer::serve(int client) {
    Bytes buffer;
    while (!stopping.load()) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        std::uint8_t chunk[512];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        // TCP keeps no request boundaries, so a partial request waits here for the next recv and
        // several in one chunk are served in turn.
        buffer.insert(buffer.end(), chunk, chunk + n);
        for (std::size_t length = frameLength(buffer); length != 0 && buffer.size() >= length;
             length = frameLength(buffer)) {
            const Bytes request(buffer.begin(), buffer.begin() + static_cast<long>(length));
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
            {
                // Recorded before the answer goes out, so a client holding its answer finds the
                // request listed. The lock is released before the script runs.
                std::lock_guard<std::mutex> guard(lock);
                received.push_back(request);
            }
            const std::vector<Bytes> pieces = script(request);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                if (pieces[i].empty() ||
                    ::send(client, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) < 0)
                    return;
            }
        }
    }
}

std::vector<ModbusScriptedPeer::Bytes> ModbusScriptedPeer::requests() const {
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

bool ModbusScriptedPeer::waitForRequests(std::size_t count, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (requests().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ModbusScriptedPeer::Bytes ModbusScriptedPeer::mbapAnswer(const Bytes& request, const Bytes& pdu) {
    // The extra byte is the unit identifier, which the length field counts along with the PDU.
    const std::size_t length = pdu.size() + 1;
    Bytes answer = {request[0], request[1], 0, 0, static_cast<std::uint8_t>(length >> 8),
                    static_cast<std::uint8_t>(length), request[6]};
    answer.insert(answer.end(), pdu.begin(), pdu.end());
    return answer;
}

ModbusScriptedPeer::Bytes ModbusScriptedPeer::rtuAnswer(int unit, const Bytes& pdu) {
    Bytes answer = {static_cast<std::uint8_t>(unit)};
    answer.insert(answer.end(), pdu.begin(), pdu.end());
    const std::uint16_t crc =
        PlcProtocolDriverModbusRTUClass1::crc16(answer.data(), static_cast<int>(answer.size()));
    // RTU sends the CRC low byte first, unlike the register values, which go high byte first.
    answer.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    answer.push_back(static_cast<std::uint8_t>(crc >> 8));
    return answer;
}

ModbusScriptedPeer::Bytes ModbusScriptedPeer::registersPdu(int function,
                                                           const std::vector<int>& values) {
    Bytes pdu = {static_cast<std::uint8_t>(function), static_cast<std::uint8_t>(2 * values.size())};
    for (int v : values) {
        pdu.push_back(static_cast<std::uint8_t>(v >> 8));
        pdu.push_back(static_cast<std::uint8_t>(v));
    }
    return pdu;
}

int ModbusScriptedPeer::requestedQuantity(const Bytes& request, Framing framing) {
    // The 7 byte MBAP header, function and address precede the quantity; in RTU only unit,
    // function and address do.
    const std::size_t at = framing == Framing::mbap ? 10 : 4;
    return (request[at] << 8) | request[at + 1];
}

int ModbusScriptedPeer::requestedAddress(const Bytes& request, Framing framing) {
    const std::size_t at = framing == Framing::mbap ? 8 : 2;
    return (request[at] << 8) | request[at + 1];
}
