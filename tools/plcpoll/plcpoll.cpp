// A command-line PLC variable monitor. It drives the variable server as the studio does: creates
// DatabaseServer by class identifier, hands it the channel's parameters, waits for the
// registration notice, registers the variables, polls and prints each change.
#include "PlcPollOptions.h"
#include "PlcPollWrite.h"

#include "IDatabaseServer.h"
#include "platform/ComponentSystem.h"
#include "platform/TickCount.h"
#include "platform/WindowHandles.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int channel = 0;
// Every field the options carry, rack and slot included (the default mask leaves those out).
constexpr INT enableAll = 0x3FF1F;
// The server's own state is read through this area with the same calls as PLC data: one address
// tells whether the driver works, the other counts completed polls.
constexpr int systemArea = 6;
constexpr int driverStateRegister = 0xFC00;
constexpr int completedPollsRegister = 0xFC10;
// How long a write alone waits for its value to come back, at the least.
constexpr DWORD readBackMs = 3000;

// Set by the signal handler and by the window callback below, and read by the waiting loops. They
// are atomic because the writer may interrupt the reader or run on another thread.
std::atomic<bool> interrupted{false};
std::atomic<bool> notified{false};

void onSignal(int)
{
    // Only a flag is set, as little else is allowed in a signal handler. The loops notice it on
    // their next turn, and main then goes through its normal shutdown.
    interrupted = true;
}

struct Reading {
    std::string value;
    bool valid = false;
    // A change of validity alone counts as a change, so a value of 0 that turns from invalid to
    // valid is printed again.
    bool operator!=(const Reading& other) const { return value != other.value || valid != other.valid; }
};

// Fetches the value and its validity with the pair of calls that fits the kind. Both results start
// at zero, so a call that stores nothing yields an invalid 0. The byte calls take no device
// number.
Reading read(IDatabaseServer* server, const PlcPollVariable& v, int device)
{
    Reading reading;
    INT number = 0;
    BYTE flag = 0;
    CHAR valid = 0;
    switch (v.kind) {
    case PlcPollVariable::Kind::int16:
        server->readRegister(v.area, v.datablock, v.address, device, &number);
        server->hasValidPolledInt16(v.area, v.datablock, v.address, device, &valid);
        reading.value = std::to_string(number);
        break;
    case PlcPollVariable::Kind::int32:
        server->readDoubleRegister(v.area, v.datablock, v.address, device, &number);
        server->hasValidPolledInt32(v.area, v.datablock, v.address, device, &valid);
        reading.value = std::to_string(number);
        break;
    case PlcPollVariable::Kind::boolean:
        server->readBoolean(v.area, v.datablock, v.address, device, &flag);
        server->hasValidPolledBoolean(v.area, v.datablock, v.address, device, &valid);
        reading.value = std::to_string(flag);
        break;
    case PlcPollVariable::Kind::byte:
        server->readByte(v.area, v.datablock, v.address, &number);
        server->hasValidPolledByte(v.area, v.datablock, v.address, &valid);
        reading.value = std::to_string(number);
        break;
    case PlcPollVariable::Kind::string: {
        // The interface has no validity test for strings; a working driver stands in for it.
        char text[257] = {};
        server->readString(v.area, v.datablock, v.address, v.length, 0, device, text);
        server->readBoolean(systemArea, 0, driverStateRegister, device, &flag);
        valid = static_cast<CHAR>(flag);
        reading.value = "\"" + std::string(text) + "\"";
        break;
    }
    }
    reading.valid = valid != 0;
    return reading;
}

// Puts the variable on the server's poll list under the same kind that read uses later. Both
// switches must be extended together when a kind is added.
void registerForPolling(IDatabaseServer* server, const PlcPollVariable& v, int device)
{
    switch (v.kind) {
    case PlcPollVariable::Kind::int16:
        server->pollAddIntegerVariable(v.area, v.datablock, v.address, device);
        break;
    case PlcPollVariable::Kind::int32:
        server->pollAddDoubleIntegerVariable(v.area, v.datablock, v.address, device);
        break;
    case PlcPollVariable::Kind::boolean:
        server->pollAddBooleanVariable(v.area, v.datablock, v.address, device);
        break;
    case PlcPollVariable::Kind::byte:
        server->pollAddByteVariable(v.area, v.datablock, v.address);
        break;
    case PlcPollVariable::Kind::string:
        server->pollAddStringVariable(v.area, v.datablock, v.address, v.length, device);
        break;
    }
}

