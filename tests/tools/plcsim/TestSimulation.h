#pragma once
// A Simulation of hand-made channels on free loopback ports, for tests that need no page: the
// lines it prints are kept, the ports read from its LISTENING lines.
#include "simulation/Simulation.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class TestSimulation {
public:
    // A channel on 127.0.0.1 (its port only groups channels; the served port is a free one).
    static SimChannel channel(int number, int protocol, int port = 1);
    // The variable a request names on the channel, moving as the behaviour says.
    static SimVariable variable(const SimChannel& channel, const SimChannel::Request& request,
                                SimBehaviour behaviour = {});
    static SimBehaviour echo(double value);
    static SimBehaviour echo(const std::string& text);

    // One variable: what an object asks for, how it moves, which of the channels names it.
    struct Spec {
        SimChannel::Request request;
        SimBehaviour behaviour = {};
        std::size_t channel = 0;
    };

    // Assigns the PLCs, then serves; lenient serves every address.
    TestSimulation(std::vector<SimChannel> channels, const std::vector<Spec>& variables, bool lenient = false);

    Simulation& simulation() { return *sim; }
    // The served port of a channel, 0 when it is not served.
    int port(int channel) const;
    std::vector<std::string> lines() const;
    // The answer line of a command.
    std::string ask(const std::string& command) { return sim->command(command).back(); }

private:
    mutable std::mutex lock;
    std::vector<std::string> printed;
    std::unique_ptr<Simulation> sim;
};
