#pragma once
// A Modbus peer of our own on 127.0.0.1 for what real servers never do: it cuts each request
// from the stream (MBAP or RTU framing), records it and answers with whatever the script returns:
// nothing (silence), wrong byte counts, bad CRCs, stale transaction identifiers, or an answer
// split into pieces sent 30 ms apart.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ModbusScriptedPeer {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Pieces of the answer to one request; none for silence. An empty piece closes the
    // connection.
    using Script = std::function<std::vector<Bytes>(const Bytes& request)>;

    enum class Framing { mbap, rtu };

    ModbusScriptedPeer(Framing framing, Script script);
    ~ModbusScriptedPeer();
    ModbusScriptedPeer(const ModbusScriptedPeer&) = delete;
    ModbusScriptedPeer& operator=(const ModbusScriptedPeer&) = delete;

    int port() const { return listenPort; }
    std::vector<Bytes> requests() const;
    int connections() const { return accepted.load(); }
    // Waits until at least count requests have arrived.
    bool waitForRequests(std::size_t count, int timeoutMs = 3000) const;

    // Answer frames; an MBAP answer echoes the transaction identifier and unit of the request.
    static Bytes mbapAnswer(const Bytes& request, const Bytes& pdu);
    static Bytes rtuAnswer(int unit, const Bytes& pdu);
    // Function 3/4 answer PDU with the given register values.
    static Bytes registersPdu(int function, const std::vector<int>& values);
    // The register count a read request asks for (MBAP or RTU).
    static int requestedQuantity(const Bytes& request, Framing framing);
    static int requestedAddress(const Bytes& request, Framing framing);

private:
    void run();
    void serve(int client);
    std::size_t frameLength(const Bytes& buffer) const;

    Framing framing;
    Script script;
    int listener = -1;
    int listenPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::thread worker;
    mutable std::mutex lock;
    std::vector<Bytes> received;
};
