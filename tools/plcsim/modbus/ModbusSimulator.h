#pragma once
// A Modbus/TCP slave served by libmodbus: holding and input registers, coils and discrete
// inputs, with a few values that change by themselves once a second so a page shows movement:
//   holding register 0  a counter, +1 per second
//   holding register 1  a sine, 1000 + 1000 * sin(t / 10 s * 2 pi), 0 to 2000
//   coil 0              toggles every second
// Every other address keeps what was written to it (the simulator starts them at 0).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

class ModbusSimulator {
public:
    static constexpr int tableSize = 10000;
    static constexpr int counterRegister = 0;
    static constexpr int sineRegister = 1;
    static constexpr int toggleCoil = 0;

    ModbusSimulator();
    ~ModbusSimulator();
    ModbusSimulator(const ModbusSimulator&) = delete;
    ModbusSimulator& operator=(const ModbusSimulator&) = delete;

    // Binds host:port (0 picks a free port) and serves on a thread; false with errorText set.
    bool start(const std::string& host, int port);
    void stop();
    int port() const { return boundPort; }
    const std::string& errorText() const { return error; }

    // The changing values move only while this is on (on from the start).
    void setAnimated(bool on) { animated.store(on); }
    // Answers nothing while silent, as a PLC that stopped; connections stay open.
    void setSilent(bool on) { silent.store(on); }
    // Closes every master connection.
    void dropConnections() { dropRequest.store(true); }
    // Masters connected now.
    int connectionCount() const { return connections.load(); }

    bool setRegister(int address, std::uint16_t value);
    bool setCoil(int address, bool on);
    int registerValue(int address);
    int coilValue(int address);
    // One step of the changing values (the serving thread calls it once a second).
    void advance();

private:
    void run();

    _modbus* context = nullptr;
    _modbus_mapping_t* mapping = nullptr;
    std::mutex lock;  // the mapping, between the serving thread and commands
    int listener = -1;
    int boundPort = 0;
    unsigned step = 0;
    std::string error;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> dropRequest{false};
    std::atomic<bool> animated{true};
    std::atomic<bool> silent{false};
    std::atomic<int> connections{0};
    std::thread worker;
};
