#pragma once
// A program started from a test that talks in lines: its standard input is a pipe the test
// writes commands to, its standard output and error are collected line by line. The destructor
// ends it (SIGTERM, then SIGKILL) and waits for it.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class LineProcess {
public:
    // environment: extra NAME=VALUE entries; closeInput starts it with standard input closed.
    LineProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment = {},
                bool closeInput = false);
    ~LineProcess();
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    pid_t pid() const { return child; }
    std::vector<std::string> outLines() const;
    std::string out() const;
    std::string err() const;
    // The first line of standard output (from the start) that passes the test, or "" after ms.
    std::string waitForLine(const std::function<bool(const std::string&)>& test, int ms = 5000);
    // Sends a command line and gives the next line of standard output after it that is not a
    // WRITE line (what plcsim prints on its own), or "" after ms.
    std::string ask(const std::string& line, int ms = 5000);
    void closeInput();
    // The exit status (128 + signal when killed), or -1 when still running after ms. Once it is
    // told, out() and err() hold all the program wrote.
    int exitStatus(int ms);

private:
    void collect(int fd, std::string& text);
    pid_t child = -1;
    int toChild = -1;
    int status = -1;
    mutable std::mutex lock;
    std::condition_variable grown;
    std::string stdoutText, stderrText;
    std::size_t answered = 0;  // lines of standard output already taken as answers
    std::thread outReader, errReader;
};
