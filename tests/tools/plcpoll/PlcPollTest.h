#pragma once
// The tools as a person runs them, each test with registry hives of its own.
#include "tests/platform/TemporaryRegistry.h"

#include <string>

class PlcPollTest : public TemporaryRegistry {
protected:
    struct Result {
        int code = -1;
        std::string output;
    };

    // Runs a command line with standard error joined to standard output.
    static Result run(const std::string& command);
    static Result plcpoll(const std::string& arguments);
    // regsvr -i:user for the built module.
    static void registerServer();
};
