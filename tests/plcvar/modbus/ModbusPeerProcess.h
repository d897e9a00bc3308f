#pragma once
// A third-party Modbus server run as a child process on 127.0.0.1. The child prints "PORT n"
// once it listens; later lines (the writes it saw) are collected. The destructor always stops the
// child, and the child dies with the test process should that end first.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class ModbusPeerProcess {
public:
    // The libmodbus server program, with extra arguments.
    static std::vector<std::string> libmodbusServer(std::vector<std::string> arguments = {});
    // The pymodbus server script under Debian's python, with extra arguments.
    static std::vector<std::string> pymodbusServer(std::vector<std::string> arguments = {});

    explicit ModbusPeerProcess(const std::vector<std::string>& command);
    ~ModbusPeerProcess();
    ModbusPeerProcess(const ModbusPeerProcess&) = delete;
    ModbusPeerProcess& operator=(const ModbusPeerProcess&) = delete;

    // 0 when the peer did not start listening within a few seconds.
    int port() const { return listenPort; }
    // Lines starting with "WRITE " seen so far, without the prefix.
    std::vector<std::string> writes() const;
    // Waits up to timeoutMs for a write line equal to expected among the lines from index from on:
    // a caller that counts lines passes the count it took, so an older equal line does not count.
    bool waitForWrite(const std::string& expected, int timeoutMs = 3000, std::size_t from = 0) const;
    void stop();

private:
    void collect();

    pid_t child = -1;
    int output = -1;
    int listenPort = 0;
    std::thread reader;
    mutable std::mutex lock;
    std::vector<std::string> lines;
};
