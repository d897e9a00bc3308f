#pragma once
// Maps a protocol code to its driver.
#include <functional>
#include <memory>

class CommParam;
class PlcProtocolDriverBase;

class PlcProtocolDriverFactory {
public:
    using Creator = std::function<std::unique_ptr<PlcProtocolDriverBase>(const CommParam&)>;

    // The driver for params.protocol, built from the parameters it needs; null for the codes
    // that have no driver.
    static std::unique_ptr<PlcProtocolDriverBase> create(const CommParam& params);
    // Puts creator in place of the protocol table for the whole process (the engine's tests
    // drive it with a driver of their own); an empty creator restores the table.
    static void setCreator(Creator creator);
};
