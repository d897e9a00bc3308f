#include "platform/Registry.h"
#include "tests/platform/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
struct Result {
    int code = -1;
    std::string output;
};

// Runs a command line with standard error joined to standard output.
Result run(const std::string& command)
{
    Result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        result.output += buffer.data();
    const int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The pymodbus peer on a free loopback port; it reports each write on its output.
class ModbusPeer {
public:
    ModbusPeer()
    {
        char name[] = "/tmp/plcpoll-peer-XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        log_ = name;
        pid_ = fork();
        if (pid_ == 0) {
            freopen(log_.c_str(), "w", stdout);
            execl("/usr/bin/python3", "python3", PYMODBUS_PEER, "--port", "0", "--lifetime", "60", nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string text = output();
            const auto at = text.find("PORT ");
            if (at != std::string::npos)
                port_ = std::stoi(text.substr(at + 5));
        }
    }
    ~ModbusPeer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unlink(log_.c_str());
    }
    int port() const { return port_; }
    std::string output() const { return run("cat " + log_).output; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};

class PlcPoll : public TemporaryRegistry {
protected:
    static Result plcpoll(const std::string& arguments) { return run(std::string(PLCPOLL) + " " + arguments); }
    static void registerServer()
    {
        const Result registered = run(std::string(REGSVR) + " -i:user " + MODULE);
        ASSERT_EQ(registered.code, 0) << registered.output;
    }
};
} // namespace

TEST_F(PlcPoll, WithoutRegistrationItSaysHowToRegister)
{
    const Result r = plcpoll("--int Register:0 --once");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.output.find("regsvr -i:user"), std::string::npos) << r.output;
}

TEST_F(PlcPoll, NobodyListeningEndsAfterTheTimeout)
{
    registerServer();
    // Nothing serves port 1 on the loopback: every connect is refused.
    const Result r = plcpoll("--port 1 --int Register:0 --once --timeout 300");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no connection"), std::string::npos) << r.output;
}

TEST_F(PlcPoll, ReadsAndWritesAModbusPeer)
{
    ModbusPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.output();
    registerServer();
    const std::string port = " --port " + std::to_string(peer.port());

    // The peer's holding register a holds 3a + 1; coil a is set when a is a multiple of 3.
    Result r = plcpoll(port + " --protocol modbus-tcp-class1 --int Register:2 --dint 5:4 --bool Output:3 "
                              "--bool Register:0x25 --once --timeout 8000");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "Register:2=7 5:4=851984 Output:3=1 Register:0x25=0\n");

    r = plcpoll(port + " --int Register:10 --bool Output:3 --write Register:10=777 --write Output:3=0 "
                       "--timeout 1500");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("write Register:10=777: ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Register:10 = 777 (valid)"), std::string::npos) << r.output;
    EXPECT_NE(peer.output().find("WRITE hr 10 777"), std::string::npos) << peer.output();
    EXPECT_NE(peer.output().find("WRITE co 3 0"), std::string::npos) << peer.output();
}

TEST_F(PlcPoll, RegsvrInstallsAndRemovesThePerUserRegistration)
{
    const std::string regsvr = REGSVR;
    EXPECT_EQ(run(regsvr).code, 2);
    EXPECT_EQ(run(regsvr + " -x " + MODULE).code, 2);
    EXPECT_EQ(run(regsvr + " /nonexistent/libNothing.so").code, 3);
    registerServer();
    const std::string hive = Registry::hiveFile(RegistryHive::user);
    EXPECT_NE(run("cat " + hive).output.find("InprocServer32"), std::string::npos);
    const Result removed = run(regsvr + " -u -i:user " + MODULE);
    EXPECT_EQ(removed.code, 0) << removed.output;
    EXPECT_EQ(run("cat " + hive).output.find("InprocServer32"), std::string::npos);
    EXPECT_EQ(plcpoll("--int Register:0 --once").code, 3);
}
