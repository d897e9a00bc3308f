#pragma once
// plcsim's standard input and output: commands read one a line and answered, lines from other
// threads printed whole, and SIGINT and SIGTERM taken only while waiting for input, so that
// plcsim ends at once whatever its threads are doing.
#include <functional>
#include <string>
#include <vector>

class PlcSimConsole {
public:
    // Blocks SIGINT and SIGTERM for this thread and every thread started after it; call first.
    PlcSimConsole();

    // Prints one line, from any thread.
    void print(const std::string& line);
    // Reads commands until "quit" or a signal (then true); once standard input is closed, only
    // a signal ends it. Each command's answer lines are printed. interrupt, asked about once a
    // second, ends the reading early when it answers true (then false).
    bool serve(const std::function<std::vector<std::string>(const std::string&)>& command,
               const std::function<bool()>& interrupt = {});
};
