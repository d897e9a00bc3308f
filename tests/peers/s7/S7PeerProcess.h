#pragma once
// The S7 server peer (tests/peers/s7/s7peer.js on the node-snap7 package) as a child process on
// 127.0.0.1: started by the constructor, stopped by the destructor. Areas are named as the peer
// names them: "DB", "PE" (inputs), "PA" (outputs), "MK" (marks), "CT" (counters), "TM" (timers).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class S7PeerProcess {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Write {
        std::string area;
        int db, start, size;
    };

    // Why the peer cannot be started here; empty when it can. A missing install is only a
    // reason to skip when the npm registry could not be reached.
    static std::string skipReason();
    // Known contents: byte i of an area is (i + seed) & 0xFF.
    static int seedOf(const std::string& area, int db);

    S7PeerProcess();
    ~S7PeerProcess();
    S7PeerProcess(const S7PeerProcess&) = delete;
    S7PeerProcess& operator=(const S7PeerProcess&) = delete;

    // 0 when the peer did not come up; error() says why.
    int port() const { return listeningPort; }
    const std::string& error() const { return failure; }

    bool set(const std::string& area, int db, int offset, const Bytes& data);
    Bytes get(const std::string& area, int db, int offset, int length);
    std::vector<Write> writes();

private:
    std::string command(const std::string& line);
    void readLines();

    pid_t child = -1;
    int toChild = -1;
    int fromChild = -1;
    int listeningPort = 0;
    std::string failure;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> replies;
    std::vector<Write> seenWrites;
    bool ended = false;
    std::thread reader;
};