// Sends one prepared write; true when the server accepted it. A refusal prints the server's text.
bool write(IDatabaseServer* server, const PlcPollOptions& options, const PlcPollWrite& w)
{
    const PlcPollVariable& t = w.target;
    // 32 bits as the register holds them: 4294967295 is sent as -1.
    const INT value = static_cast<INT>(w.number);
    BYTE result = 0;
    switch (t.kind) {
    case PlcPollVariable::Kind::boolean:
        server->writeBoolean(t.area, t.datablock, t.address, value, options.device, &result);
        break;
    case PlcPollVariable::Kind::int32:
        if (w.isFloat)
            server->writeFloat(t.area, t.datablock, t.address, w.real, options.device, &result);
        else
            server->writeInt32(t.area, t.datablock, t.address, value, options.device, &result);
        break;
    case PlcPollVariable::Kind::byte:
        server->writeByte(t.area, t.datablock, t.address, value, &result);
        break;
    default:
        server->writeInt16(t.area, t.datablock, t.address, value, options.device, &result);
        break;
    }
    if (result != 0) {
        std::printf("write %s: ok\n", w.text().c_str());
        return true;
    }
    char error[256] = {};
    server->getLastErrorForWrite(error, sizeof error);
    std::printf("write %s: failed: %s\n", w.text().c_str(), error[0] ? error : "(no text)");
    return false;
}

// Polls test every 10 ms until it holds or the deadline passes.
template <typename Test>
bool waitUntil(DWORD deadline, Test test)
{
    // The signed difference stays right when the tick count wraps: with a deadline of 0x100 and a
    // tick count of 0xFFFFFF00, 512 ms remain. An interruption returns false just as a timeout
    // does, so a caller that must tell them apart looks at interrupted. If the deadline has
    // already passed, the test is not run at all.
    while (!interrupted && static_cast<int32_t>(deadline - GetTickCount()) > 0) {
        if (test())
            return true;
        Sleep(10);
    }
    return false;
}

// Only differences between two results are used, so the starting value of the counter does not
// matter.
int completedPolls(IDatabaseServer* server, int device)
{
    INT polls = 0;
    server->readRegister(systemArea, 0, completedPollsRegister, device, &polls);
    return polls;
}

// After a write: the target's value from a poll that started after the write, as the PLC holds it
// (at once for what the server keeps itself).
bool printReadBack(IDatabaseServer* server, const PlcPollOptions& options, const PlcPollWrite& w, DWORD deadline)
{
    const PlcPollVariable& target = w.target;
    // Two more completed polls: the one under way during the write may have started before it.
    const int before = completedPolls(server, options.device);
    Reading reading;
    const bool fresh = waitUntil(deadline, [&] {
        reading = read(server, target, options.device);
        return reading.valid && (w.answeredByServer() || completedPolls(server, options.device) - before >= 2);
    });
    if (fresh)
        std::printf("read back %s = %s\n", target.text.c_str(), reading.value.c_str());
    else
        std::printf("read back %s: no valid value\n", target.text.c_str());
    return fresh;
}

// Prints every change until the deadline (or, with --once, until all are valid). Returns the exit code.
int monitor(IDatabaseServer* server, const PlcPollOptions& options, DWORD deadline, bool endless)
{
    // last and shown run parallel to the options' variables. shown forces a first line for each
    // variable, even when its reading equals an empty one.
    std::vector<Reading> last(options.variables.size());
    std::vector<bool> shown(options.variables.size(), false);
    // With endless set the deadline is ignored, and a signal is what ends the loop.
    while (!interrupted && (endless || static_cast<int32_t>(deadline - GetTickCount()) > 0)) {
        bool allValid = true;
        std::string line;
        for (size_t i = 0; i < options.variables.size(); ++i) {
            const auto& v = options.variables[i];
            const Reading now = read(server, v, options.device);
            // Validity is collected afresh in each pass, so --once succeeds only when all
            // variables are valid in the same pass, and the line holds the values of that pass.
            allValid = allValid && now.valid;
            line += (line.empty() ? "" : " ") + v.text + "=" + now.value;
            if (!options.once && (!shown[i] || now != last[i])) {
                std::printf("%s = %s (%s)\n", v.text.c_str(), now.value.c_str(), now.valid ? "valid" : "invalid");
                // Output to a pipe or file is buffered in blocks, so without the flush a reader
                // there would see changes late.
                std::fflush(stdout);
            }
            last[i] = now;
            shown[i] = true;
        }
        if (options.once && allValid) {
            std::printf("%s\n", line.c_str());
            return 0;
        }
        Sleep(100);
    }
    if (!options.once)
        return 0;
    std::fprintf(stderr, "plcpoll: timeout: not every variable became valid within %d ms\n", options.timeoutMs);
    return 1;
}

