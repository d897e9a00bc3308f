#pragma once
// A peer or simulator started from a test: its standard input is a pipe the test writes command
// lines to, its standard output goes to a file the test reads. The port it prints after a given
// word is taken as its listening port. The destructor always stops it.
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& command, const std::string& portWord);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // 0 when the port was not printed within 5 s.
    int port() const { return listeningPort; }
    std::string output() const;
    // Sends one command line and waits until the output has grown by a line.
    void send(const std::string& line);

private:
    pid_t child = -1;
    int toChild = -1;
    int listeningPort = 0;
    std::string logFile;
};
