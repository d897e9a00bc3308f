#pragma once
// The simulated PLCs of a page: one per address and port its channels name, each serving its
// channels' protocol on the shared memory; the variables' behaviours stepped every 50 ms; the
// masters' writes shown and kept; the commands read from standard input.
#include "memory/PlcMemory.h"
#include "simulation/SimChannel.h"
#include "simulation/SimVariable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PlcSimProtocol;
class PlcSimTcpServer;

class Simulation {
public:
    using Print = std::function<void(const std::string& line)>;
    struct Serving {
        std::string bind;     // address for channels that name a remote host; empty: not served
        int portOffset = 0;   // added to the ports of those channels
        bool freePorts = false;  // every PLC on a free port of its address
    };
    static constexpr int stepMs = 50;
    static constexpr std::size_t maxKeptWrites = 100000;

    // Gives each channel its PLC (the same for channels that name the same host and port and
    // speak the same family of protocol); a channel that clashes with an earlier one gets -1
    // and a message.
    static std::vector<std::string> assignPlcs(std::vector<SimChannel>& channels);

    // Variables must carry the PLCs assignPlcs gave, and be unique per PLC and name. kept: the
    // writes an earlier simulation of the page kept.
    Simulation(std::vector<SimChannel> channels, std::vector<SimVariable> variables, bool lenient, Print print,
               std::vector<std::string> kept = {});
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    std::vector<SimVariable>& variables() { return variables_; }
    // "0:Device1.R5", or "Device1.R5" when only one channel has it; case does not matter.
    SimVariable* find(const std::string& name, std::string& why);

    // Serves every PLC; prints "LISTENING <port> <channels>" for each, and gives a message for
    // each channel that cannot be served. Then the behaviours start.
    std::vector<std::string> start(const Serving& serving);
    void stop();
    // PLCs that listen now.
    int listening() const;

    std::vector<std::string> keptWrites();
    // One command line; the answer's lines (the last one OK, VALUE ... or ERROR ...).
    std::vector<std::string> command(const std::string& line);
    // One step of the behaviours and the writes; the step thread calls it every 50 ms.
    void step();

private:
    struct Plc {
        std::vector<int> channels;  // indexes into channels_
        std::unique_ptr<PlcSimProtocol> protocol;
        std::unique_ptr<PlcSimTcpServer> server;
    };
    double seconds() const;
    void initialise();
    // Under the memory's lock, in the thread of the master that wrote.
    void written(PlcMemory::Access& access, const PlcMemory::Write& write);
    std::string rawName(const PlcMemory::SpaceKey& key, int cell) const;
    std::string writeLine(std::chrono::system_clock::time_point at, int channel, const std::string& name,
                          const std::string& value) const;
    std::string set(SimVariable& variable, const std::string& value);
    std::unique_ptr<PlcSimProtocol> protocolFor(const Plc& plc);

    std::vector<SimChannel> channels_;
    std::vector<SimVariable> variables_;
    std::vector<std::size_t> stepOrder;  // widest first, so a bit wins over its register
    std::vector<std::string> lastShown;
    std::vector<std::chrono::steady_clock::time_point> heldUntil;
    std::vector<int> copySource;  // per variable: the variable it copies, or -1
    std::vector<std::string> kept;
    std::vector<std::string> unprinted;  // write lines the next step prints
    PlcMemory memory;
    Print print;
    std::vector<Plc> plcs;
    const std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
    // The state above is guarded by the memory's lock: masters' writes, steps and commands all
    // hold it.
    std::mutex waitLock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread stepper;
};
