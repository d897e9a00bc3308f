// The plcsim command line: help, version and manual page, usage errors, the commands of its
// two single-PLC modes with the ranges they name, and how it ends.
#include "LineProcess.h"
#include "Loopback.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The program path PLCSIM is put in front here, so a test lists its options alone. closeInput is
// handed on to LineProcess; the tests that pass true never send a command, while the dialogue test
// leaves it false because it talks to plcsim through ask.
std::unique_ptr<LineProcess> plcsim(std::vector<std::string> arguments, bool closeInput = false)
{
    arguments.insert(arguments.begin(), PLCSIM);
    return std::make_unique<LineProcess>(arguments, std::vector<std::string>{}, closeInput);
}

// The port, once plcsim has also said what it serves (so that a command's answer comes next).
int listeningPort(LineProcess& p)
{
    // rfind with position 0 can match at the start of the line alone, so this is a starts-with
    // test. The same form is used for the other prefixes in these tests.
    const std::string line = p.waitForLine([](const std::string& l) { return l.rfind("LISTENING ", 0) == 0; });
    p.waitForLine([](const std::string& l) { return l.rfind("plcsim: ", 0) == 0; });
    // "LISTENING " is ten characters long, so atoi starts at the digits and stops at the first
    // character that is not one: "LISTENING 5020 ..." gives 5020. Without such a line the result
    // is 0, which the callers treat as failure.
    return line.empty() ? 0 : std::atoi(line.c_str() + 10);
}

// A master that connected and sent the start of a request, and then nothing.
int halfAMaster(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A char array, not a string literal, so sizeof is 3 with no terminator. A Modbus/TCP header
    // has seven bytes, so three can never make a complete request.
    const char start[] = {0x00, 0x01, 0x00};
    EXPECT_EQ(send(s, start, sizeof start, 0), ssize_t(sizeof start));
    // The socket is left open on purpose and belongs to the caller, who must close it.
    return s;
}

TEST(PlcSimCli, HelpAndVersion)
{
    auto help = plcsim({"--help"}, true);
    EXPECT_EQ(help->exitStatus(5000), 0);
    // Fragments are looked for, not the whole text, so the help can be reworded around them. The
    // version below is compared whole, newline included.
    for (const char* text : {"Usage: plcsim --page PAGE.vtn", "or:  plcsim modbus", "or:  plcsim comli",
                             "set NAME VALUE", "get reg N", "fault checksum|stamp|silence COUNT"})
        EXPECT_NE(help->out().find(text), std::string::npos) << text;
    auto version = plcsim({"--version"}, true);
    EXPECT_EQ(version->exitStatus(5000), 0);
    EXPECT_EQ(version->out(), "plcsim (HMI Korvo) " KORVO_VERSION "\n");
}

// help2man makes the manual page from --help: every usage line and every command of the lists
// must come out as an entry of its own, not run into the text before it.
TEST(PlcSimCli, TheManualPageKeepsUsageLinesAndCommandsApart)
{
    const std::string help2man = KORVO_HELP2MAN;
    // An empty path or one holding NOTFOUND counts as no help2man, and the test is skipped instead
    // of failing.
    if (help2man.empty() || help2man.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "help2man is not installed";
    // mkstemp overwrites the six X in place, so the name has to be a writable array. The
    // descriptor is closed at once because help2man opens the file by name.
    char name[] = "/tmp/plcsim-man-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(std::system((help2man + " --no-info --name simulator --output " + name + " " PLCSIM).c_str()), 0);
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    unlink(name);
    // The entry needs to match the start of a line only, but the line before it must be equal in
    // full. An entry run into the preceding text therefore fails. The search starts at 1 because
    // it looks at lines[i - 1].
    const auto follows = [&](const std::string& entry, const std::string& before) {
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].rfind(entry, 0) == 0 && lines[i - 1] == before)
                return true;
        return false;
    };
    // In the page these read \fI\,modbus and so on: roff's switch to italics before the argument,
    // on the line after the bold program name.
    for (const char* usage : {"\\fI\\,modbus", "\\fI\\,comli", "\\fI\\,--page"})
        EXPECT_TRUE(follows(usage, ".B plcsim")) << usage;
    // .TP opens a tagged paragraph in a manual page and takes the next line as its tag, so a
    // command right after it is an entry of its own.
    for (const char* command : {"get NAME", "set NAME VALUE", "writes", "reg N VALUE", "animate on|off", "io N VALUE",
                                "fault checksum|stamp|silence COUNT", "quit"})
        EXPECT_TRUE(follows(command, ".TP")) << command;
}

