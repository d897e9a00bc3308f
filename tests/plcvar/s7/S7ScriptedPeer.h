#pragma once
// A frame-scripted S7 peer on 127.0.0.1 for what a real server will not do: it answers the
// connection request, setup communication (with a PDU size of our choice), reads and writes from
// its own memory, and lets a test replace any answer, split answers across reads or record what
// was asked.
#include "PlcServerChannel.h"
#include "PlcSimProtocol.h"
#include "PlcSimTcpServer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class S7ScriptedPeer : public PlcSimProtocol {
public:
    using Bytes = std::vector<std::uint8_t>;
    // The answer to send in place of the normal one (its chunks sent back to back), or nullopt.
    using Override = std::function<std::optional<std::vector<Bytes>>(const Bytes& request)>;

    S7ScriptedPeer();
    ~S7ScriptedPeer();
    S7ScriptedPeer(const S7ScriptedPeer&) = delete;
    S7ScriptedPeer& operator=(const S7ScriptedPeer&) = delete;

    int port() const { return server.port(); }
    void setPduSize(int size) { pduSize.store(size); }
    // Sends every answer in pieces of a few bytes with pauses in between.
    void setSplitAnswers(bool split) { splitAnswers.store(split); }

    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override;
    std::size_t answerPieceSize() const override { return splitAnswers.load() ? 5 : 0; }
    void connectionStarted() override;
    void setOverride(Override answer);
    // Memory by area letter ('D', 'I', 'M', 'Q', 'C', 'T'; bytes, two per counter or timer).
    void setData(char area, int db, int offset, const Bytes& data);
    Bytes data(char area, int db, int offset, int count);

    std::vector<Bytes> requests();
    // Requests whose S7 function is 0x04 (read), 0x05 (write), 0xF0 (setup), or COTP CR (0xE0).
    std::vector<Bytes> requestsOf(int function);
    int connections() const { return server.connectionCount(); }
    // A channel to this peer, ready or failing the test.
    std::unique_ptr<PlcServerChannel> openChannel(PlcServerChannel::Options options) const;
    PlcServerChannel::Options channelOptions() const;

private:
    std::vector<Bytes> answer(const Bytes& request);
    Bytes& memory(char area, int db);

    std::atomic<int> pduSize{480};
    std::atomic<bool> splitAnswers{false};
    std::mutex lock;
    Override override;
    std::map<std::pair<char, int>, Bytes> memories;
    std::vector<Bytes> received;
    Bytes pending;
    PlcSimTcpServer server{*this};
};