int run(IDatabaseServer* server, const PlcPollOptions& options, const std::vector<PlcPollWrite>& writes, HWND window)
{
    server->createDB();
    std::vector<char> ip(options.host.begin(), options.host.end());
    ip.push_back('\0');
    std::vector<BYTE> mac(options.mac.begin(), options.mac.end());
    mac.push_back(0);
    std::vector<char> lifeBit(options.lifeBit.begin(), options.lifeBit.end());
    lifeBit.push_back('\0');
    server->checkConnection_2023q1(options.link, ip.data(), options.port, mac.data(), 0, 0, options.protocol,
                                   options.device, options.datablock, options.lifeBit.empty() ? 0 : 1,
                                   lifeBit.data(), options.reg32 ? 1 : 0, options.wordSwap ? 1 : 0,
                                   options.pollInterval, options.rack, options.slot, enableAll, nullptr, nullptr,
                                   channel, window);
    server->start();

    const DWORD deadline = GetTickCount() + static_cast<DWORD>(options.timeoutMs);
    // Local registers and constants need no PLC: without anything else nothing waits for one.
    const bool needsPlc =
        std::any_of(options.variables.begin(), options.variables.end(),
                    [](const PlcPollVariable& v) { return !v.keptByServer(); }) ||
        std::any_of(writes.begin(), writes.end(), [](const PlcPollWrite& w) { return !w.answeredByServer(); });
    const bool ready = !needsPlc || waitUntil(deadline, [server] {
        CHAR flag = 0;
        server->isReadyToRegisterPolling(&flag);
        return notified || flag != 0;
    });
    if (!ready) {
        if (!interrupted)
            std::fprintf(stderr, "plcpoll: no connection: the server did not become ready within %d ms\n",
                         options.timeoutMs);
        return 1;
    }
    server->pollClearList();
    for (const auto& v : options.variables)
        registerForPolling(server, v, options.device);
    // Each written variable is polled too, so that the value it holds after the write is known; the
    // first answer to that poll is also what lets the driver take writes.
    for (const auto& w : writes)
        registerForPolling(server, w.target, options.device);
    server->setPollInterval(options.pollInterval);
    server->pollStart();

    // A driver takes writes once it has a working exchange; past the deadline the write's own
    // error tells why. What the server keeps itself waits for nothing.
    if (std::any_of(writes.begin(), writes.end(), [](const PlcPollWrite& w) { return !w.answeredByServer(); }))
        waitUntil(deadline, [&] {
            BYTE working = 0;
            server->readBoolean(systemArea, 0, driverStateRegister, options.device, &working);
            return working != 0;
        });
    bool written = true;
    for (const auto& w : writes) {
        const bool ok = write(server, options, w);
        // A watched variable shows its new value in the watch that follows.
        const bool watched = std::any_of(options.variables.begin(), options.variables.end(),
                                         [&](const PlcPollVariable& v) { return v.sameAddress(w.target); });
        if (ok && !watched) {
            const DWORD now = GetTickCount();
            const DWORD readBackDeadline =
                static_cast<int32_t>(deadline - now) > static_cast<int32_t>(readBackMs) ? deadline : now + readBackMs;
            printReadBack(server, options, w, readBackDeadline);
        }
        written = ok && written;
    }
    std::fflush(stdout);
    if (options.variables.empty())
        return written ? 0 : 1;
    const int watched = monitor(server, options, deadline, !options.once && !options.timeoutGiven);
    return watched != 0 ? watched : (written ? 0 : 1);
}
} // namespace

int main(int argc, char** argv)
{
    PlcPollOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "plcpoll: %s (see plcpoll --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(PlcPollOptions::usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("plcpoll (HMI Korvo) %s\n", HMIKORVO_VERSION);
        return 0;
    }
    // Every write is typed and checked before the PLC is reached: a refused value sends nothing.
    std::vector<PlcPollWrite> writes(options.writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
        if (!PlcPollWrite::prepare(options.writes[i], options.variables, options.protocol, writes[i], error)) {
            std::fprintf(stderr, "plcpoll: %s\n", error.c_str());
            return 2;
        }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    CoInitialize(nullptr);
    IDatabaseServer* server = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_DatabaseServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDatabaseServer,
                                             reinterpret_cast<void**>(&server));
    if (FAILED(created)) {
        std::fprintf(stderr,
                     "plcpoll: cannot create DatabaseServer (0x%08X); register the server first: "
                     "regsvr -i:user libHMIKorvoPlcVar.so\n",
                     static_cast<unsigned>(created));
        CoUninitialize();
        return 3;
    }
    // The notice arrives on the server's supervisor thread; the flag hands it to this one.
    const HWND window = WindowHandles::create([](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_PLCVAR_REGISTER_POLLING && wParam == channel)
            notified = true;
    });
    const int code = run(server, options, writes, window);

    server->stop();
    server->requestFinalShutdownComm();
    server->completeFinalShutdownComm();
    server->finalShutDown();
    server->Release();
    WindowHandles::destroy(window);
    CoFreeUnusedLibraries();
    CoUninitialize();
    return code;
}
