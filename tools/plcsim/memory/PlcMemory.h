#pragma once
// The memory of the simulated PLCs: spaces of cells (bits, bytes, 16-bit or 32-bit registers)
// per PLC, area and number (the Modbus unit, the S7 datablock). One lock guards everything, so
// a master's request, a behaviour step and a command never see a value half written.
//
// Spaces that the page uses are served over a span of cells; with lenient serving every space
// exists in full. A master's write is told to an observer while the lock is still held, so it
// sees the values as written.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class PlcMemory {
public:
    enum class SpaceKind : std::uint8_t {
        HoldingRegisters,  // Modbus, 16-bit cells
        InputRegisters,    // Modbus, 16-bit cells
        Coils,             // Modbus, bit cells
        DiscreteInputs,    // Modbus, bit cells
        LongRegisters,     // Modbus holding registers below 512 that hold 32 bits each
        ComliIO,           // COMLI I/O bits, byte cells
        ComliRegisters,    // COMLI registers, 16-bit cells
        Datablock,         // S7, byte cells; number is the datablock
        Inputs,            // S7 I, byte cells
        Outputs,           // S7 Q, byte cells
        Marks,             // S7 M, byte cells
        Counters,          // S7 C, 16-bit cells
        Timers,            // S7 T, 16-bit cells
    };
    struct SpaceKey {
        int plc = 0;     // which simulated PLC (one per served address and port)
        SpaceKind kind = SpaceKind::HoldingRegisters;
        int number = 0;  // Modbus unit, S7 datablock, else 0
        auto operator<=>(const SpaceKey&) const = default;
    };
    struct Write {
        SpaceKey key;
        int first = 0;
        int count = 0;
        std::chrono::system_clock::time_point at;
    };

    // Cells a space holds, and the largest value one cell takes.
    static int sizeOf(SpaceKind kind);
    static std::uint32_t cellMask(SpaceKind kind);

    explicit PlcMemory(bool lenient = false) : lenient(lenient) {}

    // A locked view; every read and write goes through one.
    class Access {
    public:
        explicit Access(PlcMemory& memory) : memory(memory), guard(memory.lock) {}
        // Makes cells first..last of a space served (the span grows to cover them).
        void serve(const SpaceKey& key, int first, int last);
        bool exists(const SpaceKey& key) const;
        // True when cells first..first+count-1 are served (lenient: within the space's size).
        bool covers(const SpaceKey& key, int first, int count) const;
        std::uint32_t get(const SpaceKey& key, int index);
        void set(const SpaceKey& key, int index, std::uint32_t value);
        // A master wrote these cells.
        void written(const SpaceKey& key, int first, int count);

    private:
        PlcMemory& memory;
        std::lock_guard<std::mutex> guard;
    };
    Access access() { return Access(*this); }
    bool isLenient() const { return lenient; }
    using WriteObserver = std::function<void(Access& memory, const Write& write)>;
    // Set before anything is served.
    void setWriteObserver(WriteObserver observer) { writeObserver = std::move(observer); }

private:
    // Cells are kept in chunks made at the first write into them, so that a master reading
    // every unit or datablock (with lenient serving) costs no memory.
    static constexpr int chunkCells = 1024;
    struct Space {
        std::vector<std::unique_ptr<std::uint32_t[]>> chunks;
        int first = 0;
        int last = -1;  // the served span; empty while last < first
    };
    const bool lenient;
    std::mutex lock;
    std::map<SpaceKey, Space> spaces;
    WriteObserver writeObserver;
};
