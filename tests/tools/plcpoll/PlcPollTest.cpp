/*
 * Runs the tools through the shell and gives tests their joined output and exit code.
 */
#include "PlcPollTest.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

PlcPollTest::Result PlcPollTest::run(const std::string& command)
{
    Result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        result.output += buffer.data();
    const int status = pclose(pipe);
    // A shell ended by a signal leaves -1, the same code as when popen fails, so a test expecting
    // 0 fails in both cases.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

PlcPollTest::Result PlcPollTest::plcpoll(const std::string& arguments)
{
    return run(std::string(PLCPOLL) + " " + arguments);
}

void PlcPollTest::registerServer()
{
    const Result registered = run(std::string(REGSVR) + " -i:user " + MODULE);
    ASSERT_EQ(registered.code, 0) << registered.output;
}