TEST(PlcSimCli, UsageErrorsExitTwoWithOneLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"profibus"},
        {"modbus", "--port"},
        {"modbus", "--port", "70000"},
        {"modbus", "--slave", "1"},
        {"comli", "--slave", "0"},
        {"comli", "--colour", "red"},
        {"--page"},
        {"--print"},
        {"--page", "p.vtn", "--bind", "somewhere"},
        {"--page", "p.vtn", "--port-offset", "70000"},
        {"--page", "p.vtn", "--port-offset", "1,5"},
        {"--page", "p.vtn", "--colour"},
    };
    for (const auto& arguments : cases) {
        auto p = plcsim(arguments, true);
        // A case wrongly accepted would leave plcsim serving, and the status would then not be 2.
        // The guard in the message is needed because back() on the empty first case is undefined.
        EXPECT_EQ(p->exitStatus(5000), 2) << (arguments.empty() ? "" : arguments.back());
        const std::string err = p->err();
        // Exactly one newline means one complete line: a second line of usage text or a missing
        // line end both fail.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("plcsim: ", 0), 0u) << err;
    }
}

TEST(PlcSimCli, ServesWithInputClosedUntilSignalled)
{
    auto p = plcsim({"modbus"}, true);
    EXPECT_NE(listeningPort(*p), 0) << p->err();
    EXPECT_NE(p->waitForLine([](const std::string& l) { return l.find("Modbus/TCP slave on 127.0.0.1:") != std::string::npos; }),
              "");
    // -1 means still running after half a second, so the end of input must not be taken for quit.
    // The status 0 after SIGTERM shows that the signal is handled, since its default action would
    // kill the process.
    EXPECT_EQ(p->exitStatus(500), -1);
    kill(p->pid(), SIGTERM);
    EXPECT_EQ(p->exitStatus(3000), 0);
}

TEST(PlcSimCli, CommandsAnswerOneLineAndNameTheRangeTheyRefuse)
{
    // The order matters: "get reg 5" expects the 77 written just before it. The 40-digit number
    // fits no built-in integer type, and the answer must repeat it as typed, neither wrapped nor
    // clamped.
    const std::vector<std::pair<const char*, const char*>> modbus = {
        {"reg 5 77", "OK"},
        {"get reg 5", "VALUE 77"},
        {"coil 9 1", "OK"},
        {"get coil 9", "VALUE 1"},
        {"animate off", "OK"},
        {"reg 99999 1", "ERROR the register must be 0 to 9999, not 99999"},
        {"reg 5 70000", "ERROR the value must be 0 to 65535, not 70000"},
        {"reg 5", "ERROR the value must be 0 to 65535, none given"},
        {"coil 1 2", "ERROR the state must be 0 to 1, not 2"},
        {"get reg 1234567890123456789012345678901234567890", "ERROR the register must be 0 to 9999, not 1234567890123456789012345678901234567890"},
        {"jump", "ERROR cannot understand: jump (reg, coil, get reg, get coil, animate, silence, drop, quit)"},
    };
    // These sit on the edges of the ranges: register 3071 is the last one accepted, while 2048, -1
    // and 60001 are each one step outside.
    const std::vector<std::pair<const char*, const char*>> comli = {
        {"reg 3071 65535", "OK"},
        {"get reg 3071", "VALUE 65535"},
        {"io 2048 1", "ERROR the I/O byte must be 0 to 2047, not 2048"},
        {"get reg -1", "ERROR the register must be 0 to 3071, not -1"},
        {"delay 60001", "ERROR the delay in ms must be 0 to 60000, not 60001"},
        {"fault checksum x", "ERROR the count must be -1 to 1000000, not x"},
        {"fault noise 1", "ERROR unknown fault noise: checksum, stamp or silence"},
    };
    for (const auto& [mode, dialogue] : {std::make_pair("modbus", modbus), std::make_pair("comli", comli)}) {
        auto p = plcsim({mode});
        ASSERT_NE(listeningPort(*p), 0) << p->err();
        for (const auto& [command, answer] : dialogue)
            EXPECT_EQ(p->ask(command), answer) << mode << ": " << command;
        p->ask("quit", 0);
        EXPECT_EQ(p->exitStatus(3000), 0);
    }
}

// A master in the middle of a request must not hold plcsim up.
TEST(PlcSimCli, EndsAtOnceOnSigtermWithAMasterConnected)
{
    for (const char* mode : {"modbus", "comli"}) {
        auto p = plcsim({mode}, true);
        const int port = listeningPort(*p);
        ASSERT_NE(port, 0) << p->err();
        const int master = halfAMaster(port);
        // Gives plcsim time to accept the connection and read the three bytes, so that the signal
        // finds it in the middle of a request.
        usleep(100000);
        const auto sent = std::chrono::steady_clock::now();
        kill(p->pid(), SIGTERM);
        EXPECT_EQ(p->exitStatus(1000), 0) << mode;
        // The figure is measured by hand (tens of milliseconds); this bound keeps a loaded
        // machine from failing the test while catching a wait for the master.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000)) << mode;
        // Closed only after plcsim has ended; an earlier close would release a wait for the master
        // and hide the delay this test looks for.
        close(master);
    }
}

}  // namespace
