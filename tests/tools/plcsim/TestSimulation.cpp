/*
 * Runs a simulation inside a test and captures what it prints. The constructor turns each Spec
 * into a variable on its channel, builds the Simulation and starts it; printed lines then arrive
 * through a callback into printed, which lock guards. port() works on a copy taken by lines(), so
 * no parsing happens under the lock.
 */
#include "TestSimulation.h"

#include <sstream>

SimChannel TestSimulation::channel(int number, int protocol, int port)
{
    SimChannel c;
    c.number = number;
    c.protocol = protocol;
    c.host = "127.0.0.1";
    c.port = port;
    c.slot = 2;
    c.defaultDatablock = 1;
    return c;
}

SimVariable TestSimulation::variable(const SimChannel& channel, const SimChannel::Request& request,
                                     SimBehaviour behaviour)
{
    std::string why;
    SimVariable v = channel.locate(request, why).value();
    v.behaviour = behaviour;
    return v;
}

SimBehaviour TestSimulation::echo(double value)
{
    SimBehaviour b;
    b.value = value;
    return b;
}

SimBehaviour TestSimulation::echo(const std::string& text)
{
    SimBehaviour b;
    b.text = text;
    return b;
}

TestSimulation::TestSimulation(std::vector<SimChannel> channels, const std::vector<Spec>& specs, bool lenient)
{
    Simulation::assignPlcs(channels);
    std::vector<SimVariable> variables;
    // Spec::channel is a position in channels, not a channel number; at() throws when it is past
    // the end.
    for (const Spec& s : specs)
        variables.push_back(variable(channels.at(s.channel), s.request, s.behaviour));
    // The callback keeps this, so lock and printed must outlive sim: sim is declared last in the
    // class and is therefore destroyed first.
    sim = std::make_unique<Simulation>(channels, variables, lenient, [this](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        printed.push_back(line);
    });
    Simulation::Serving serving;
    serving.freePorts = true;
    sim->start(serving);
}

int TestSimulation::port(int channel) const
{
    // Expects four words in a line: "LISTENING 40213 channel 1,2" would give 40213 for channel 1
    // and for channel 2.
    for (const std::string& line : lines()) {
        std::istringstream in(line);
        std::string word, channels;
        int port = 0;
        in >> word >> port >> word >> channels;
        if (word != "channel")
            continue;
        std::istringstream list(channels);
        for (std::string n; std::getline(list, n, ',');)
            if (std::stoi(n) == channel)
                return port;
    }
    return 0;
}

std::vector<std::string> TestSimulation::lines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return printed;
}
